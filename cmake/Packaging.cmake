# Install rules and packages: a .deb and a .tar.gz on Linux, a .zip on
# Windows. Included last, so that every target it installs already exists.
# The version of every package is the project's version; nothing here names one.

include(GNUInstallDirs)

# The one time every package states, so that two builds of one commit give the
# same bytes: SOURCE_DATE_EPOCH where the builder sets it (Debian's tools do),
# else the time of the commit being built. Without either, the tree still
# builds, but cpack stops (CPackProject.cmake) rather than date the packages
# by the clock.
set(wordbench_undated "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(wordbench_source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT wordbench_source_date_epoch MATCHES "^[0-9]+$")
        set(wordbench_undated "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not a number of seconds")
    endif()
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        # Whoever builds a tree runs its code already, so git's refusal of a
        # checkout another user owns (root in a container, sudo cpack) guards
        # nothing here: its commit is read all the same.
        execute_process(COMMAND "${GIT_EXECUTABLE}" -c "safe.directory=${PROJECT_SOURCE_DIR}"
                                log -1 --format=%ct
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE wordbench_source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_VARIABLE wordbench_git_error ERROR_STRIP_TRAILING_WHITESPACE)
        if(NOT wordbench_source_date_epoch MATCHES "^[0-9]+$")
            string(REGEX REPLACE "\n.*" "" wordbench_git_error "${wordbench_git_error}")
            set(wordbench_undated "no SOURCE_DATE_EPOCH, and git gives no commit time (${wordbench_git_error})")
        endif()
    else()
        set(wordbench_undated "no SOURCE_DATE_EPOCH, and no git to read the commit's time")
    endif()
endif()
if(wordbench_undated)
    message(STATUS "Packages: ${wordbench_undated}; cpack will refuse to build them")
    string(TIMESTAMP wordbench_source_date_epoch "%s" UTC)
endif()
# A release names one version in three places: project() above, the first
# entry of the changelog and the first release of the AppStream metadata,
# dated by the commit in both.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in wordbench_changelog_head LIMIT_COUNT 1)
string(REGEX MATCH "^wordbench \\(([^)]+)\\)" wordbench_changelog_version "${wordbench_changelog_head}")
set(wordbench_changelog_version "${CMAKE_MATCH_1}")
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/metainfo.xml.in wordbench_appstream_release
    REGEX "<release version=" LIMIT_COUNT 1)
string(REGEX MATCH "<release version=\"([^\"]+)\"" wordbench_appstream_version "${wordbench_appstream_release}")
set(wordbench_appstream_version "${CMAKE_MATCH_1}")
if(NOT wordbench_changelog_version STREQUAL PROJECT_VERSION
   OR NOT wordbench_appstream_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The release's version is ${PROJECT_VERSION} in CMakeLists.txt, "
                        "'${wordbench_changelog_version}' in packaging/changelog.in's first entry and "
                        "'${wordbench_appstream_version}' in packaging/metainfo.xml.in's first release: "
                        "a release names one version in all three (docs/packaging.md, Cutting a release)")
endif()

