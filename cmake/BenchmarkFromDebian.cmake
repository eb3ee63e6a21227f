# Google Benchmark, built with the rest from Debian's source package of the
# version installed on this machine, downloaded with apt into the build tree:
# the same library for Linux and for a cross build, which has no prebuilt one
# for its target. It is built as the project is (Release by default) and
# static, so that wordbench-bench needs no library of its own at run time.
#
# wordbench_benchmark_from_debian(<result-var>) sets <result-var> to TRUE and
# makes benchmark::benchmark available, or sets it to FALSE and says why.
#
# WORDBENCH_BENCHMARK_SOURCE_DIR names a Google Benchmark source tree to build
# instead of downloading one; WORDBENCH_BENCHMARK_DOWNLOAD OFF forbids the
# download (a build without the benchmark then follows).

set(WORDBENCH_BENCHMARK_SOURCE_DIR "" CACHE PATH
    "Google Benchmark sources to build instead of Debian's source package")
option(WORDBENCH_BENCHMARK_DOWNLOAD
       "Download Google Benchmark's Debian source package with apt" ON)
include(DebianSource)

function(wordbench_benchmark_from_debian result)
    set(${result} FALSE PARENT_SCOPE)
    set(source_dir ${WORDBENCH_BENCHMARK_SOURCE_DIR})
    set(without "wordbench-bench is not built")

    if(NOT source_dir)
        if(NOT WORDBENCH_BENCHMARK_DOWNLOAD)
            message(STATUS "${without}: WORDBENCH_BENCHMARK_DOWNLOAD is OFF and "
                           "WORDBENCH_BENCHMARK_SOURCE_DIR names no Google Benchmark sources")
            return()
        endif()
        wordbench_debian_source(benchmark libbenchmark-dev "${without}" source_dir)
        if(NOT source_dir)
            message(STATUS "-DWORDBENCH_BENCHMARK_DOWNLOAD=OFF stops the attempts; "
                           "-DWORDBENCH_BENCHMARK_SOURCE_DIR=<dir> builds sources at hand.")
            return()
        endif()
    endif()
    if(NOT EXISTS ${source_dir}/CMakeLists.txt)
        message(WARNING "${without}: no Google Benchmark sources in ${source_dir}")
        return()
    endif()

    # The library alone, static, so that the program needs no library of its
    # own at run time.
    set(BENCHMARK_ENABLE_TESTING OFF)
    set(BENCHMARK_ENABLE_GTEST_TESTS OFF)
    set(BENCHMARK_ENABLE_INSTALL OFF)
    set(BENCHMARK_INSTALL_DOCS OFF)
    set(BENCHMARK_ENABLE_WERROR OFF)
    set(BUILD_SHARED_LIBS OFF)
    # MinGW-w64's C++ library has both; benchmark's cross-build checks can
    # only compile them and then warn that they might fail to run.
    if(MINGW)
        set(HAVE_STD_REGEX 1)
        set(HAVE_STEADY_CLOCK 1)
    endif()
    # A tree without its Git history: the version is the one its project()
    # declares, as upstream does when Git has no tag to offer.
    set(GIT_VERSION 0.0.0)
    add_subdirectory(${source_dir} ${CMAKE_BINARY_DIR}/benchmark EXCLUDE_FROM_ALL SYSTEM)
    # Compiled with the hardening of the program it is linked into; named by
    # its options, not linked, as the library's own export of its targets
    # cannot name one of ours.
    target_compile_options(benchmark PRIVATE $<TARGET_PROPERTY:wordbench_hardening,INTERFACE_COMPILE_OPTIONS>)
    set(debian)
    if(EXISTS ${source_dir}/debian/copyright)
        set(debian SOURCE_PACKAGE benchmark DEP5 ${source_dir}/debian/copyright)
    endif()
    wordbench_linked_in("Google Benchmark, in wordbench-bench${CMAKE_EXECUTABLE_SUFFIX}" ${debian}
        ${source_dir}/LICENSE)
    set(${result} TRUE PARENT_SCOPE)
endfunction()
