#include "platform/clipboard_dib.h"

#include <cstring>

#include "core/base/memory.h"

namespace {

constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kBitFields = 3;

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// Where the rows of the bitmap start, counted from its header; the header, the channel
// masks of a bit-field bitmap and the colour table come first.
uint64_t rows_offset(const uint8_t* dib, uint64_t size) {
  const uint32_t header = le32(dib);
  if (header == kCoreHeader) {
    const uint32_t bits = size >= kCoreHeader ? le16(dib + 10) : 0;
    return uint64_t{header} + (bits <= 8 ? (uint64_t{1} << bits) * 3 : 0);
  }
  if (size < kInfoHeader || header < kInfoHeader) return header;
  const uint32_t bits = le16(dib + 14);
  const uint32_t compression = le32(dib + 16);
  const uint32_t used = le32(dib + 32);
  const uint64_t colours = used != 0 ? used : bits <= 8 ? (uint64_t{1} << bits) : 0;
  const uint64_t masks = header == kInfoHeader && compression == kBitFields ? 12 : 0;
  return header + masks + colours * 4;
}

}  // namespace

char* clipboard_dib_to_file(const uint8_t* dib, uint64_t size, uint32_t& length) {
  length = 0;
  if (dib == nullptr || size < 4 || size > UINT32_MAX - kFileHeader) return nullptr;
  const uint64_t offset = kFileHeader + rows_offset(dib, size);
  const uint64_t total = kFileHeader + size;
  auto* file = engine_alloc_array<uint8_t>(total);
  if (file == nullptr) return nullptr;
  file[0] = 'B';
  file[1] = 'M';
  put32(file + 2, static_cast<uint32_t>(total));
  // The engine reads the reserved words as the hot spot: its usual 1, 1.
  put16(file + 6, 1);
  put16(file + 8, 1);
  put32(file + 10, offset > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(offset));
  memcpy(file + kFileHeader, dib, static_cast<size_t>(size));
  length = static_cast<uint32_t>(total);
  return reinterpret_cast<char*>(file);
}

uint8_t* clipboard_dib_of_pixels(const uint8_t* rows, uint32_t bytes_per_line, uint16_t width, uint16_t height,
                                 uint64_t& size) {
  size = 0;
  if (rows == nullptr || width == 0 || height == 0 || bytes_per_line < uint64_t{width} * 4) return nullptr;
  const uint64_t row_bytes = uint64_t{width} * 4;
  const uint64_t total = kInfoHeader + row_bytes * height;
  auto* dib = engine_alloc_array<uint8_t>(total);
  if (dib == nullptr) return nullptr;
  memset(dib, 0, kInfoHeader);
  put32(dib, kInfoHeader);
  put32(dib + 4, width);
  put32(dib + 8, height);
  put16(dib + 12, 1);
  put16(dib + 14, 32);
  put32(dib + 20, static_cast<uint32_t>(row_bytes * height));
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* to = dib + kInfoHeader + (uint64_t{height} - 1 - y) * row_bytes;
    const uint8_t* from = rows + uint64_t{y} * bytes_per_line;
    // Words 0x00RRGGBB are the system's blue, green, red, unused bytes.
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t word;
      memcpy(&word, from + uint64_t{x} * 4, 4);
      put32(to + uint64_t{x} * 4, word & 0xFFFFFF);
    }
  }
  size = total;
  return dib;
}
