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
