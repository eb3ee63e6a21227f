# The project's own code compiled through ccache, where it is installed, into
# compiler/ of the third-party cache, which every build tree of the machine
# shares: the package presets compile the sources ci and windows compile, with
# the same flags, and take those builds' objects instead of compiling them
# again. Every object has its build folder mapped away (-ffile-prefix-map,
# BuildFlags.cmake), so the maps are left out of the entries' keys and two
# build folders share entries; the sources' and headers' own paths stay in
# them. WORDBENCH_COMPILER_CACHE=OFF, or ccache's own CCACHE_DISABLE=1 at
# build time, compiles everything afresh. MSVC's command lines are not ones
# ccache reads.
option(WORDBENCH_COMPILER_CACHE "Compile through ccache where it is installed" ON)
if(WORDBENCH_COMPILER_CACHE AND NOT MSVC)
    find_program(WORDBENCH_CCACHE ccache)
    if(WORDBENCH_CCACHE)
        # Its settings in each call's environment, not in a file in the
        # home: the tests' builds run with a home of their own.
        set(wordbench_launcher ${CMAKE_COMMAND} -E env
            "CCACHE_DIR=${WORDBENCH_CACHE_DIR}/compiler"
            "CCACHE_IGNOREOPTIONS=-ffile-prefix-map=*"
            CCACHE_MAXSIZE=2G
            ${WORDBENCH_CCACHE})
        foreach(language C CXX)
            set(CMAKE_${language}_COMPILER_LAUNCHER ${wordbench_launcher})
        endforeach()
        message(STATUS "Compiler cache: ${WORDBENCH_CCACHE}, in ${WORDBENCH_CACHE_DIR}/compiler")
    endif()
endif()
