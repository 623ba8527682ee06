# Windows 32-bit (i686) cross-build with mingw-w64, posix thread model,
# statically linked. The 32-bit build is the one that loads the usual
# 32-bit device libraries.
set(TARVO_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
