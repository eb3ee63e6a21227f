# nlohmann-json, with which wordbench-bench writes its JSON: header-only, so
# that the program stays one file (Debian: nlohmann-json3-dev).
#
# wordbench_nlohmann_json(<result-var>) sets <result-var> to a target to build
# with it, or to "" after saying why there is none.
#
# A cross build reads the same headers, which are the same for every target,
# from a copy in the build tree: the folder they are installed in holds this
# machine's C library too, which must not come before the target's.

function(wordbench_nlohmann_json result)
    set(${result} "" PARENT_SCOPE)
    set(without "wordbench-bench is not built: no nlohmann-json (Debian: nlohmann-json3-dev)")
    if(NOT CMAKE_CROSSCOMPILING)
        find_package(nlohmann_json 3.9 CONFIG QUIET)
        if(NOT nlohmann_json_FOUND)
            message(WARNING "${without}")
            return()
        endif()
        set(${result} nlohmann_json::nlohmann_json PARENT_SCOPE)
    else()
        find_path(WORDBENCH_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH
            DOC "The folder of nlohmann/json.hpp, for the cross build")
        if(NOT WORDBENCH_NLOHMANN_JSON_INCLUDE_DIR)
            message(WARNING "${without}")
            return()
        endif()
        set(copy ${CMAKE_BINARY_DIR}/_deps/nlohmann-json/include)
        file(COPY ${WORDBENCH_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann DESTINATION ${copy})
        add_library(wordbench_nlohmann_json INTERFACE)
        target_include_directories(wordbench_nlohmann_json SYSTEM INTERFACE ${copy})
        set(${result} wordbench_nlohmann_json PARENT_SCOPE)
    endif()
    # Its licence asks for its notice in every copy, which the program is;
    # compiled in, it is named with the version of its source package, as
    # the Debian package installed here has it.
    set(notice /usr/share/doc/nlohmann-json3-dev/copyright)
    if(EXISTS ${notice})
        set(debian)
        find_program(WORDBENCH_DPKG_QUERY dpkg-query)
        if(WORDBENCH_DPKG_QUERY)
            execute_process(COMMAND ${WORDBENCH_DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}"
                                    nlohmann-json3-dev
                OUTPUT_VARIABLE source RESULT_VARIABLE failed ERROR_QUIET)
            if(NOT failed AND source MATCHES "^([^ ]+) ([^ ]+)$")
                set(debian SOURCE_PACKAGE ${CMAKE_MATCH_1} VERSION ${CMAKE_MATCH_2} DEP5 ${notice})
            endif()
        endif()
        wordbench_linked_in("nlohmann-json, in wordbench-bench${CMAKE_EXECUTABLE_SUFFIX}" ${debian} ${notice})
    endif()
endfunction()
