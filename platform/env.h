// The process environment as the engine sees it.
#pragma once

// The process environment as the program received it: "NAME=value" entries ending
// with a null entry.
char** os_environment();

// The value of an environment variable, or null. Borrowed from the environment: a
// later os_setenv of the same name may replace it.
const char* os_getenv(const char* name);

// A script global "$NAME" was stored or deleted: the process environment follows, so
// that the child processes started afterwards see it.
void os_setenv(const char* name, const char* value);
void os_unsetenv(const char* name);
