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
    wordbench_header_only(target fmt libfmt-dev fmt 9 fmt::fmt-header-only fmt/format.h FMT_HEADER_ONLY=1)
    set(${result} "${target}" PARENT_SCOPE)
endfunction()
