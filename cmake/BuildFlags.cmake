# wordbench_flags: what every target of ours is built with, linked PRIVATE by
# each: the project's warning set, as errors when WORDBENCH_WERROR is on (CI
# turns it on), and with WORDBENCH_SANITIZE the sanitizers, for libraries and
# programs alike so that a fault is caught where it happens and not only where
# it shows. Third-party code built here (GoogleTest from source) keeps its own.
add_library(wordbench_flags INTERFACE)
if(MSVC)
    target_compile_options(wordbench_flags INTERFACE /W4 /permissive-)
    if(WORDBENCH_WERROR)
        target_compile_options(wordbench_flags INTERFACE /WX)
    endif()
    if(WORDBENCH_SANITIZE)
        target_compile_options(wordbench_flags INTERFACE /fsanitize=address)
    endif()
else()
    target_compile_options(wordbench_flags INTERFACE
        -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
        -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
    if(WORDBENCH_WERROR)
        target_compile_options(wordbench_flags INTERFACE -Werror)
    endif()
    if(WORDBENCH_SANITIZE)
        target_compile_options(wordbench_flags INTERFACE
            -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
        target_link_options(wordbench_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
    endif()
endif()

# Hardening, as a distribution builds its packages: on Linux, Debian's default
# set (position-independent executables, stack protector, fortified C library
# calls, format strings checked, stack-clash protection, control-flow
# protection, read-only relocations bound at start); on Windows, ASLR with high
# entropy, DEP and terminal-server awareness, which Visual C++ gives by default
# and MinGW-w64 is asked for. None of it adds a call to a timed loop: the
# docs/measurement.md says what it changes in the routines and what it costs.
option(WORDBENCH_HARDENING "Build with the platform's hardening flags" ON)
# wordbench_hardening: the hardening alone, which wordbench_flags carries and
# third-party code built into the programs is built with too: on Linux a
# program is marked as protected only when every object linked into it is.
add_library(wordbench_hardening INTERFACE)
target_link_libraries(wordbench_flags INTERFACE wordbench_hardening)
if(WORDBENCH_HARDENING AND NOT MSVC)
    if(WIN32)
        target_link_options(wordbench_hardening INTERFACE
            -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat -Wl,--tsaware)
        # The stack protector and the fortified C library calls, as on Linux
        # and as Visual C++'s /GS: both need MinGW-w64's libssp, linked in
        # statically, also into the DLLs of the tests, so that no program
        # needs a DLL of it (the compiler driver, told at link time, would
        # link its import library).
        set(wordbench_hardening_compile_options -fstack-protector-strong)
        set(wordbench_fortify_options -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
        target_compile_options(wordbench_hardening INTERFACE ${wordbench_hardening_compile_options}
            "$<$<NOT:$<CONFIG:Debug>>:${wordbench_fortify_options}>")
        target_link_libraries(wordbench_hardening INTERFACE -l:libssp.a)
    else()
        include(CheckPIESupported)
        check_pie_supported(LANGUAGES CXX)
        set(CMAKE_POSITION_INDEPENDENT_CODE ON)
        # Named apart too, for the third-party code built outside this tree.
        set(wordbench_hardening_compile_options
            -fstack-protector-strong -fstack-clash-protection -fcf-protection
            -Wformat -Werror=format-security)
        set(wordbench_fortify_options -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
        target_compile_options(wordbench_hardening INTERFACE ${wordbench_hardening_compile_options})
        # Fortification needs the optimiser and adds nothing under the
        # sanitizers, which check the same calls themselves. A compiler that
        # defines it already (Ubuntu's) is overruled, not contradicted.
        if(NOT WORDBENCH_SANITIZE)
            target_compile_options(wordbench_hardening INTERFACE
                "$<$<NOT:$<CONFIG:Debug>>:${wordbench_fortify_options}>")
        endif()
        target_link_options(wordbench_hardening INTERFACE -Wl,-z,relro -Wl,-z,now)
    endif()
endif()

# Reproducible binaries: the same bytes from the same sources wherever the tree
# lies. Paths the compiler writes (__FILE__, debug data) are relative to the
# source and build trees; the Linux build id is a hash of the output alone, and
# the Windows linker writes no time stamp.
if(NOT MSVC)
    target_compile_options(wordbench_flags INTERFACE
        -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
        -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
    if(WIN32)
        target_link_options(wordbench_flags INTERFACE -Wl,--no-insert-timestamp)
    else()
        target_link_options(wordbench_flags INTERFACE -Wl,--build-id=sha1)
    endif()
else()
    target_compile_options(wordbench_flags INTERFACE /Brepro)
    target_link_options(wordbench_flags INTERFACE /Brepro)
endif()

# wordbench_no_lto(target): keeps a target's code out of link-time
# optimisation, so that no caller in another translation unit can inline it or
# learn enough about it to skip a call.
function(wordbench_no_lto target)
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
    if(MSVC)
        target_compile_options(${target} PRIVATE /GL-)
    else()
        target_compile_options(${target} PRIVATE -fno-lto)
    endif()
endfunction()

# wordbench_timed_code(target): for the routines and the loops that time them.
# Out of link-time optimisation, as above; and with GCC and Clang every
# function starts on a 64-byte boundary. Where a short loop falls across the
# processor's fetch blocks changes its speed: the same lookup loop, moved by 32
# bytes, was measured a third slower. Aligned, the loops and routines lie the
# same way in the window, the benchmark and the proof, so their figures can be
# compared. MSVC has no such option; there the layout is the linker's.
function(wordbench_timed_code target)
    wordbench_no_lto(${target})
    if(NOT MSVC)
        target_compile_options(${target} PRIVATE -falign-functions=64)
    endif()
endfunction()
