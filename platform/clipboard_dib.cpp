/*
 * Converts between clipboard bitmaps and the engine's forms: one way puts a file header before an
 * unchanged bitmap, the other builds a bitmap header and reverses the order of the pixel rows.
 * Sizes are worked out in 64 bits, and both results are new blocks that the caller must free.
 */
#include "platform/clipboard_dib.h"

#include <cstring>

#include "core/base/byte_order.h"
#include "core/base/memory.h"

namespace {

// Where the rows of the bitmap start, counted from its header; the header, the channel
// masks of a bit-field bitmap and the colour table come first.
uint64_t rows_offset(const uint8_t* dib, uint64_t size) {
  const uint32_t header = read_le32(dib);
  if (header == kBmpCoreHeaderSize) {
    const uint32_t bits = size >= kBmpCoreHeaderSize ? read_le16(dib + 10) : 0;
    // Colour tables after this header hold three bytes per entry: 8 bits give 12 + 256 * 3 = 780.
    return uint64_t{header} + (bits <= 8 ? (uint64_t{1} << bits) * 3 : 0);
  }
  if (size < kBmpInfoHeaderSize || header < kBmpInfoHeaderSize) return header;
  const uint32_t bits = read_le16(dib + 14);
  const uint32_t compression = read_le32(dib + 16);
  const uint32_t used = read_le32(dib + 32);
  // A count of 0 stands for a full table: 8 bits give 256 entries of 4 bytes, so the rows start at
  // 40 + 1024 = 1064. Deeper pixels have no table unless the header counts one.
  const uint64_t colours = used != 0 ? used : bits <= 8 ? (uint64_t{1} << bits) : 0;
  // Only the 40-byte header is followed by its three masks; longer headers hold them inside.
  const uint64_t masks = header == kBmpInfoHeaderSize && compression == kBmpCompressionBitFields ? 12 : 0;
  return header + masks + colours * 4;
}

}  // namespace

char* clipboard_dib_to_file(const uint8_t* dib, uint64_t size, uint32_t& length) {
  length = 0;
  // Four bytes are needed to read the header's own length, and the total must fit the file's
  // 32-bit size field.
  if (dib == nullptr || size < 4 || size > UINT32_MAX - kBmpFileHeaderSize) return nullptr;
  const uint64_t offset = kBmpFileHeaderSize + rows_offset(dib, size);
  const uint64_t total = kBmpFileHeaderSize + size;
  auto* file = engine_alloc_array<uint8_t>(total);
  if (file == nullptr) return nullptr;
  file[0] = 'B';
  file[1] = 'M';
  write_le32(file + 2, static_cast<uint32_t>(total));
  // The engine reads the reserved words as the hot spot: its usual 1, 1.
  write_le16(file + 6, 1);
  write_le16(file + 8, 1);
  write_le32(file + 10, offset > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(offset));
  memcpy(file + kBmpFileHeaderSize, dib, static_cast<size_t>(size));
  length = static_cast<uint32_t>(total);
  return reinterpret_cast<char*>(file);
}

uint8_t* clipboard_dib_of_pixels(const uint8_t* rows, uint32_t bytes_per_line, uint16_t width, uint16_t height,
                                 uint64_t& size) {
  size = 0;
  if (rows == nullptr || width == 0 || height == 0 || bytes_per_line < uint64_t{width} * 4) return nullptr;
  // Four-byte pixels end each row on a 32-bit boundary, so no padding is needed.
  const uint64_t row_bytes = uint64_t{width} * 4;
  const uint64_t total = kBmpInfoHeaderSize + row_bytes * height;
  auto* dib = engine_alloc_array<uint8_t>(total);
  if (dib == nullptr) return nullptr;
  memset(dib, 0, kBmpInfoHeaderSize);
  write_le32(dib, kBmpInfoHeaderSize);
  write_le32(dib + 4, width);
  write_le32(dib + 8, height);
  write_le16(dib + 12, 1);
  write_le16(dib + 14, 32);
  write_le32(dib + 20, static_cast<uint32_t>(row_bytes * height));
  for (uint32_t y = 0; y < height; ++y) {
    // The top row goes last: with height 3, row 0 lands in slot 2 and row 2 in slot 0.
    uint8_t* to = dib + kBmpInfoHeaderSize + (uint64_t{height} - 1 - y) * row_bytes;
    const uint8_t* from = rows + uint64_t{y} * bytes_per_line;
    // Words 0x00RRGGBB are the system's blue, green, red, unused bytes.
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t word;
      memcpy(&word, from + uint64_t{x} * 4, 4);
      write_le32(to + uint64_t{x} * 4, word & 0xFFFFFF);
    }
  }
  size = total;
  return dib;
}
