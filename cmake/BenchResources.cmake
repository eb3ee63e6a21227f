# The manifest and version resource of wordbench-bench.exe, as wordbench.exe
# has its own: Explorer's Properties show who made it and which version it is,
# and Windows runs it with the user's rights rather than guessing from its
# name. Included from bench/program/, where the target is made; nothing elsewhere.
if(NOT WIN32 OR NOT TARGET wordbench-bench)
    return()
endif()
enable_language(RC)
set(WORDBENCH_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(WORDBENCH_BENCH_MANIFEST_FILE "${CMAKE_CURRENT_BINARY_DIR}/wordbench-bench.manifest")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/wordbench-bench.manifest.in "${WORDBENCH_BENCH_MANIFEST_FILE}" @ONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/wordbench-bench.rc.in
    "${CMAKE_CURRENT_BINARY_DIR}/wordbench-bench.rc" @ONLY)
# Apart from the program's sources: the compiler's warning options mean
# nothing to the resource compiler.
add_library(wordbench_bench_resources OBJECT "${CMAKE_CURRENT_BINARY_DIR}/wordbench-bench.rc")
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/wordbench-bench.rc" PROPERTIES
    OBJECT_DEPENDS "${WORDBENCH_BENCH_MANIFEST_FILE}")
target_sources(wordbench-bench PRIVATE $<TARGET_OBJECTS:wordbench_bench_resources>)
if(MSVC)
    target_link_options(wordbench-bench PRIVATE /MANIFEST:NO)
endif()
