/*
 * Reduces 32-bit pixels to the colours of a table by way of the colour cube. image_dither_to_table
 * turns each pixel into a cube cell, and QBCubeMap answers the table index of that cell, searching
 * the table only the first time the cell is asked for. The map refers to the table and remembers
 * its answers, so the table must not change while the map is in use.
 */
#include "media/pixels/dither.h"

uint8_t image_nearest_color(const QBColorTable& table, uint32_t rgb) {
  const int32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
  uint32_t best = 0;
  int64_t best_distance = INT64_MAX;
  for (uint32_t i = 0; i < table.count; ++i) {
    const QBColor& c = table.colors[i];
    const int32_t dr = (c.red >> 8) - red, dg = (c.green >> 8) - green, db = (c.blue >> 8) - blue;
    const int64_t distance = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
    // Strictly less keeps the first of equal distances; an empty table answers 0.
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

uint8_t QBCubeMap::index(uint32_t cell) {
  if (!resolved_[cell]) {
    // Cell 50 is levels 1, 2 and 2 (36 + 12 + 2), which is the colour 51, 102, 102. The cell must
    // be below 216.
    const uint32_t red = cell / 36 * 255 / 5, green = cell / 6 % 6 * 255 / 5, blue = cell % 6 * 255 / 5;
    indexes_[cell] = image_nearest_color(table_, image_rgb(red, green, blue));
    resolved_[cell] = true;
  }
  return indexes_[cell];
}

bool image_dither_to_table(const QBImageBuffer& pixels, const QBColorTable& table, bool dither,
                           QBImageBufferPtr& index) {
  index = image_make_buffer(32, pixels.width, pixels.height, 0);
  if (index == nullptr && pixels.width != 0 && pixels.height != 0) return false;
  QBCubeMap cube(table);
  for (uint32_t y = 0; y < pixels.height; ++y) {
    const uint32_t* in = image_row32(pixels, y);
    uint32_t* out = image_row32(*index, y);
    // No error passes from one row to the next. While dithering, two neighbours with a channel of
    // 128 take level 3 (error 128 - 153 = -25) and then level 2 (from 103).
    int16_t errors[3] = {0, 0, 0};
    const bool backwards = dither && (y & 1) != 0;
    for (uint32_t i = 0; i < pixels.width; ++i) {
      const uint32_t x = backwards ? pixels.width - 1 - i : i;
      const uint32_t rgb = in[x];
      const uint32_t r = image_cube_level(static_cast<int32_t>((rgb >> 16) & 0xFF), errors[0], dither);
      const uint32_t g = image_cube_level(static_cast<int32_t>((rgb >> 8) & 0xFF), errors[1], dither);
      const uint32_t b = image_cube_level(static_cast<int32_t>(rgb & 0xFF), errors[2], dither);
      out[x] = cube.index(r * 36 + g * 6 + b);
    }
  }
  return true;
}
