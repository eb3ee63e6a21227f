# Run by cpack once the files to pack are staged, for the installer: writes
# what its uninstaller deletes, in sorted order (the folders deepest first),
# to wordbench-uninstall.nsh beside the staged tree, which the installer's
# script includes, each file through its WORDBENCH_INSTALLED_FILE: the
# uninstaller's stops where a file cannot be removed, the installer's removes
# what a failed install wrote. CPack's own list follows the order the file system lists
# the files in, which differs from one file system to another.
if(NOT CPACK_GENERATOR MATCHES "^NSIS")
    return()
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
    "${CPACK_TEMPORARY_DIRECTORY}/*")
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
    "${CPACK_TEMPORARY_DIRECTORY}/*")
set(folders ${entries})
if(files)
    list(REMOVE_ITEM folders ${files})
endif()
list(SORT files)
list(SORT folders ORDER DESCENDING)
set(script "")
foreach(file IN LISTS files)
    string(REPLACE "/" "\\" file "${file}")
    string(APPEND script "  !insertmacro WORDBENCH_INSTALLED_FILE \"$INSTDIR\\${file}\"\n")
endforeach()
foreach(folder IN LISTS folders)
    string(REPLACE "/" "\\" folder "${folder}")
    string(APPEND script "  RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
file(WRITE "${parent}/wordbench-uninstall.nsh" "${script}")
