// The process environment, see platform/env.h.
#include <cstdlib>

#include "platform/env.h"

char** os_environment() { return _environ; }

const char* os_getenv(const char* name) { return name != nullptr ? std::getenv(name) : nullptr; }

// An empty value removes the variable on Windows; a name the system refuses leaves
// the environment as it was.
void os_setenv(const char* name, const char* value) {
  if (name != nullptr && value != nullptr) _putenv_s(name, value);
}

void os_unsetenv(const char* name) {
  if (name != nullptr) _putenv_s(name, "");
}
