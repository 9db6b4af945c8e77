// A function of a library that a backend loads itself (dlopen) when it is first
// needed, so that a process that never uses the library starts without it.
#pragma once

#include <dlfcn.h>

// Takes the function of that name into slot; false when the library lacks it.
template <typename Function>
bool qb_take_function(void* library, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(dlsym(library, name));
  return slot != nullptr;
}
