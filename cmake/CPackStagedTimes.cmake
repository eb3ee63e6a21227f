# Run by cpack once the files to pack are staged: gives every staged file and
# folder the time of the commit, so that the archives, which keep each
# member's time, are the same bytes from every build of it. Where there is no
# touch (Windows without a Unix toolbox) the files keep their own times.
find_program(wordbench_touch touch)
if(NOT wordbench_touch)
    message(STATUS "no touch: the packages carry the files' own times")
    return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
execute_process(COMMAND "${wordbench_touch}" --no-dereference --date=@${CPACK_WORDBENCH_SOURCE_DATE_EPOCH}
        "${CPACK_TEMPORARY_DIRECTORY}" ${staged}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not set the time of the staged files")
endif()
