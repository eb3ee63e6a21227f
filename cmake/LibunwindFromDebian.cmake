# libunwind, with which wordbench-bench finds where each routine it lists
# ends: built static and position-independent from Debian's source package
# (of libunwind-dev), the version the archive serves now, downloaded with apt
# into the build tree. Debian's own archives are not position-independent, so a
# program linked with the installed library needs libunwind.so.8,
# libunwind-x86_64.so.8 and liblzma.so.5 at run time; linked with this one it
# needs nothing of libunwind's.
#
# wordbench_libunwind_from_debian(<target>) makes <target> an interface
# library to link libunwind through. Where the sources cannot be had the
# build stops, saying so: the companion cannot be built without them. (The
# window alone, the run preset, configures no companion and fetches nothing.)
# WORDBENCH_LIBUNWIND_SOURCE_DIR names a libunwind source tree at hand instead
# of the download.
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
include(DebianSource)
include(ExternalProject)
# Built with the C compiler the project is configured with.
enable_language(C)

function(wordbench_libunwind_from_debian target)
    set(source_dir ${WORDBENCH_LIBUNWIND_SOURCE_DIR})
    if(NOT source_dir)
        # The companion, once configured, cannot be built without it: a
        # download that fails stops the build with the one line that says
        # what could not be fetched and how to get it.
        set(WORDBENCH_REQUIRE_BENCH ON)
        wordbench_debian_source(libunwind libunwind-dev "wordbench-bench cannot be built" source_dir)
    endif()
    if(NOT EXISTS ${source_dir}/configure OR NOT EXISTS ${source_dir}/src/x86_64/Gget_proc_info.c)
        message(FATAL_ERROR "wordbench-bench cannot be built: ${source_dir} holds no libunwind "
                            "sources with their configure script; configure again with "
                            "-DWORDBENCH_LIBUNWIND_SOURCE_DIR=<unpacked sources of libunwind>, "
                            "or without it to download Debian's")
    endif()

    set(prefix ${CMAKE_BINARY_DIR}/_deps/libunwind)
    set(installed ${prefix}/install)
    set(generic ${installed}/lib/libunwind-x86_64.a)
    set(local ${installed}/lib/libunwind.a)
    # Hardened as the program it is linked into: the hardening's compiler
    # options among ours, without our warnings. Paths relative to the trees,
    # as ours are.
    set(options_of wordbench_flags)
    if(TARGET wordbench_hardening)
        set(options_of wordbench_hardening)
    endif()
    set(hardening "$<FILTER:$<TARGET_PROPERTY:${options_of},INTERFACE_COMPILE_OPTIONS>,INCLUDE,^-(f|[DU]_FORTIFY)>")
    set(cflags "${CMAKE_C_FLAGS} -O2 $<JOIN:${hardening}, > "
               "-ffile-prefix-map=${source_dir}/= -ffile-prefix-map=${prefix}/=")
    string(CONCAT cflags ${cflags})
    ExternalProject_Add(wordbench_libunwind_build
        SOURCE_DIR ${source_dir}
        PREFIX ${prefix}
        INSTALL_DIR ${installed}
        CONFIGURE_COMMAND ${source_dir}/configure
            --prefix=<INSTALL_DIR> --libdir=<INSTALL_DIR>/lib
            --enable-static --disable-shared --with-pic
            --disable-cxx-exceptions --disable-unwind-header --disable-weak-backtrace
            --disable-minidebuginfo --disable-zlibdebuginfo
            --disable-coredump --disable-ptrace --disable-setjmp
            --disable-documentation --disable-tests
            --disable-dependency-tracking --disable-silent-rules
            CC=${CMAKE_C_COMPILER} "CFLAGS=${cflags}"
        BUILD_BYPRODUCTS ${generic} ${local}
        LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

    # The headers are installed with the libraries; their folder must exist
    # before the build for the targets to name it.
    file(MAKE_DIRECTORY ${installed}/include)
    add_library(wordbench_libunwind_generic STATIC IMPORTED)
    set_target_properties(wordbench_libunwind_generic PROPERTIES IMPORTED_LOCATION ${generic})
    add_library(wordbench_libunwind_local STATIC IMPORTED)
    set_target_properties(wordbench_libunwind_local PROPERTIES IMPORTED_LOCATION ${local})
    add_library(${target} INTERFACE)
    add_dependencies(${target} wordbench_libunwind_build)
    target_include_directories(${target} SYSTEM INTERFACE ${installed}/include)
    target_link_libraries(${target} INTERFACE wordbench_libunwind_generic wordbench_libunwind_local)
    set(debian)
    if(EXISTS ${source_dir}/debian/copyright)
        set(debian SOURCE_PACKAGE libunwind DEP5 ${source_dir}/debian/copyright)
    endif()
    wordbench_linked_in("libunwind, in wordbench-bench" ${debian} ${source_dir}/COPYING)
endfunction()
