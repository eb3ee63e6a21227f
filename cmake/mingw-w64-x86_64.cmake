# Cross-build for 64-bit Windows with MinGW-w64. The posix-threads variant of
# the compiler is the one whose C++ runtime has std::thread and friends.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WORDBENCH_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WORDBENCH_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WORDBENCH_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WORDBENCH_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${WORDBENCH_MINGW_TRIPLET}-objdump CACHE FILEPATH "objdump for the target")

set(CMAKE_FIND_ROOT_PATH /usr/${WORDBENCH_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable is one self-contained file: the C++ runtime, libgcc and
# winpthread are linked in, so nothing but the system's own DLLs is needed at
# run time. Release builds are stripped.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Test programs run under Wine, in a prefix of their own inside the build
# directory, so that a test run never touches the user's Wine setup.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh" "${CMAKE_BINARY_DIR}/wineprefix")
