# The header-only libraries wordbench-bench is compiled with, from the Debian
# -dev packages installed here (nlohmann-json, fmt).

include(LinkedInNotices)

# wordbench_header_only(<result-var> <what> <dev-package> <package> <version>
#                       <imported-target> <header> [<definition>...]):
# sets <result-var> to a target to build with the library <what>, or to ""
# after saying why there is none. Natively that is <imported-target> of
# find_package(<package> <version>); a cross build takes a copy of the folder
# of <header> (wordbench_header_only_copy), found on this machine, with the
# compile <definition>s. Either way the library is named as compiled in.
function(wordbench_header_only result what package find_name find_version imported header)
    set(${result} "" PARENT_SCOPE)
    set(without "wordbench-bench is not built: no ${what} (Debian: ${package})")
    string(MAKE_C_IDENTIFIER "${what}" name)
    if(NOT CMAKE_CROSSCOMPILING)
        find_package(${find_name} ${find_version} CONFIG QUIET)
        if(NOT ${find_name}_FOUND)
            message(WARNING "${without}")
            return()
        endif()
        set(${result} ${imported} PARENT_SCOPE)
        get_target_property(include_dirs ${imported} INTERFACE_INCLUDE_DIRECTORIES)
        find_file(found_header ${header} PATHS ${include_dirs} NO_DEFAULT_PATH NO_CACHE)
    else()
        string(TOUPPER "WORDBENCH_${name}_INCLUDE_DIR" include_dir)
        find_path(${include_dir} ${header} NO_CMAKE_FIND_ROOT_PATH
            DOC "The folder of ${header}, for the cross build")
        if(NOT ${include_dir})
            message(WARNING "${without}")
            return()
        endif()
        get_filename_component(subdir ${header} DIRECTORY)
        wordbench_header_only_copy(wordbench_${name} ${what} ${${include_dir}} ${subdir} ${ARGN})
        set(${result} wordbench_${name} PARENT_SCOPE)
        set(found_header ${${include_dir}}/${header})
    endif()
    wordbench_header_only_linked_in(${what} ${package} ${found_header})
endfunction()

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

# wordbench_header_only_linked_in(<what> <dev-package> <header>): the headers
# of the Debian package <dev-package>, <header> among them, are compiled into
# the program. It is named in the notices, the copyright file and
# Static-Built-Using with the version of its source package as installed
# here, under the licences its copyright file states; without that file (not
# a Debian machine) it is not named. Headers found elsewhere (a copy reached
# through CMAKE_PREFIX_PATH, or in /usr/local) are not that package's: they
# are named as code no package names, which the packages refuse.
function(wordbench_header_only_linked_in what package header)
    set(notice /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${notice})
        return()
    endif()
    set(named "${what}, in wordbench-bench${CMAKE_EXECUTABLE_SUFFIX}")
    set(debian)
    find_program(WORDBENCH_DPKG_QUERY dpkg-query)
    if(WORDBENCH_DPKG_QUERY)
        file(REAL_PATH ${header} header)
        execute_process(COMMAND ${WORDBENCH_DPKG_QUERY} -S ${header}
            OUTPUT_VARIABLE owner RESULT_VARIABLE not_owned ERROR_QUIET)
        if(not_owned OR NOT owner MATCHES "^${package}(:[^:]+)?: ")
            wordbench_linked_in_unrecorded("${named}, from ${header}, which ${package} did not install")
            wordbench_linked_in("${named}")
            return()
        endif()
        execute_process(COMMAND ${WORDBENCH_DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}" ${package}
            OUTPUT_VARIABLE source RESULT_VARIABLE failed ERROR_QUIET)
        if(NOT failed AND source MATCHES "^([^ ]+) ([^ ]+)$")
            set(debian SOURCE_PACKAGE ${CMAKE_MATCH_1} VERSION ${CMAKE_MATCH_2} DEP5 ${notice})
        endif()
    endif()
    wordbench_linked_in("${named}" ${debian} ${notice})
endfunction()
