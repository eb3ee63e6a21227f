# Run by cpack once the files to pack are staged: gives every staged folder
# and program mode 0755 and every other file 0644, which the archives keep.
# The folders are made with the builder's umask, so that under umask 002 they
# would be 0775 in the packages, and unpacked over /usr/local make existing
# folders group-writable. Where there is no chmod (Windows without a Unix
# toolbox) the files keep their modes; Windows packages have none to keep.
find_program(wordbench_chmod chmod)
if(NOT wordbench_chmod)
    message(STATUS "no chmod: the packages carry the staged files' own modes")
    return()
endif()
# X: execute for all where the owner has it, and for every folder.
execute_process(COMMAND "${wordbench_chmod}" -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}"
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not set the modes of the staged files")
endif()
