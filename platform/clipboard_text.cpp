/*
 * Rewrites line ends within the caller's buffer; the write position never passes the read
 * position, and text without a CR stays untouched.
 */
#include "platform/clipboard_text.h"

#include <cstring>

size_t clipboard_text_to_engine(char* text, size_t length) {
  if (text == nullptr) return 0;
  const void* first = memchr(text, '\r', length);
  if (first == nullptr) return length;
  size_t written = static_cast<size_t>(static_cast<const char*>(first) - text);
  for (size_t read = written; read < length; ++read) {
    if (text[read] == '\r') {
      text[written++] = '\n';
      // Skips the LF of a pair, so CR LF gives one LF.
      if (read + 1 < length && text[read + 1] == '\n') ++read;
    } else {
      text[written++] = text[read];
    }
  }
  return written;
}
