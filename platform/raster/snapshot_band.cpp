/*
 * Turns two drag points, in any order, into a rectangle that fits the 16-bit fields of
 * QBRectangle.
 */
#include "platform/raster/snapshot_band.h"

#include <algorithm>

QBRectangle snapshot_band_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t left = std::clamp<int32_t>(std::min(x0, x1), INT16_MIN, INT16_MAX);
  const int32_t top = std::clamp<int32_t>(std::min(y0, y1), INT16_MIN, INT16_MAX);
  // Subtracts in 64 bits, because two 32-bit points can lie further apart than int32_t holds.
  const int64_t width = std::min<int64_t>(int64_t{std::max(x0, x1)} - left, UINT16_MAX);
  const int64_t height = std::min<int64_t>(int64_t{std::max(y0, y1)} - top, UINT16_MAX);
  QBRectangle band{static_cast<int16_t>(left), static_cast<int16_t>(top), 0, 0};
  if (width < 4 && height < 4) return band;
  band.width = static_cast<uint16_t>(width);
  band.height = static_cast<uint16_t>(height);
  return band;
}
