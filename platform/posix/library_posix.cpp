#include <dlfcn.h>

#include "platform/library.h"

bool os_path_is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

QBLibrary* os_load_library(const char* path) {
  // A name without a slash would be looked for along the library search path.
  if (!os_path_is_absolute(path)) return nullptr;
  return static_cast<QBLibrary*>(dlopen(path, RTLD_NOW | RTLD_LOCAL));
}

QBLibraryFunction os_library_function(QBLibrary* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<QBLibraryFunction>(dlsym(library, name));
}

void os_free_library(QBLibrary* library) {
  if (library != nullptr) dlclose(library);
}
