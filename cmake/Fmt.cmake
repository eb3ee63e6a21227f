# fmt, with which wordbench-bench writes its text: in its header-only mode on
# every platform, so that the program needs no library of fmt's at run time
# (Debian: libfmt-dev). Its licence waives the notice for code compiled into
# a program, so the packages' notices do not list it.
#
# wordbench_fmt(<result-var>) sets <result-var> to a target to build with it,
# or to "" after saying why there is none.
#
# A cross build reads the same headers from a copy in the build tree, as it
# does nlohmann-json's (cmake/NlohmannJson.cmake says why).

function(wordbench_fmt result)
    set(${result} "" PARENT_SCOPE)
    set(without "wordbench-bench is not built: no fmt (Debian: libfmt-dev)")
    if(NOT CMAKE_CROSSCOMPILING)
        find_package(fmt 9 CONFIG QUIET)
        if(NOT fmt_FOUND)
            message(WARNING "${without}")
            return()
        endif()
        set(${result} fmt::fmt-header-only PARENT_SCOPE)
    else()
        find_path(WORDBENCH_FMT_INCLUDE_DIR fmt/format.h NO_CMAKE_FIND_ROOT_PATH
            DOC "The folder of fmt/format.h, for the cross build")
        if(NOT WORDBENCH_FMT_INCLUDE_DIR)
            message(WARNING "${without}")
            return()
        endif()
        set(copy ${CMAKE_BINARY_DIR}/_deps/fmt/include)
        file(COPY ${WORDBENCH_FMT_INCLUDE_DIR}/fmt DESTINATION ${copy})
        add_library(wordbench_fmt INTERFACE)
        target_include_directories(wordbench_fmt SYSTEM INTERFACE ${copy})
        target_compile_definitions(wordbench_fmt INTERFACE FMT_HEADER_ONLY=1)
        set(${result} wordbench_fmt PARENT_SCOPE)
    endif()
endfunction()
