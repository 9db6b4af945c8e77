// The bucket's fill: the connected region of equal pixels around a seed, marked in a
// 1-bit buffer. Pending spans live on a growable stack, so a region of any shape is
// filled whole.
#pragma once

#include <cstdint>

#include "media/pixels/image_pixels.h"

// Marks in `fill` (1-bit, the image's size) the 4-connected run of pixels of
// `image` (32-bit, or a 1-bit mask) equal to `value` that holds (x, y). Nothing when
// the seed does not match. False when memory ran out (the fill is then partial).
bool image_flood_fill(const QBImageBuffer& image, uint32_t value, QBImageBuffer& fill, uint32_t x, uint32_t y);
