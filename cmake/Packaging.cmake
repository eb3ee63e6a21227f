# Install rules and packages: a .deb and a .tar.gz on Linux, a .zip on
# Windows. Included last, so that every target it installs already exists.
# The version of every package is the project's version; nothing here names one.

include(GNUInstallDirs)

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

if(WIN32)
    # .txt, so that a double click opens them.
    set(wordbench_readme_name README.txt)
    set(wordbench_license_name LICENSE.txt)
else()
    set(wordbench_readme_name README.md)
    set(wordbench_license_name LICENSE)

    install(FILES ${wordbench_packaging_dir}/wordbench.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    # Every theme falls back to hicolor; each size is drawn for its size, so
    # they are all installed rather than left to the desktop to scale.
    foreach(size IN ITEMS 16 24 32 48 64 128 256)
        install(FILES ${wordbench_icon_dir}/wordbench-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME wordbench.png)
    endforeach()
    install(FILES ${wordbench_icon_dir}/wordbench.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

if(EXISTS ${PROJECT_SOURCE_DIR}/README.md)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${wordbench_docdir} RENAME ${wordbench_readme_name})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${wordbench_docdir} RENAME ${wordbench_license_name})

set(CPACK_PACKAGE_NAME wordbench)
set(CPACK_PACKAGE_VENDOR "the wordbench developers")
set(CPACK_PACKAGE_CONTACT "the wordbench developers")
# Broken into lines by hand: the .deb shows each line as it is.
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop program with one window and three buttons. Each button times
two implementations of the same small integer routine in a tight loop,
subtracts the time of an empty loop and reports the results in a message
box and on the clipboard.")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries the binaries actually link, with the versions they need, as
# the distribution's own tools read them off the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugin for Wayland is a package of its own that no library
# pulls in: without it, the program on a Wayland desktop falls back to the X11
# compatibility server, or does not start where there is none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)
