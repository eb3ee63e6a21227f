# The header-only libraries wordbench-bench is compiled with, from the Debian
# -dev packages installed here (nlohmann-json, fmt).

include(LinkedInNotices)

# wordbench_header_only_copy(<target> <folder> <include-dir> <subdir> [<definition>...]):
# for a cross build, makes <target> an interface library over a copy of
# <include-dir>/<subdir> in the build tree's _deps/<folder>, with the compile
# <definition>s.
# The headers are the same for every target, but the folder they are
# installed in holds this machine's C library too, which must not come before
# the target's.
function(wordbench_header_only_copy target folder include_dir subdir)
    set(copy ${CMAKE_BINARY_DIR}/_deps/${folder}/include)
    file(COPY ${include_dir}/${subdir} DESTINATION ${copy})
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE ${copy})
    if(ARGN)
        target_compile_definitions(${target} INTERFACE ${ARGN})
    endif()
endfunction()

# wordbench_header_only_linked_in(<what> <dev-package>): the headers of the
# Debian package <dev-package> are compiled into the program. It is named in
# the notices, the copyright file and Static-Built-Using with the version of
# its source package as installed here, under the licences its copyright
# file states; without that file (not a Debian machine) it is not named.
function(wordbench_header_only_linked_in what package)
    set(notice /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${notice})
        return()
    endif()
    set(debian)
    find_program(WORDBENCH_DPKG_QUERY dpkg-query)
    if(WORDBENCH_DPKG_QUERY)
        execute_process(COMMAND ${WORDBENCH_DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}" ${package}
            OUTPUT_VARIABLE source RESULT_VARIABLE failed ERROR_QUIET)
        if(NOT failed AND source MATCHES "^([^ ]+) ([^ ]+)$")
            set(debian SOURCE_PACKAGE ${CMAKE_MATCH_1} VERSION ${CMAKE_MATCH_2} DEP5 ${notice})
        endif()
    endif()
    wordbench_linked_in("${what}, in wordbench-bench${CMAKE_EXECUTABLE_SUFFIX}" ${debian} ${notice})
endfunction()