# string(TIMESTAMP) reads the time from the variable.
set(wordbench_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${wordbench_source_date_epoch}")
string(TIMESTAMP wordbench_release_date "%Y-%m-%d" UTC)
string(TIMESTAMP wordbench_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${wordbench_saved_epoch}")

# Who answers for the packages, as Name <address>. Debian's own tools take the
# packager from DEBFULLNAME and DEBEMAIL; -DWORDBENCH_MAINTAINER=... wins.
set(wordbench_default_maintainer "wordbench developers <wordbench@example.org>")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
    set(wordbench_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(WORDBENCH_MAINTAINER "${wordbench_default_maintainer}" CACHE STRING
    "Maintainer of the packages, as Name <address>")
if(NOT WORDBENCH_MAINTAINER MATCHES "^[^<>@,]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "WORDBENCH_MAINTAINER must read Name <address>, not: ${WORDBENCH_MAINTAINER}")
endif()
set(CPACK_PACKAGE_VENDOR "${WORDBENCH_VENDOR}")
set(CPACK_WORDBENCH_COPYRIGHT "${WORDBENCH_COPYRIGHT}")

if(WIN32)
    # The zip is unpacked anywhere and run in place: the program sits at the
    # top, next to its README and licence, with no folder tree around it.
    set(wordbench_bindir .)
    set(wordbench_docdir .)
else()
    set(wordbench_bindir ${CMAKE_INSTALL_BINDIR})
    set(wordbench_docdir ${CMAKE_INSTALL_DOCDIR})
endif()

foreach(program IN ITEMS wordbench wordbench-bench)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${wordbench_bindir})
    endif()
endforeach()

set(wordbench_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(wordbench_icon_dir ${PROJECT_SOURCE_DIR}/ui/icons)

# The packages carry a short text for the user (what the program is, how to
# read its figures, the companion, where to learn more), not the developers'
# README. On Windows it is README.txt with Windows line ends, for the text
# editor a double click opens; on Linux README beside the copyright file,
# short enough that Debian asks for no compression.
file(READ ${wordbench_packaging_dir}/README.user.txt wordbench_user_text)
if(WIN32)
    # .txt, so that a double click opens them.
    set(wordbench_readme_name README.txt)
    set(wordbench_license_name LICENSE.txt)
    set(wordbench_user_text_lines CRLF)
else()
    set(wordbench_readme_name README)
    set(wordbench_user_text_lines UNIX)
    set(wordbench_license_name LICENSE)

    install(FILES ${wordbench_packaging_dir}/${wordbench_app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # What software centres list the program by.
    configure_file(${wordbench_packaging_dir}/metainfo.xml.in
        ${PROJECT_BINARY_DIR}/packaging/${wordbench_app_id}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${wordbench_app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # Every theme falls back to hicolor; each size is drawn for its size, so
    # they are all installed rather than left to the desktop to scale.
    get_property(icon_sizes GLOBAL PROPERTY wordbench_icon_sizes)
    foreach(size IN LISTS icon_sizes)
        install(FILES ${wordbench_icon_dir}/wordbench-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME wordbench.png)
    endforeach()
    install(FILES ${wordbench_icon_dir}/wordbench.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/${wordbench_readme_name}
    CONTENT "${wordbench_user_text}" NEWLINE_STYLE ${wordbench_user_text_lines})
install(FILES ${PROJECT_BINARY_DIR}/packaging/${wordbench_readme_name} DESTINATION ${wordbench_docdir})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${wordbench_docdir} RENAME ${wordbench_license_name})
set(wordbench_notices ${PROJECT_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt)
wordbench_write_notices(${wordbench_notices})
# On Linux compressed, with the rest of the documentation below.
if(WIN32 AND EXISTS ${wordbench_notices})
    install(FILES ${wordbench_notices} DESTINATION ${wordbench_docdir})
endif()

# Documentation as Debian lays it out, in the .deb and the .tar.gz alike: the
# licence of every file in machine-readable form, a changelog, and a manual
# page for each command, written in scdoc and compressed as Debian wants.
if(NOT WIN32)
    # The project's copyright, and that of every library linked in.
    wordbench_write_copyright(${wordbench_packaging_dir}/copyright ${PROJECT_BINARY_DIR}/packaging/copyright)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${wordbench_docdir})

    set(wordbench_doc_dir ${PROJECT_BINARY_DIR}/packaging)
    configure_file(${wordbench_packaging_dir}/changelog.in ${wordbench_doc_dir}/changelog @ONLY)
    set(wordbench_compressed_docs)
    # scdoc writes today's date into a page unless SOURCE_DATE_EPOCH says
    # another: the pages carry the commit's. Kept in a file that changes only
    # with the time, so that a new commit makes the pages again.
    set(wordbench_epoch_file ${wordbench_doc_dir}/source-date-epoch)
    file(CONFIGURE OUTPUT ${wordbench_epoch_file} CONTENT "${wordbench_source_date_epoch}\n")
    # wordbench_compress_doc(INPUT OUTPUT [scdoc]): OUTPUT, a .gz, from INPUT
    # at build time; through scdoc when asked.
    function(wordbench_compress_doc input output)
        set(scdoc_argument)
        if(ARGN)
            set(scdoc_argument -DSCDOC=${ARGN})
        endif()
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} ${scdoc_argument}
                    -DSOURCE_DATE_EPOCH_FILE=${wordbench_epoch_file}
                    -P ${PROJECT_SOURCE_DIR}/cmake/CompressDoc.cmake
            DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/CompressDoc.cmake ${wordbench_epoch_file}
            VERBATIM)
        set(wordbench_compressed_docs ${wordbench_compressed_docs} ${output} PARENT_SCOPE)
    endfunction()
    wordbench_compress_doc(${wordbench_doc_dir}/changelog ${wordbench_doc_dir}/changelog.gz)
    install(FILES ${wordbench_doc_dir}/changelog.gz DESTINATION ${wordbench_docdir})
    if(EXISTS ${wordbench_notices})
        wordbench_compress_doc(${wordbench_notices} ${wordbench_notices}.gz)
        install(FILES ${wordbench_notices}.gz DESTINATION ${wordbench_docdir})
    endif()

    find_program(WORDBENCH_SCDOC scdoc)
    if(WORDBENCH_SCDOC)
        foreach(program IN ITEMS wordbench wordbench-bench)
            if(TARGET ${program})
                wordbench_compress_doc(${wordbench_packaging_dir}/man/${program}.1.scd
                    ${wordbench_doc_dir}/${program}.1.gz ${WORDBENCH_SCDOC})
                install(FILES ${wordbench_doc_dir}/${program}.1.gz
                    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
            endif()
        endforeach()
    else()
        message(STATUS "scdoc not found: the packages are built without their manual pages "
                        "(Debian and Ubuntu: apt install scdoc)")
    endif()
    add_custom_target(wordbench_docs ALL DEPENDS ${wordbench_compressed_docs})
endif()

set(CPACK_PACKAGE_NAME wordbench)
set(CPACK_PACKAGE_CONTACT "${WORDBENCH_MAINTAINER}")
# Broken into lines by hand: the .deb shows each line as it is.
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop program with one window and three buttons. Each button times
two implementations of the same small integer routine in a tight loop,
subtracts the time of an empty loop and reports the results in a message
box and on the clipboard.")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP NSIS64)
else()
    set(CPACK_GENERATOR DEB TGZ)
endif()

# Same bytes from the same commit: every staged file and folder gets the
# modes a package should have whatever the builder's umask (folders and
# programs 0755, other files 0644) and the commit's time before it is packed, and the generators that read
# SOURCE_DATE_EPOCH (the .deb's) get it too; the .deb lists its members in
# sorted order, the .tar.gz and the .zip are packed again so that theirs are.
set(CPACK_WORDBENCH_SOURCE_DATE_EPOCH "${wordbench_source_date_epoch}")
set(CPACK_WORDBENCH_UNDATED "${wordbench_undated}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CPackStagedModes.cmake
    ${PROJECT_SOURCE_DIR}/cmake/CPackStagedTimes.cmake
    ${PROJECT_SOURCE_DIR}/cmake/CPackUninstallList.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CPackSameOnEveryDisk.cmake)

# The installer, by NSIS (makensis, also Debian's): 64-bit, for the current
# user without administrator rights, from the project's own template.
set(CPACK_MODULE_PATH ${wordbench_packaging_dir}/windows)
set(CPACK_WORDBENCH_VERSION_QUAD "${WORDBENCH_VERSION_QUAD}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY wordbench)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY wordbench)
set(CPACK_NSIS_PACKAGE_NAME wordbench)
set(CPACK_NSIS_DISPLAY_NAME wordbench)
set(CPACK_NSIS_INSTALLED_ICON_NAME wordbench.exe)
set(CPACK_NSIS_MUI_ICON ${wordbench_icon_dir}/wordbench.ico)
set(CPACK_NSIS_MUI_UNIICON ${wordbench_icon_dir}/wordbench.ico)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WORDBENCH_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries the binaries actually link, with the versions they need, as
# the distribution's own tools read them off the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugin for Wayland is a package of its own that no library
# pulls in: without it, the program on a Wayland desktop falls back to the X11
# compatibility server, or does not start where there is none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# cpack has no variable for it: CPackSameOnEveryDisk.cmake writes the field.
wordbench_static_built_using(CPACK_WORDBENCH_STATIC_BUILT_USING)
# What that field and the copyright file cannot name stops cpack.
wordbench_unrecorded(CPACK_WORDBENCH_UNRECORDED)
if(CPACK_WORDBENCH_UNRECORDED)
    message(STATUS "Packages: built in from code no source package names (${CPACK_WORDBENCH_UNRECORDED}); "
                   "cpack will refuse to build them")
endif()
set(CPACK_WORDBENCH_LINTIAN_OVERRIDES ${wordbench_packaging_dir}/lintian-overrides)

include(CPack)
