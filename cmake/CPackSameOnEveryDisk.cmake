# Run by cpack after each generator: packs the .tar.gz and the .zip again,
# their members in sorted order, and gives the .deb an Installed-Size that
# does not depend on the file system (below). cpack adds files in the order
# the file system lists them, which differs from one file system to another
# (ext4 by a hash of the names, tmpfs by creation), so the same files would
# make other bytes on another machine. The times and modes are those the
# staged files already carry; no archive records who packed it.
# wordbench_deb_installed_size(DEB): cpack counts the .deb's Installed-Size
# from the sizes the file system gives, its folders' included, which are 4096
# bytes each on ext4 and a few dozen on tmpfs. The field is counted again as
# dpkg-gencontrol counts it, 1 KiB for each folder and each file's size in
# KiB rounded up, and the .deb built again around it by dpkg-deb, which keeps
# the files, their times (clamped to SOURCE_DATE_EPOCH) and sorts the members.
# The .deb gains there, too, what cpack cannot give it: its Static-Built-Using.
function(wordbench_deb_installed_size deb)
    find_program(dpkg_deb dpkg-deb)
    if(NOT dpkg_deb)
        message(STATUS "no dpkg-deb: the .deb keeps the Installed-Size of this file system")
        return()
    endif()
    set(tree "${deb}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND "${dpkg_deb}" --raw-extract "${deb}" "${tree}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-deb could not unpack ${deb}")
    endif()
    # dpkg-deb unpacks with the builder's umask, unless it runs as root.
    execute_process(COMMAND chmod -R u=rwX,go=rX "${tree}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "could not set the modes of ${tree}")
    endif()
    # The field cpack has no variable for, and the word to the lintian that
    # does not know it yet (packaging/lintian-overrides).
    if(CPACK_WORDBENCH_STATIC_BUILT_USING)
        set(overrides "${tree}/usr/share/lintian/overrides")
        file(MAKE_DIRECTORY "${overrides}")
        file(COPY_FILE "${CPACK_WORDBENCH_LINTIAN_OVERRIDES}" "${overrides}/${CPACK_PACKAGE_NAME}")
        file(CHMOD_RECURSE "${tree}/usr/share/lintian" DIRECTORY_PERMISSIONS
            OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(MD5 "${overrides}/${CPACK_PACKAGE_NAME}" sum)
        file(APPEND "${tree}/DEBIAN/md5sums" "${sum}  usr/share/lintian/overrides/${CPACK_PACKAGE_NAME}\n")
    endif()
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
    list(FILTER entries EXCLUDE REGEX "^DEBIAN(/|$)")
    set(kib 0)
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY "${tree}/${entry}" OR IS_SYMLINK "${tree}/${entry}")
            math(EXPR kib "${kib} + 1")
        else()
            file(SIZE "${tree}/${entry}" bytes)
            math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
        endif()
    endforeach()
    file(READ "${tree}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    if(CPACK_WORDBENCH_STATIC_BUILT_USING)
        string(REPLACE "\nDescription:" "\nStatic-Built-Using: ${CPACK_WORDBENCH_STATIC_BUILT_USING}\nDescription:"
            control "${control}")
    endif()
    file(WRITE "${tree}/DEBIAN/control" "${control}")
    execute_process(COMMAND "${dpkg_deb}" --root-owner-group -Zgzip -z9 --build "${tree}" "${deb}.sized"
        OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-deb could not build ${deb} again")
    endif()
    file(RENAME "${deb}.sized" "${deb}")
    file(REMOVE_RECURSE "${tree}")
endfunction()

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
    elseif(package MATCHES "[.]deb$")
        wordbench_deb_installed_size("${package}")
        continue()
    elseif(package MATCHES "[.]zip$")
        file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${parent}"
            "${CPACK_TEMPORARY_DIRECTORY}/*")
        list(SORT members)
        # Info-ZIP's zip, without the extra fields (-X) in which it, as
        # cmake -E tar does, would record the packer's user and group; the
        # times are then the DOS ones, in the UTC that CPackProject.cmake sets.
        find_program(zip_program zip)
        if(zip_program)
            file(REMOVE "${package}.sorted")
            execute_process(
                COMMAND "${zip_program}" -X -D -q -9 "${package}.sorted" ${members}
                WORKING_DIRECTORY "${parent}" RESULT_VARIABLE failed)
        else()
            message(STATUS "no zip (Debian: apt install zip): the .zip records who packed it")
            execute_process(
                COMMAND "${CMAKE_COMMAND}" -E tar cf "${package}.sorted" --format=zip -- ${members}
                WORKING_DIRECTORY "${parent}" RESULT_VARIABLE failed)
        endif()
    else()
        continue()
    endif()
    if(failed)
        message(FATAL_ERROR "could not pack ${package} again in sorted order")
    endif()
    file(RENAME "${package}.sorted" "${package}")
endforeach()
