# Run by cpack after each generator: packs the .tar.gz and the .zip again,
# their members in sorted order. cpack adds files in the order the file system
# lists them, which differs from one file system to another (ext4 by a hash
# of the names, tmpfs by creation), so the same files would make other bytes
# on another machine. The times are those the staged files already carry.
get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "[.]tar[.]gz$")
        # GNU tar sorts by itself, and writes owner root whoever packs it.
        execute_process(
            COMMAND tar --create --file=- --sort=name --format=gnu
                    --owner=0 --group=0 --numeric-owner -- "${top}"
            COMMAND gzip -9n
            WORKING_DIRECTORY "${parent}" OUTPUT_FILE "${package}.sorted"
            RESULT_VARIABLE failed)
    elseif(package MATCHES "[.]zip$")
        file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${parent}"
            "${CPACK_TEMPORARY_DIRECTORY}/*")
        list(SORT members)
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -E tar cf "${package}.sorted" --format=zip -- ${members}
            WORKING_DIRECTORY "${parent}" RESULT_VARIABLE failed)
    else()
        continue()
    endif()
    if(failed)
        message(FATAL_ERROR "could not pack ${package} again in sorted order")
    endif()
    file(RENAME "${package}.sorted" "${package}")
endforeach()
