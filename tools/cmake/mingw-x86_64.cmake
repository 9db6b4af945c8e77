# Cross build for 64-bit Windows with MinGW-w64 (posix thread model: std::thread and
# std::mutex need it). Libraries come from /usr/x86_64-w64-mingw32 and from the prefix that
# tools/build-win-deps fills; pass it as QB_WIN_DEPS_PREFIX (or in the environment).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QB_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QB_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QB_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QB_TRIPLET}-windres)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
