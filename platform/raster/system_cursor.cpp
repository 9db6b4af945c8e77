/*
 * Maps cursor ids to stock shapes and builds two-colour cursor planes from surface pixels. The
 * planes start out transparent; each opaque image pixel then clears its AND bit, and sets its XOR
 * bit if it is to be white. QBCursorPlanes owns both buffers and frees them when it is destroyed.
 */
#include "platform/raster/system_cursor.h"

#include <algorithm>
#include <cstring>

QBStockCursor system_stock_cursor(uint16_t id) {
  switch (id) {
    case 1: case 2: case 3: case 4: case 8: case 10: case 11: case 12: return QBStockCursor::arrow;
    case 5: case 6: case 14: return QBStockCursor::wait;
    case 7: case 13: return QBStockCursor::cross;
    case 9: return QBStockCursor::ibeam;
    case 15: return QBStockCursor::no;
    default: return id >= 16 && id <= 25 ? QBStockCursor::wait : QBStockCursor::none;
  }
}

QBCursorPlanes::~QBCursorPlanes() {
  engine_delete(and_plane);
  engine_delete(xor_plane);
}

bool cursor_planes(const QBSurface& image, const QBSurface* mask, int16_t hot_x, int16_t hot_y, bool invert,
                   QBCursorPlanes& planes) {
  // Frees the planes of an earlier call so that one object can be refilled; the nulls keep an
  // early return from leaving dangling pointers to the destructor.
  engine_delete(planes.and_plane);
  engine_delete(planes.xor_plane);
  planes.and_plane = planes.xor_plane = nullptr;
  if (image.width > QB_CURSOR_MAX_SIDE || image.height > QB_CURSOR_MAX_SIDE || image.pixels == nullptr) return false;
  // Rounds up to whole 32-bit words: 33 pixels become 64, and 0 become 32.
  const auto width = static_cast<uint16_t>(std::max<uint32_t>((image.width + 31u) / 32u * 32u, 32u));
  const auto height = std::max<uint16_t>(image.height, 32);
  const size_t row_bytes = width / 8u;
  const size_t size = row_bytes * height;
  planes.and_plane = engine_alloc_array<uint8_t>(size);
  planes.xor_plane = engine_alloc_array<uint8_t>(size);
  if (planes.and_plane == nullptr || planes.xor_plane == nullptr) {
    engine_delete(planes.and_plane);
    engine_delete(planes.xor_plane);
    planes.and_plane = planes.xor_plane = nullptr;
    return false;
  }
  // Everything outside the image shows the screen.
  memset(planes.and_plane, 0xFF, size);
  memset(planes.xor_plane, 0, size);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint32_t* row = image.row(y);
    const uint32_t* mask_row = mask != nullptr && mask->pixels != nullptr && y < mask->height ? mask->row(y) : nullptr;
    for (int32_t x = 0; x < image.width; ++x) {
      // With a mask, pixels beyond its edges stay transparent, as does the whole image if the
      // mask's pixels are not made yet.
      const bool opaque = mask == nullptr || (mask_row != nullptr && x < mask->width && mask_row[x] != 0);
      if (!opaque) continue;
      const bool dark = image.depth == 1 ? row[x] != 0 : surface_colour_to_bit(row[x]) != 0;
      const size_t at = static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x) / 8;
      // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1.
      const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
      planes.and_plane[at] = static_cast<uint8_t>(planes.and_plane[at] & ~bit);
      // Equal means white: a light pixel without invert, or a dark one with it.
      if (dark == invert) planes.xor_plane[at] = static_cast<uint8_t>(planes.xor_plane[at] | bit);
    }
  }
  planes.width = width;
  planes.height = height;
  planes.row_bytes = row_bytes;
  // Counts from 0 and stays inside the image: 20 on a width of 16 gives 15.
  planes.hot_x = static_cast<uint16_t>(std::clamp<int32_t>(hot_x - 1, 0, std::max<int32_t>(image.width - 1, 0)));
  planes.hot_y = static_cast<uint16_t>(std::clamp<int32_t>(hot_y - 1, 0, std::max<int32_t>(image.height - 1, 0)));
  return true;
}
