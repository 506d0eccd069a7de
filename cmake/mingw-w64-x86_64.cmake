# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, so std::thread and friends work).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER   x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  x86_64-w64-mingw32-windres)

# VORNEL_WINDOWS_DEPS: the prefix holding the static codec, image and test libraries built by scripts/windows-deps.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VORNEL_WINDOWS_DEPS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORNEL_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Only static archives: the binaries must load on a Windows machine without MinGW's DLLs.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

find_program(VORNEL_WINE wine)
if(VORNEL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${VORNEL_WINE}")
endif()
