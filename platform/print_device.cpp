/*
 * Does the arithmetic of printing without touching a printer: scales card areas to device units,
 * converts extents to points, picks black or white, and counts nested jobs.
 */
#include "platform/print_device.h"

namespace {

// The device coordinate, held to the 32-bit range where the cut would be undefined.
int32_t as_device(double value) {
  // Written negated so that NaN also lands here.
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

QBDeviceRect w32_print_map(const QBPrintPlacement& place, const QBPrintDevice& device, int32_t x, int32_t y,
                           int32_t width, int32_t height) {
  QBDeviceRect rect;
  if (place.paper_width == 0 || place.paper_height == 0) return rect;
  const double across = static_cast<double>(device.width) / place.paper_width;
  const double down = static_cast<double>(device.height) / place.paper_height;
  // With 5100 units over 612 points, a left edge at 72 points gives 600, less the unprintable
  // offset.
  rect.x = as_device(across * (place.scale * x + place.x + place.left) - device.offset_x);
  rect.y = as_device(down * (place.scale * y + place.y + place.top) - device.offset_y);
  rect.width = as_device(across * place.scale * width);
  rect.height = as_device(down * place.scale * height);
  return rect;
}

uint16_t w32_print_points(int32_t extent, int32_t dpi, uint16_t fallback) {
  if (dpi <= 0 || extent <= 0) return fallback;
  // 64 bits keep the product from overflowing: 5100 * 72 / 600 = 612.
  const int64_t points = int64_t{extent} * 72 / dpi;
  if (points < 1) return 1;
  return points > 32767 ? uint16_t{32767} : static_cast<uint16_t>(points);
}

bool w32_print_is_dark(uint16_t red, uint16_t green, uint16_t blue) {
  return uint32_t{red} + green + blue < 98303;
}

bool QBPrintJobDepth::close(bool force) {
  if (count_ == 0) return false;
  --count_;
  // At depth 2 a plain close leaves 1 and returns false; a forced one drops every level.
  if (count_ != 0 && !force) return false;
  count_ = 0;
  return true;
}
