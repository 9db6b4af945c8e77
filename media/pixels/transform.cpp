/*
 * Flips, scales and turns pixel buffers, each time into a new buffer. A rotation first makes the
 * quarter turn close to the angle by moving whole pixels, then turns by the remaining -44 to 45
 * degrees with three shears: rows, columns, rows. A shear moves each line by a fraction of a
 * pixel, splitting pixels between two neighbouring positions. Masks and alpha planes take the same
 * route as grey pixels, so they stay in step with a colour image of the same size and angle. A
 * null result means that a buffer, perhaps an intermediate one, was refused or could not be
 * allocated.
 */
#include "media/pixels/transform.h"

#include <cmath>

namespace {

constexpr double kRadians = 0.017453292519943295;

// Splits each channel of a pixel into the part that moves on (channel x fraction) and
// the rest.
uint32_t left_over(uint32_t pixel, double fraction) {
  // With a fraction from 0 up to 1 the part is never larger than its channel, so subtracting it
  // from the pixel borrows nothing from the next channel: 0xFF at 0.5 passes on 0x7F and keeps
  // 0x80.
  const auto part = [&](uint32_t shift) {
    return static_cast<uint32_t>(((pixel >> shift) & 0xFF) * fraction) << shift;
  };
  return part(16) | part(8) | part(0);
}

// One row or column of `count` pixels read through `get` shifted by `offset` into an
// output of `size` positions written through `put`.
template <class Get, class Put>
void shear_line(uint32_t count, double offset, uint32_t size, uint32_t background, Get get, Put put) {
  // Rounding down keeps the fraction from 0 up to 1 for negative offsets too: -0.25 becomes whole
  // -1 and fraction 0.75.
  const double whole_part = std::floor(offset);
  const auto whole = static_cast<int64_t>(whole_part);
  const double fraction = offset - whole_part;
  for (int64_t i = 0; i < whole && i < size; ++i) put(static_cast<uint32_t>(i), background);
  // Starts as if a background pixel stood before the line, so that the edge of the first pixel
  // mixes with the background.
  uint32_t previous = left_over(background, fraction);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t pixel = get(i);
    const uint32_t over = left_over(pixel, fraction);
    const int64_t at = whole + i;
    // At offset 2.25 a channel of 200 leaves 150 at i + 2 and passes 50 on to i + 3. A pixel
    // outside the output is dropped, but its left-over is still carried to the next position.
    if (at >= 0 && at < size) put(static_cast<uint32_t>(at), (pixel - over) + previous);
    previous = over;
  }
  // The position after the last pixel: its left-over over the rest of the background
  // (over a black background that is the left-over alone).
  const int64_t after = whole + count;
  if (after >= 0 && after < size) put(static_cast<uint32_t>(after), previous + (background - left_over(background, fraction)));
  for (int64_t i = after + 1; i < size; ++i) {
    if (i >= 0) put(static_cast<uint32_t>(i), background);
  }
}

QBImageBufferPtr shear_rotate(const QBImageBuffer& image, double angle, uint32_t background) {
  const double theta = angle * kRadians;
  const double t = std::tan(theta / 2), s = std::sin(theta), c = std::cos(theta);
  const uint32_t w = image.width, h = image.height;
  const auto w1 = static_cast<uint32_t>(w + std::trunc(std::fabs(t) * h));
  QBImageBufferPtr first = image_make_buffer(32, w1, h, 0);
  if (first == nullptr) return nullptr;
  for (uint32_t i = 0; i < h; ++i) {
    // Either sign of t gives a shift above zero: over 100 rows it grows from 0.13 to 26.7 at 30
    // degrees and falls from 26.7 to 0.13 at -30 degrees.
    const double shift = t * ((t >= 0 ? static_cast<double>(i) : static_cast<double>(i) - h) + 0.5);
    const uint32_t* in = image_row32(image, i);
    uint32_t* out = image_row32(*first, i);
    shear_line(w, shift, w1, background, [&](uint32_t x) { return in[x]; }, [&](uint32_t x, uint32_t v) { out[x] = v; });
  }
  // The height of the turned picture, with one more for the part cut off: 100 x 100 at 30 degrees
  // gives trunc(86.6 + 50) + 1 = 137.
  const auto h2 = static_cast<uint32_t>(std::trunc(c * h + std::fabs(s) * w)) + 1;
  QBImageBufferPtr second = image_make_buffer(32, w1, h2, 0);
  if (second == nullptr) return nullptr;
  // The offset of the first column. In that example it is 49.5 and falls by 0.5 a column, reaching
  // 0 at column 99 and going negative in the columns the first shear added. At -30 degrees it
  // starts at 0.5 x (100 - 126) = -13 and rises.
  double v = s > 0 ? s * (w - 1.0) : -s * (static_cast<double>(w) - w1);
  for (uint32_t j = 0; j < w1; ++j, v -= s) {
    shear_line(
        h, v, h2, background, [&](uint32_t y) { return image_row32(*first, y)[j]; },
        [&](uint32_t y, uint32_t value) { image_row32(*second, y)[j] = value; });
  }
  const auto w3 = static_cast<uint32_t>(std::trunc(std::fabs(s) * h + c * w)) + 1;
  QBImageBufferPtr third = image_make_buffer(32, w3, h2, 0);
  if (third == nullptr) return nullptr;
  // The offset of the first row, about -13.3 at 30 degrees and growing by 0.27 a row; at -30
  // degrees it starts near 23.2 and falls. Whatever lands outside the final width is dropped by
  // shear_line.
  double f = s >= 0 ? -s * t * (w - 1.0) : t * (1.0 - h2 - s * (w - 1.0));
  for (uint32_t i = 0; i < h2; ++i, f += t) {
    const uint32_t* in = image_row32(*second, i);
    uint32_t* out = image_row32(*third, i);
    shear_line(w1, f, w3, background, [&](uint32_t x) { return in[x]; }, [&](uint32_t x, uint32_t value) { out[x] = value; });
  }
  return third;
}

}  // namespace

