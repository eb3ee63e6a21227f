# Google Benchmark, built from Debian's source package at the version
# third-party-pins.txt pins, in the shared third-party cache
# (ThirdPartyCache.cmake): the same library for Linux and for a cross build,
# which has no prebuilt one for its target. It is built as the project is
# (Release by default), hardened as the program it is linked into, and
# static, so that wordbench-bench needs no library of its own at run time.
#
# wordbench_benchmark_from_debian(<result-var>) sets <result-var> to TRUE and
# makes benchmark::benchmark available, or sets it to FALSE and says why.
#
# WORDBENCH_BENCHMARK_SOURCE_DIR names a Google Benchmark source tree to build
# instead of the pinned one; WORDBENCH_BENCHMARK_DOWNLOAD OFF forbids the
# download (a build without the benchmark then follows).

set(WORDBENCH_BENCHMARK_SOURCE_DIR "" CACHE PATH
    "Google Benchmark sources to build instead of Debian's source package")
option(WORDBENCH_BENCHMARK_DOWNLOAD
       "Download Google Benchmark's Debian source package with apt" ON)
include(ThirdPartyCache)

# The library alone, static and installed with its CMake package.
function(wordbench_build_benchmark source build install)
    set(options)
    # MinGW-w64's C++ library has both; benchmark's cross-build checks can
    # only compile them and then warn that they might fail to run.
    if(MINGW)
        list(APPEND options -DHAVE_STD_REGEX=1 -DHAVE_STEADY_CLOCK=1)
    endif()
    # A tree without its Git history: the version is the one its project()
    # declares, as upstream does when Git has no tag to offer.
    wordbench_cmake_recipe("Google Benchmark" ${source} ${build} ${install}
        -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF
        -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF
        -DBENCHMARK_ENABLE_WERROR=OFF -DGIT_VERSION=0.0.0 ${options})
    wordbench_recipe_copy(${source}/LICENSE ${install}/notices)
    wordbench_keep_debian_copyright(${source} ${install})
endfunction()

if(WORDBENCH_BENCHMARK_SOURCE_DIR AND NOT EXISTS ${WORDBENCH_BENCHMARK_SOURCE_DIR}/CMakeLists.txt)
    set(wordbench_benchmark_missing TRUE)
elseif(WORDBENCH_BENCHMARK_SOURCE_DIR OR WORDBENCH_BENCHMARK_DOWNLOAD)
    file(SHA256 ${CMAKE_CURRENT_LIST_FILE} wordbench_recipe)
    wordbench_third_party(google-benchmark "Google Benchmark" "${WORDBENCH_BENCHMARK_SOURCE_DIR}" CXX
        "recipe ${wordbench_recipe}" wordbench_build_benchmark)
endif()

function(wordbench_benchmark_from_debian result)
    set(${result} FALSE PARENT_SCOPE)
    set(without "wordbench-bench is not built")
    set(source_dir ${WORDBENCH_BENCHMARK_SOURCE_DIR})
    if(wordbench_benchmark_missing)
        message(WARNING "${without}: no Google Benchmark sources in ${source_dir}")
        return()
    endif()
    if(NOT source_dir AND NOT WORDBENCH_BENCHMARK_DOWNLOAD)
        message(STATUS "${without}: WORDBENCH_BENCHMARK_DOWNLOAD is OFF and "
                       "WORDBENCH_BENCHMARK_SOURCE_DIR names no Google Benchmark sources")
        return()
    endif()
    wordbench_third_party_library(entry text google-benchmark)
    if(NOT entry)
        message(STATUS "-DWORDBENCH_BENCHMARK_DOWNLOAD=OFF stops the attempts; "
                       "-DWORDBENCH_BENCHMARK_SOURCE_DIR=<dir> builds sources at hand.")
        return()
    endif()
    find_package(benchmark CONFIG REQUIRED PATHS ${entry} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    wordbench_built_in("${text}")
    wordbench_linked_in("Google Benchmark, in wordbench-bench${CMAKE_EXECUTABLE_SUFFIX}"
        ${entry}/notices/LICENSE FROM google-benchmark "${WORDBENCH_BENCHMARK_SOURCE_DIR}" ${entry})
    set(${result} TRUE PARENT_SCOPE)
endfunction()
