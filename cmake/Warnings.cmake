# wordbench_warnings(target): the project's warning set, as errors when
# WORDBENCH_WERROR is on (CI turns it on).
function(wordbench_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /permissive-)
        if(WORDBENCH_WERROR)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
            -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
            -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
        if(WORDBENCH_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()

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
