# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Packages: g++-mingw-w64-x86-64-posix, libz-mingw-w64-dev. Programs built
# here run on Linux through wine (tools/windows/wine-run).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CASSORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CASSORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CASSORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CASSORA_MINGW_TRIPLE}-windres)

# Headers, libraries and packages come from the target's tree only, programs
# from the host. Packages built for Windows elsewhere (GoogleTest: Debian's is
# for Linux) are named by their <Package>_DIR, as tools/windows/build-and-test does.
set(CASSORA_MINGW_SYSROOT /usr/${CASSORA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${CASSORA_MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib: the static libz.a, never the import library of a zlib DLL.
set(ZLIB_ROOT ${CASSORA_MINGW_SYSROOT})
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs run through wine: CTest, and GoogleTest's discovery, which
# happens when the tests run rather than at build time, so a build needs no wine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/windows/wine-run ABSOLUTE)
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
