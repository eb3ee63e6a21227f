# fmt, with which wordbench-bench writes its text: in its header-only mode on
# every platform, so that the program needs no library of fmt's at run time
# (Debian: libfmt-dev). Its licence waives the notice for code compiled into
# a program; it is named all the same, as every library compiled in is, so
# that a packager or security tracking finds it.
#
# wordbench_fmt(<result-var>) sets <result-var> to a target to build with it,
# or to "" after saying why there is none.
#
# A cross build reads the same headers from a copy in the build tree
# (cmake/HeaderOnly.cmake says why).

include(HeaderOnly)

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
        wordbench_header_only_copy(wordbench_fmt fmt ${WORDBENCH_FMT_INCLUDE_DIR} fmt FMT_HEADER_ONLY=1)
        set(${result} wordbench_fmt PARENT_SCOPE)
    endif()
    wordbench_header_only_linked_in(fmt libfmt-dev)
endfunction()
