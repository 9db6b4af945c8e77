# Shared part of the MinGW-w64 toolchain files; QB_TRIPLET is set by the includer.

# The static libraries cross-built by tools/build-win-deps; it keeps <triplet> pointing at
# the prefix of the current versions.
if(NOT QB_WIN_DEPS_PREFIX)
  if(DEFINED ENV{QB_WIN_DEPS_PREFIX})
    set(QB_WIN_DEPS_PREFIX "$ENV{QB_WIN_DEPS_PREFIX}")
  else()
    get_filename_component(QB_WIN_DEPS_PREFIX
      "${CMAKE_CURRENT_LIST_DIR}/../../.cache/win-deps/${QB_TRIPLET}" ABSOLUTE)
  endif()
endif()
# try_compile projects read this file again and need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QB_WIN_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${QB_TRIPLET} ${QB_WIN_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No MinGW run-time DLL next to the programs: everything is linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# windows.h must not define min and max macros over std::min and std::max.
set(CMAKE_C_FLAGS_INIT -DNOMINMAX)
set(CMAKE_CXX_FLAGS_INIT -DNOMINMAX)

# Only the 64-bit programs can run on this kind of machine (under Wine); tests of the
# 32-bit build are compiled and linked, not run.
if(QB_TRIPLET STREQUAL "x86_64-w64-mingw32")
  get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../wine-run" ABSOLUTE)
endif()
