# The Capstone disassembler, with which wordbench-bench shows the machine code
# of the routines it times.
#
# wordbench_capstone(<result-var>) sets <result-var> to a target to link
# Capstone through, or to "" after saying why there is none: the benchmark is
# then built without its disassembly.
#
# The x86 part of the Debian source package of the version installed here
# (Debian: libcapstone-dev) is compiled into a static library, for this
# machine and for a cross build alike, so that wordbench-bench needs no
# library of its own at run time. It is compiled here, with the program's
# hardening, rather than taken from the installed libcapstone.a, whose
# objects lack the control-flow protection of the program's own; and from its
# sources rather than through its own CMakeLists, whose install rules would
# put a library and headers into our packages. WORDBENCH_CAPSTONE_SOURCE_DIR
# names a Capstone source tree at hand instead of the download;
# WORDBENCH_CAPSTONE OFF leaves it out.

option(WORDBENCH_CAPSTONE "Show the routines' machine code in wordbench-bench (Capstone)" ON)
set(WORDBENCH_CAPSTONE_SOURCE_DIR "" CACHE PATH
    "Capstone sources to build instead of Debian's source package")
include(DebianSource)

if(WORDBENCH_CAPSTONE)
    # Capstone is written in C.
    enable_language(C)
endif()

function(wordbench_capstone result)
    set(${result} "" PARENT_SCOPE)
    set(without "wordbench-bench is built without its disassembly")
    if(NOT WORDBENCH_CAPSTONE)
        message(STATUS "${without}: WORDBENCH_CAPSTONE is OFF")
        return()
    endif()

    set(source_dir ${WORDBENCH_CAPSTONE_SOURCE_DIR})
    if(NOT source_dir)
        wordbench_debian_source(capstone libcapstone-dev "${without}" source_dir)
        if(NOT source_dir)
            return()
        endif()
    endif()
    set(engine cs.c MCInst.c MCInstrDesc.c MCRegisterInfo.c SStream.c utils.c)
    set(x86 X86Disassembler.c X86DisassemblerDecoder.c X86IntelInstPrinter.c X86Mapping.c X86Module.c)
    list(TRANSFORM x86 PREPEND arch/X86/)
    set(sources ${engine} ${x86})
    list(TRANSFORM sources PREPEND ${source_dir}/)
    foreach(source IN LISTS sources)
        if(NOT EXISTS ${source})
            message(WARNING "${without}: no Capstone sources in ${source_dir} (${source} is missing)")
            return()
        endif()
    endforeach()
    add_library(wordbench_capstone STATIC EXCLUDE_FROM_ALL ${sources})
    set(notices)
    foreach(notice LICENSE.TXT LICENSE_LLVM.TXT)
        if(EXISTS ${source_dir}/${notice})
            list(APPEND notices ${source_dir}/${notice})
        endif()
    endforeach()
    if(EXISTS ${source_dir}/debian/copyright)
        list(PREPEND notices SOURCE_PACKAGE capstone DEP5 ${source_dir}/debian/copyright)
    endif()
    wordbench_linked_in("Capstone, in wordbench-bench${CMAKE_EXECUTABLE_SUFFIX}" ${notices})
    # x86-64 alone, in Intel syntax, with the C library's allocator.
    target_compile_definitions(wordbench_capstone PRIVATE
        CAPSTONE_HAS_X86 CAPSTONE_X86_ATT_DISABLE CAPSTONE_USE_SYS_DYN_MEM)
    target_include_directories(wordbench_capstone PRIVATE ${source_dir}/include)
    target_include_directories(wordbench_capstone SYSTEM INTERFACE ${source_dir}/include)
    # Third-party code: built with its own warnings, not ours, but hardened as
    # the program it is linked into.
    target_compile_options(wordbench_capstone PRIVATE -w)
    target_link_libraries(wordbench_capstone PRIVATE wordbench_hardening)
    set(${result} wordbench_capstone PARENT_SCOPE)
endfunction()
