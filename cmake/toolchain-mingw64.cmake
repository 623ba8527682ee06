# Windows 64-bit (x86_64) cross-build with mingw-w64, posix thread model,
# statically linked.
set(TARVO_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
