// The process environment: read only, see platform/env.h.
#include <cstdlib>
#include <unistd.h>

#include "platform/env.h"

char** os_environment() { return environ; }

const char* os_getenv(const char* name) { return name != nullptr ? std::getenv(name) : nullptr; }

void os_setenv(const char*, const char*) {}

void os_unsetenv(const char*) {}
