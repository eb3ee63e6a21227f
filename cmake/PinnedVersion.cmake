# wordbench_pinned_version(<source-package> <result-var>): the exact version of
# the Debian source package <source-package> that cmake/third-party-pins.txt
# names, or "" where it names none.
function(wordbench_pinned_version package result)
    file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/third-party-pins.txt lines REGEX "^[^#]")
    set(${result} "" PARENT_SCOPE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^[^ \t]+[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]+[0-9a-f]+[ \t]*$"
           AND CMAKE_MATCH_1 STREQUAL package)
            set(${result} "${CMAKE_MATCH_2}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()
