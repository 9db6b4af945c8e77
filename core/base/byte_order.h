// Fixed-width integers in little- and big-endian byte order, read from and written to
// byte buffers the caller has bounded, and the header sizes of Windows bitmaps, which
// both the BMP reader and the clipboard's bitmaps walk.
#pragma once

#include <cstdint>

inline uint16_t read_le16(const uint8_t* p) {
  return static_cast<uint16_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8));
}
inline uint32_t read_le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint16_t read_be16(const uint8_t* p) {
  return static_cast<uint16_t>((uint32_t{p[0]} << 8) | uint32_t{p[1]});
}
inline uint32_t read_be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void write_le16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void write_le32(uint8_t* p, uint32_t v) {
  write_le16(p, v);
  write_le16(p + 2, v >> 16);
}
inline void write_be16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void write_be32(uint8_t* p, uint32_t v) {
  write_be16(p, v >> 16);
  write_be16(p + 2, v);
}

// A BMP file starts with its file header; the bitmap's own header follows, in the
// old core form or the info form (whose size is the first field of either).
constexpr uint32_t kBmpFileHeaderSize = 14;
constexpr uint32_t kBmpCoreHeaderSize = 12;
constexpr uint32_t kBmpInfoHeaderSize = 40;
// The info header's compressions the engine reads: none, and three channel masks
// after the header.
constexpr uint32_t kBmpCompressionNone = 0;
constexpr uint32_t kBmpCompressionBitFields = 3;
