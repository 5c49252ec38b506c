# Cross-building the Windows programs on Debian with MinGW-w64 (x86-64, POSIX threads, so the
# standard library's threads work). Use with -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake;
# scripts/build-windows.sh does. Tests run under Wine (see KzmvTesting.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KZMV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KZMV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KZMV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KZMV_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${KZMV_MINGW_TRIPLE}-objdump)

# Libraries and headers come from the MinGW tree only; programs (the compiler's helpers, Wine)
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KZMV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their C and C++ runtimes and the thread library inside, so they need no
# DLL beyond those Windows ships.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The programs import functions that came with Windows Vista (GetTickCount64 in the C++ runtime,
# WSAPoll in the bridge): their header says so (6.0), and older systems refuse to start them
# with a clear message instead of failing on a missing import.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT
  " -Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,6,--minor-subsystem-version,0")

# Tests run under Wine: CTest puts this before every test program it runs.
find_program(KZMV_WINE wine)
if(KZMV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KZMV_WINE})
endif()
