# libunwind, with which wordbench-bench finds where each routine it lists
# ends: built static and position-independent from Debian's source package
# (of libunwind-dev), at the version third-party-pins.txt pins, in the shared
# third-party cache (ThirdPartyCache.cmake). Debian's own archives are not
# position-independent, so a program linked with the installed library needs
# libunwind.so.8, libunwind-x86_64.so.8 and liblzma.so.5 at run time; linked
# with this one it needs nothing of libunwind's.
#
# wordbench_libunwind_from_debian(<target>) makes <target> an interface
# library to link libunwind through. Where the sources cannot be had, no
# companion is built (ThirdPartyCache.cmake says so), so this is not reached.
# WORDBENCH_LIBUNWIND_SOURCE_DIR names a libunwind source tree at hand instead
# of the pinned one.
#
# Only the generic library, libunwind-x86_64, is linked for its own sake. Of
# the local one, libunwind, it needs the routine that resumes a context
# (written in assembly, so it carries no control-flow protection mark, and
# the program then carries none either); the local one is built without its
# implementation of the C++ runtime's unwinding interface, which, linked into
# the program, would take over the throwing of every exception from the C++
# runtime's own unwinder. Nothing is built that would need more libraries:
# no compressed debug sections (liblzma, zlib), no ptrace or core file access.

set(WORDBENCH_LIBUNWIND_SOURCE_DIR "" CACHE PATH
    "libunwind sources to build instead of Debian's source package")
include(ThirdPartyCache)
if(NOT WIN32)
    # Built with the C compiler the project is configured with.
    enable_language(C)
endif()

function(wordbench_build_libunwind source build install)
    # Hardened as the program it is linked into: the hardening's compiler
    # options, without warnings. The configure script is started by its path
    # relative to the build folder, so that the compiler is given only
    # relative paths: no folder of this machine ends up in the library.
    set(hardening ${WORDBENCH_THIRD_PARTY_COMPILE_OPTIONS})
    list(FILTER hardening INCLUDE REGEX "^-(f|[DU]_FORTIFY)")
    list(JOIN hardening " " hardening)
    set(cflags "${CMAKE_C_FLAGS} -O2 ${hardening}")
    get_filename_component(logs ${build}/.. ABSOLUTE)
    set(place "")
    # libtool takes a temporary folder with a space for several, too.
    set(temporary "$ENV{TMPDIR}")
    if(NOT temporary OR temporary MATCHES "[ \t]")
        set(temporary /tmp)
    endif()
    set(tools ${CMAKE_COMMAND} -E env TMPDIR=${temporary})
    if("${source}${build}" MATCHES "[ \t]")
        # autoconf refuses a source path with a space, and libtool splits a
        # build path with one: both are copied to, and built in, a folder of
        # the system's temporary one (named after the entry, whose lock is
        # held), removed again at the end.
        string(SHA256 name "${build}")
        string(SUBSTRING ${name} 0 16 name)
        set(place ${temporary}/wordbench-libunwind-${name})
        wordbench_recipe_argument(quoted_place "${place}")
        wordbench_recipe_argument(quoted_source "${source}/")
        wordbench_recipe_argument(quoted_copy "${place}/src")
        wordbench_recipe_code("file(REMOVE_RECURSE ${quoted_place})\n"
                              "file(COPY ${quoted_source} DESTINATION ${quoted_copy})")
        set(source ${place}/src)
        set(build ${place}/build)
        set(staged ${place}/install)
    else()
        set(staged ${install})
    endif()
    file(RELATIVE_PATH relative_source ${build} ${source})
    wordbench_recipe_argument(quoted_build "${build}")
    wordbench_recipe_code("file(MAKE_DIRECTORY ${quoted_build})")
    # Installed through DESTDIR (a path libtool splits at spaces too, so in
    # the temporary folder where there is one).
    wordbench_run_step("libunwind: configure" ${logs}/configure.log
        ${tools} ${CMAKE_COMMAND} -E chdir ${build} ${relative_source}/configure
            --prefix=/ --libdir=/lib
            --enable-static --disable-shared --with-pic
            --disable-cxx-exceptions --disable-unwind-header --disable-weak-backtrace
            --disable-minidebuginfo --disable-zlibdebuginfo
            --disable-coredump --disable-ptrace --disable-setjmp
            --disable-documentation --disable-tests
            --disable-dependency-tracking --disable-silent-rules
            CC=${CMAKE_C_COMPILER} "CFLAGS=${cflags}")
    wordbench_run_step("libunwind: build" ${logs}/build.log
        ${tools} make -C ${build} -j${wordbench_third_party_jobs})
    wordbench_run_step("libunwind: install" ${logs}/install.log ${tools} make -C ${build} install DESTDIR=${staged})
    wordbench_recipe_copy(${source}/COPYING ${install}/notices)
    wordbench_keep_debian_copyright(${source} ${install})
    if(place)
        wordbench_recipe_argument(quoted_staged "${staged}/")
        wordbench_recipe_argument(quoted_install "${install}")
        wordbench_recipe_code("file(COPY ${quoted_staged} DESTINATION ${quoted_install})\n"
                              "file(REMOVE_RECURSE ${quoted_place})")
    endif()
endfunction()

set(wordbench_libunwind_at_hand ${WORDBENCH_LIBUNWIND_SOURCE_DIR})
if(wordbench_libunwind_at_hand AND (NOT EXISTS ${wordbench_libunwind_at_hand}/configure
                                    OR NOT EXISTS ${wordbench_libunwind_at_hand}/src/x86_64/Gget_proc_info.c))
    message(FATAL_ERROR "wordbench-bench cannot be built: ${wordbench_libunwind_at_hand} holds no "
                        "libunwind sources with their configure script; configure again with "
                        "-DWORDBENCH_LIBUNWIND_SOURCE_DIR=<unpacked sources of libunwind>, "
                        "or without it to take the pinned ones")
elseif(NOT WIN32)
    file(SHA256 ${CMAKE_CURRENT_LIST_FILE} wordbench_recipe)
    wordbench_third_party(libunwind libunwind "${wordbench_libunwind_at_hand}" C
        "recipe ${wordbench_recipe}" wordbench_build_libunwind)
endif()

function(wordbench_libunwind_from_debian target)
    wordbench_third_party_library(entry text libunwind)
    if(NOT entry)
        message(FATAL_ERROR "wordbench-bench cannot be built without libunwind: see the warning above")
    endif()

    add_library(wordbench_libunwind_generic STATIC IMPORTED)
    set_target_properties(wordbench_libunwind_generic PROPERTIES
        IMPORTED_LOCATION ${entry}/lib/libunwind-x86_64.a)
    add_library(wordbench_libunwind_local STATIC IMPORTED)
    set_target_properties(wordbench_libunwind_local PROPERTIES IMPORTED_LOCATION ${entry}/lib/libunwind.a)
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE ${entry}/include)
    target_link_libraries(${target} INTERFACE wordbench_libunwind_generic wordbench_libunwind_local)
    wordbench_linked_in("libunwind, in wordbench-bench" ${entry}/notices/COPYING
        FROM libunwind "${WORDBENCH_LIBUNWIND_SOURCE_DIR}" ${entry})
    wordbench_built_in("${text}")
endfunction()
