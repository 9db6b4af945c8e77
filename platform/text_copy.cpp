/*
 * Duplicates byte ranges into fresh NUL-terminated blocks; the two slash variants take such a copy
 * and then replace one separator in place, so the source text stays untouched.
 */
#include "platform/text_copy.h"

#include <cstdint>
#include <cstring>

#include "core/base/memory.h"

namespace {

char* copy_swapping(const char* text, size_t length, char from, char to) {
  char* copy = platform_copy_text(text, length);
  if (copy == nullptr) return nullptr;
  for (size_t i = 0; i < length; ++i) {
    if (copy[i] == from) copy[i] = to;
  }
  return copy;
}

}  // namespace

char* platform_copy_text(const char* text, size_t length) {
  // A length of SIZE_MAX would wrap length + 1 to 0, and the copy would overrun the block.
  if (length == SIZE_MAX) return nullptr;
  char* copy = static_cast<char*>(engine_malloc(length + 1));
  if (copy == nullptr) return nullptr;
  if (length != 0) memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* platform_copy_backslashed(const char* path, size_t length) { return copy_swapping(path, length, '/', '\\'); }

char* platform_copy_slashed(const char* path, size_t length) { return copy_swapping(path, length, '\\', '/'); }
