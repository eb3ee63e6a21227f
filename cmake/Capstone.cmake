# The Capstone disassembler, with which wordbench-bench shows the machine code
# of the routines it times.
#
# wordbench_capstone(<result-var>) sets <result-var> to a target to link
# Capstone through, or to "" after saying why there is none: the benchmark is
# then built without its disassembly.
#
# On this machine it is the installed library's static archive (Debian:
# libcapstone-dev), so that wordbench-bench needs no library of its own at
# run time. A cross build compiles the x86 part of the same version's Debian
# source package into a static library; for that it is built here, from its
# sources, rather than through its own CMakeLists, whose install rules would
# put a library and headers into our packages. WORDBENCH_CAPSTONE_SOURCE_DIR
# names a Capstone source tree at hand instead of the download;
# WORDBENCH_CAPSTONE OFF leaves it out.

option(WORDBENCH_CAPSTONE "Show the routines' machine code in wordbench-bench (Capstone)" ON)
set(WORDBENCH_CAPSTONE_SOURCE_DIR "" CACHE PATH
    "Capstone sources to build for the target instead of Debian's source package")
include(DebianSource)

if(WORDBENCH_CAPSTONE AND CMAKE_CROSSCOMPILING)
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

    if(NOT CMAKE_CROSSCOMPILING)
        find_package(PkgConfig QUIET)
        if(PKG_CONFIG_FOUND)
            pkg_check_modules(capstone QUIET capstone)
        endif()
        if(NOT capstone_FOUND)
            message(STATUS "${without}: no Capstone found by pkg-config (Debian: libcapstone-dev)")
            return()
        endif()
        find_library(WORDBENCH_CAPSTONE_ARCHIVE NAMES libcapstone.a
            HINTS ${capstone_LIBRARY_DIRS} DOC "Capstone's static library")
        if(NOT WORDBENCH_CAPSTONE_ARCHIVE)
            message(STATUS "${without}: Capstone has no static library here (libcapstone.a)")
            return()
        endif()
        add_library(wordbench_capstone STATIC IMPORTED)
        set_target_properties(wordbench_capstone PROPERTIES
            IMPORTED_LOCATION ${WORDBENCH_CAPSTONE_ARCHIVE}
            INTERFACE_INCLUDE_DIRECTORIES "${capstone_INCLUDE_DIRS}")
        # The installed library's licence, as the distribution gives it.
        foreach(notice /usr/share/doc/libcapstone-dev/copyright /usr/share/doc/libcapstone4/copyright)
            if(EXISTS ${notice})
                wordbench_linked_in("Capstone, in wordbench-bench" ${notice})
                break()
            endif()
        endforeach()
        set(${result} wordbench_capstone PARENT_SCOPE)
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
    wordbench_linked_in("Capstone, in wordbench-bench.exe" ${notices})
    # x86-64 alone, in Intel syntax, with the C library's allocator.
    target_compile_definitions(wordbench_capstone PRIVATE
        CAPSTONE_HAS_X86 CAPSTONE_X86_ATT_DISABLE CAPSTONE_USE_SYS_DYN_MEM)
    target_include_directories(wordbench_capstone PRIVATE ${source_dir}/include)
    target_include_directories(wordbench_capstone SYSTEM INTERFACE ${source_dir}/include)
    # Third-party code: built with its own warnings, not ours.
    target_compile_options(wordbench_capstone PRIVATE -w)
    set(${result} wordbench_capstone PARENT_SCOPE)
endfunction()
