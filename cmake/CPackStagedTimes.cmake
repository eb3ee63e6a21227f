# Run by cpack once the files to pack are staged: gives every staged file and
# folder the time of the commit, so that the archives, which keep each
# member's time, are the same bytes from every build of it.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
list(SORT staged)
execute_process(COMMAND touch --no-dereference --date=@${CPACK_WORDBENCH_SOURCE_DATE_EPOCH}
        "${CPACK_TEMPORARY_DIRECTORY}" ${staged}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not set the time of the staged files")
endif()
