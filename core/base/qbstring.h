// QBString: a text reference (pointer and length) that owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/memory.h"

struct QBString {
  const char* sptr = nullptr;  // borrowed; may be null when length is 0
  uint32_t length = 0;

  constexpr QBString() = default;
  constexpr QBString(const char* text, uint32_t len) : sptr(text), length(text ? len : 0) {}

  // A NUL-terminated text; lengths past the 32-bit limit are cut.
  static QBString fromCString(const char* text) {
    if (text == nullptr) return QBString();
    size_t n = strlen(text);
    return QBString(text, n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n));
  }

  void assign(const QBString& other) {
    sptr = other.sptr;
    length = other.length;
  }
  bool empty() const { return length == 0; }
};

// A text reference to a string literal, its length counted by the compiler:
// "closeBackground"_qb.
constexpr QBString operator""_qb(const char* text, size_t length) {
  return QBString(text, static_cast<uint32_t>(length));
}

// 0 when the first n bytes are equal after case folding, else the difference of the
// first unequal folded pair. NUL bytes are compared like any other.
int util_compare_nocase(const char* a, const char* b, uint32_t n);

// Looks for `c` in [cursor, cursor + length). Found: cursor points at it and length
// counts the bytes from there to the end of the range. Absent: both unchanged.
bool util_find_char(const char*& cursor, uint32_t& length, char c);

// Equal length and equal bytes after case folding.
bool util_equal_nocase(const QBString& a, const QBString& b);

// A copy of a NUL-terminated text in an engine block; null for a null text or when
// memory ran out.
char* util_clone_cstring(const char* text);
// Gives copy a text of its own equal to source's; a null source leaves copy null.
// False when memory ran out.
bool util_clone_owned(QBOwnedText& copy, const QBOwnedText& source);

// A NUL-terminated copy of a text (which may hold NUL bytes) in an engine block; null
// when memory ran out.
char* util_clone_text(const QBString& text);

// Copies n bytes; the ranges may overlap, and with n 0 either pointer may be null.
inline void util_copy_bytes(char* to, const char* from, uint64_t n) {
  if (n != 0) memmove(to, from, static_cast<size_t>(n));
}
