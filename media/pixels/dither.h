// Dithering to the 6 x 6 x 6 colour cube: each channel is carried to one of six levels
// with its error passed along the row, and each of the 216 cube colours is mapped
// once to a colour of a table (the nearest by squared channel differences).
#pragma once

#include <cstdint>

#include "media/pixels/colortable.h"
#include "media/pixels/image_pixels.h"

inline constexpr uint32_t QB_CUBE_COLORS = 216;

// The cube colours resolved to indexes of one table.
class QBCubeMap {
 public:
  explicit QBCubeMap(const QBColorTable& table) : table_(table) {}
  // The table index for a cube cell (red level x 36 + green level x 6 + blue level).
  uint8_t index(uint32_t cell);

 private:
  const QBColorTable& table_;
  bool resolved_[QB_CUBE_COLORS] = {};
  uint8_t indexes_[QB_CUBE_COLORS] = {};
};

// One channel through the cube: x = value + error; the level (5x + 128) >> 8 in 0..5;
// with `dither` the error becomes x - level x 255 / 5.
inline uint32_t image_cube_level(int32_t value, int16_t& error, bool dither) {
  const int32_t x = static_cast<int16_t>(value + error);
  int32_t level = (5 * x + 128) >> 8;
  if (level < 0) level = 0;
  if (level > 5) level = 5;
  error = dither ? static_cast<int16_t>(x - level * 255 / 5) : int16_t{0};
  return static_cast<uint32_t>(level);
}

// The index of the nearest table colour to an 8-bit colour (the first of equals).
uint8_t image_nearest_color(const QBColorTable& table, uint32_t rgb);

// Maps 0x00RRGGBB words to indexes of `table` through the cube: even rows left to
// right and odd rows right to left while dithering, every row left to right without.
// `index` receives a 32-bit image of indexes.
bool image_dither_to_table(const QBImageBuffer& pixels, const QBColorTable& table, bool dither,
                           QBImageBufferPtr& index);
