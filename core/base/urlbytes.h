// The URL encoding of single bytes, shared by the URL-encoding of values and by the
// detailed folder listing: letters, digits and "*-._" stay, a space becomes "+", a
// line feed "%0D%0A", every other byte "%XX".
#pragma once

#include <cstdint>
#include <cstring>

inline bool qb_url_plain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_';
}

// Bytes of the encoded form of one byte.
inline uint32_t qb_url_width(unsigned char c) {
  if (qb_url_plain(c) || c == ' ') return 1;
  return c == '\n' ? 6 : 3;
}

// Writes the encoded form of c (qb_url_width(c) bytes) at out; returns its width.
inline uint32_t qb_url_put(unsigned char c, char* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (qb_url_plain(c)) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c == ' ') {
    out[0] = '+';
    return 1;
  }
  if (c == '\n') {
    memcpy(out, "%0D%0A", 6);
    return 6;
  }
  out[0] = '%';
  out[1] = kHex[c >> 4];
  out[2] = kHex[c & 0xF];
  return 3;
}
