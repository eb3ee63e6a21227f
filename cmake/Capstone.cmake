# The Capstone disassembler, with which wordbench-bench shows the machine code
# of the routines it times.
#
# wordbench_capstone(<result-var>) sets <result-var> to a target to link
# Capstone through, or to "" after saying why there is none: the benchmark is
# then built without its disassembly.
#
# The x86 part of Debian's source package, at the version
# third-party-pins.txt pins, is compiled into a static library in the shared
# third-party cache (ThirdPartyCache.cmake) by the recipe in capstone/, for
# this machine and for a cross build alike, so that wordbench-bench needs no
# library of its own at run time. It is compiled with the program's
# hardening, rather than taken from an installed libcapstone.a, whose objects
# lack the control-flow protection of the program's own.
# WORDBENCH_CAPSTONE_SOURCE_DIR names a Capstone source tree at hand instead
# of the pinned one; WORDBENCH_CAPSTONE OFF leaves it out.

option(WORDBENCH_CAPSTONE "Show the routines' machine code in wordbench-bench (Capstone)" ON)
set(WORDBENCH_CAPSTONE_SOURCE_DIR "" CACHE PATH
    "Capstone sources to build instead of Debian's source package")
include(ThirdPartyCache)

if(WORDBENCH_CAPSTONE)
    # Capstone is written in C.
    enable_language(C)
endif()

function(wordbench_build_capstone source build install)
    wordbench_cmake_recipe(Capstone ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/capstone ${build} ${install}
        -DCAPSTONE_SOURCE_DIR=${source})
    wordbench_keep_debian_copyright(${source} ${install})
endfunction()

set(wordbench_capstone_at_hand ${WORDBENCH_CAPSTONE_SOURCE_DIR})
if(wordbench_capstone_at_hand AND (NOT EXISTS ${wordbench_capstone_at_hand}/cs.c
                                   OR NOT EXISTS ${wordbench_capstone_at_hand}/arch/X86))
    set(wordbench_capstone_missing TRUE)
elseif(WORDBENCH_CAPSTONE)
    file(SHA256 ${CMAKE_CURRENT_LIST_FILE} wordbench_recipe)
    file(SHA256 ${CMAKE_CURRENT_LIST_DIR}/capstone/CMakeLists.txt wordbench_recipe_project)
    wordbench_third_party(capstone Capstone "${wordbench_capstone_at_hand}" C
        "recipe ${wordbench_recipe} ${wordbench_recipe_project}" wordbench_build_capstone)
endif()

function(wordbench_capstone result)
    set(${result} "" PARENT_SCOPE)
    set(without "wordbench-bench is built without its disassembly")
    if(NOT WORDBENCH_CAPSTONE)
        message(STATUS "${without}: WORDBENCH_CAPSTONE is OFF")
        return()
    endif()

    if(wordbench_capstone_missing)
        wordbench_left_out("${without}: no Capstone sources in ${WORDBENCH_CAPSTONE_SOURCE_DIR}")
        return()
    endif()
    wordbench_third_party_library(entry text capstone)
    if(NOT entry)
        return()
    endif()

    add_library(wordbench_capstone STATIC IMPORTED)
    set_target_properties(wordbench_capstone PROPERTIES
        IMPORTED_LOCATION ${entry}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}wordbench_capstone${CMAKE_STATIC_LIBRARY_SUFFIX})
    target_include_directories(wordbench_capstone SYSTEM INTERFACE ${entry}/include)
    file(GLOB notices ${entry}/notices/*)
    list(SORT notices)
    wordbench_linked_in("Capstone, in wordbench-bench${CMAKE_EXECUTABLE_SUFFIX}" ${notices}
        FROM capstone "${WORDBENCH_CAPSTONE_SOURCE_DIR}" ${entry})
    wordbench_built_in("${text}")
    set(${result} wordbench_capstone PARENT_SCOPE)
endfunction()
