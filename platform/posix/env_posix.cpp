// The process environment, see platform/env.h.
#include <cstdlib>
#include <unistd.h>

#include "platform/env.h"

char** os_environment() { return environ; }

const char* os_getenv(const char* name) { return name != nullptr ? std::getenv(name) : nullptr; }

// A name the system refuses (empty, or holding "=") leaves the environment as it was.
void os_setenv(const char* name, const char* value) {
  if (name != nullptr && value != nullptr) setenv(name, value, 1);
}

void os_unsetenv(const char* name) {
  if (name != nullptr) unsetenv(name);
}
