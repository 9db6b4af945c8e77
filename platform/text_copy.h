// The copies of texts that the platform implementations hand back or pass to the
// system: engine-allocated, NUL-terminated, freed with engine_delete by the caller.
#pragma once

#include <cstddef>

// The first `length` bytes of `text`; null when memory ran out.
char* platform_copy_text(const char* text, size_t length);
// The same with every "/" as "\": an engine path as Windows writes it.
char* platform_copy_backslashed(const char* path, size_t length);
// The same with every "\" as "/": a Windows path as the engine writes it.
char* platform_copy_slashed(const char* path, size_t length);
