# nlohmann-json, with which wordbench-bench writes its JSON: header-only, so
# that the program stays one file (Debian: nlohmann-json3-dev).
#
# wordbench_nlohmann_json(<result-var>) sets <result-var> to a target to build
# with it, or to "" after saying why there is none.
#
# A cross build reads the same headers from a copy in the build tree
# (cmake/HeaderOnly.cmake says why).

include(HeaderOnly)

# Its licence asks for its notice in every copy, which the program is.
function(wordbench_nlohmann_json result)
    wordbench_header_only(target nlohmann-json nlohmann-json3-dev nlohmann_json 3.9 nlohmann_json::nlohmann_json
        nlohmann/json.hpp)
    set(${result} "${target}" PARENT_SCOPE)
endfunction()
