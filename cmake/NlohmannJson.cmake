# nlohmann-json, with which wordbench-bench writes its JSON: header-only, so
# that the program stays one file (Debian: nlohmann-json3-dev).
#
# wordbench_nlohmann_json(<result-var>) sets <result-var> to a target to build
# with it, or to "" after saying why there is none.
#
# A cross build reads the same headers from a copy in the build tree
# (cmake/HeaderOnly.cmake says why).

include(HeaderOnly)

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
        wordbench_header_only_copy(wordbench_nlohmann_json nlohmann-json ${WORDBENCH_NLOHMANN_JSON_INCLUDE_DIR} nlohmann)
        set(${result} wordbench_nlohmann_json PARENT_SCOPE)
    endif()
    # Its licence asks for its notice in every copy, which the program is.
    wordbench_header_only_linked_in(nlohmann-json nlohmann-json3-dev)
endfunction()
