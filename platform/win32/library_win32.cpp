// External libraries on Windows: DLLs loaded by their full path only.
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/base/memory.h"
#include "platform/library.h"
#include "platform/text_copy.h"

namespace {

bool is_slash(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool os_path_is_absolute(const char* path) {
  if (path == nullptr) return false;
  const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  if (letter && path[1] == ':' && is_slash(path[2])) return true;
  return is_slash(path[0]) && is_slash(path[1]) && path[2] != '\0' && !is_slash(path[2]);
}

QBLibrary* os_load_library(const char* path) {
  // A relative path or a bare name would be looked for along the DLL search order.
  if (!os_path_is_absolute(path)) return nullptr;
  const size_t length = strlen(path);
  char* native = platform_copy_backslashed(path, length);
  if (native == nullptr) return nullptr;
  // No box about a missing or broken file: the caller skips it.
  DWORD old_mode = 0;
  const BOOL mode_set = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
  // The DLLs it needs in turn are looked for beside it first.
  HMODULE module = LoadLibraryExA(native, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (mode_set) SetThreadErrorMode(old_mode, nullptr);
  engine_delete(native);
  return reinterpret_cast<QBLibrary*>(module);
}

QBLibraryFunction os_library_function(QBLibrary* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<QBLibraryFunction>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

void os_free_library(QBLibrary* library) {
  if (library != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(library));
}
