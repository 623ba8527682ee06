# Shared part of the mingw-w64 toolchain files; TARVO_MINGW_TRIPLET names the
# target (i686-w64-mingw32 or x86_64-w64-mingw32).
#
# The -posix compilers are required: with the win32 thread model GCC 12 has no
# std::thread, std::mutex or std::condition_variable. Everything is linked
# statically, so programs and DLLs import only the system's own DLLs
# (KERNEL32, msvcrt, ADVAPI32, ODBC32, WS2_32) and nothing has to be shipped
# beside them.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)
if(TARVO_MINGW_TRIPLET MATCHES "^i686")
  set(CMAKE_SYSTEM_PROCESSOR x86)
else()
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
endif()

set(CMAKE_C_COMPILER ${TARVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVO_MINGW_TRIPLET}-windres)

# Only the target's own sysroot: never pick up a Linux library or header.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
  # SSE2 arithmetic instead of the x87 unit: doubles then round to 64 bits at
  # every step, as on x86_64 and Linux, so money and date-time values (and
  # their comparisons) come out the same on every build. Every processor that
  # runs a supported Windows has SSE2.
  set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
  set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
  # The DLLs built here stand in for device libraries, whose __stdcall exports
  # carry plain names ("ConsultarSAT", not "ConsultarSAT@4"). 64-bit names are
  # never decorated.
  string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,--kill-at")
  string(APPEND CMAKE_MODULE_LINKER_FLAGS_INIT " -Wl,--kill-at")
endif()

# Test programs run under Wine (ctest and test discovery go through it), by
# way of a script that starts a program once more when Wine itself refused
# to start it.
find_program(TARVO_WINE wine)
if(TARVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine.sh)
endif()
