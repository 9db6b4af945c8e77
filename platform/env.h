// The process environment as the engine sees it.
#pragma once

// The process environment as the program received it: "NAME=value" entries ending
// with a null entry.
char** os_environment();

// The value of an environment variable, or null. Borrowed from the environment,
// which the engine never changes, so it stays valid.
const char* os_getenv(const char* name);

// A script global "$NAME" was stored or deleted. Such globals live only in the engine:
// the process environment, and so the environment of child processes, stays as the
// engine found it.
void os_setenv(const char* name, const char* value);
void os_unsetenv(const char* name);