// Rows are read as 32-bit words, so the image must be 32 bits deep.
QBImageBufferPtr image_flip_buffer(const QBImageBuffer& image, bool horizontal) {
  QBImageBufferPtr out = image_make_buffer(32, image.width, image.height, 0);
  if (out == nullptr) return nullptr;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint32_t* in = image_row32(image, horizontal ? y : image.height - 1 - y);
    uint32_t* row = image_row32(*out, y);
    for (uint32_t x = 0; x < image.width; ++x) row[x] = in[horizontal ? image.width - 1 - x : x];
  }
  return out;
}

QBImageBufferPtr image_rotate_buffer(const QBImageBuffer& image, int32_t angle, uint32_t background) {
  // The remainder keeps its sign, so -90 has to be lifted to 270. Of the angles that follow, 300
  // takes the 270 degree turn and leaves 30 to the shears, while 350 takes none and leaves -10.
  angle %= 360;
  if (angle < 0) angle += 360;
  const uint32_t w = image.width, h = image.height;
  QBImageBufferPtr turned;
  if (angle > 45 && angle <= 135) {
    turned = image_make_buffer(32, h, w, 0);
    if (turned == nullptr) return nullptr;
    // A counter-clockwise quarter turn: the top right pixel lands at the top left, and width and
    // height change places.
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) image_row32(*turned, w - 1 - x)[y] = image_row32(image, y)[x];
    angle -= 90;
  } else if (angle > 135 && angle <= 225) {
    turned = image_make_buffer(32, w, h, 0);
    if (turned == nullptr) return nullptr;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) image_row32(*turned, h - 1 - y)[w - 1 - x] = image_row32(image, y)[x];
    angle -= 180;
  } else if (angle > 225 && angle <= 315) {
    turned = image_make_buffer(32, h, w, 0);
    if (turned == nullptr) return nullptr;
    // The other quarter turn, clockwise: the top left pixel lands at the top right.
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) image_row32(*turned, x)[h - 1 - y] = image_row32(image, y)[x];
    angle -= 270;
  } else {
    if (angle > 315) angle -= 360;
    turned = image_copy_buffer(image);
    if (turned == nullptr) return nullptr;
  }
  // Multiples of 90 degrees end here with their pixels unmixed and no background added.
  if (angle == 0) return turned;
  return shear_rotate(*turned, angle, background);
}

QBImageBufferPtr image_scale_buffer(const QBImageBuffer& image, uint32_t width, uint32_t height) {
  const uint32_t depth = image.bits_per_pixel;
  QBImageBufferPtr out = image_make_buffer(depth, width, height, 0);
  // An empty source leaves the new buffer zero-filled, as there is no pixel to read.
  if (out == nullptr || image.width == 0 || image.height == 0) return out;
  for (uint32_t y = 0; y < height; ++y) {
    // Takes the nearest source row at or before the scaled position, without mixing: four rows to
    // two reads rows 0 and 2, and two rows to four reads 0, 0, 1, 1. Columns work the same way.
    const auto fy = static_cast<uint32_t>(uint64_t{y} * image.height / height);
    for (uint32_t x = 0; x < width; ++x) {
      const auto fx = static_cast<uint32_t>(uint64_t{x} * image.width / width);
      if (depth == 32) {
        image_row32(*out, y)[x] = image_row32(image, fy)[fx];
      } else if (depth == 8) {
        image_row8(*out, y)[x] = image_row8(image, fy)[fx];
      } else {
        image_set_bit(*out, x, y, image_bit(image, fx, fy));
      }
    }
  }
  return out;
}

QBImageBufferPtr image_rotate_plane(const QBImageBuffer& plane, int32_t angle) {
  // Turned as grey pixels, so that the shears carry the same left-overs; a mask bit is
  // set again where at least half of it arrived.
  const bool bits = plane.bits_per_pixel == 1;
  QBImageBufferPtr grey = image_make_buffer(32, plane.width, plane.height, 0);
  if (grey == nullptr) return nullptr;
  for (uint32_t y = 0; y < plane.height; ++y) {
    uint32_t* row = image_row32(*grey, y);
    for (uint32_t x = 0; x < plane.width; ++x) {
      const uint32_t level = bits ? (image_bit(plane, x, y) ? 0xFFu : 0u) : image_row8(plane, y)[x];
      row[x] = level * 0x010101u;
    }
  }
  // Background 0 leaves the corners the picture does not reach clear in a mask and at 0 in an
  // alpha plane.
  QBImageBufferPtr turned = image_rotate_buffer(*grey, angle, 0);
  if (turned == nullptr) return nullptr;
  QBImageBufferPtr out = image_make_buffer(bits ? 1 : 8, turned->width, turned->height, 0);
  if (out == nullptr) return nullptr;
  for (uint32_t y = 0; y < turned->height; ++y) {
    const uint32_t* row = image_row32(*turned, y);
    for (uint32_t x = 0; x < turned->width; ++x) {
      // All three channels began equal and went through the same arithmetic, so the lowest one
      // stands for them all.
      const auto level = static_cast<uint8_t>(row[x] & 0xFF);
      if (bits) {
        image_set_bit(*out, x, y, level >= 0x80);
      } else {
        image_row8(*out, y)[x] = level;
      }
    }
  }
  return out;
}
