/*
 * Builds delimited lists one entry at a time: both public functions hand their separator to one
 * helper, which grows the buffer and then updates the caller's pointer and length.
 */
#include "core/textutil.h"

#include <cstring>

#include "core/memory.h"

namespace {

bool add_with_separator(char*& list, uint32_t& length, const QBString& text, bool first, char sep) {
  // The 2 spare bytes are for the separator and the NUL; the 64-bit sum cannot wrap.
  uint64_t grown = static_cast<uint64_t>(length) + text.length + 2;
  if (grown > QB_MAX_ALLOCATION) return false;
  char* buffer = static_cast<char*>(engine_realloc(list, static_cast<size_t>(grown)));
  if (buffer == nullptr) return false;
  uint32_t at = length;
  if (!first) buffer[at++] = sep;
  if (text.length != 0) memcpy(buffer + at, text.sptr, text.length);
  at += text.length;
  buffer[at] = '\0';
  list = buffer;
  length = at;
  return true;
}

}  // namespace

bool util_add_line(char*& list, uint32_t& length, const QBString& text, bool first) {
  return add_with_separator(list, length, text, first, '\n');
}

bool util_add_item(char*& list, uint32_t& length, const QBString& text, bool first) {
  return add_with_separator(list, length, text, first, ',');
}
