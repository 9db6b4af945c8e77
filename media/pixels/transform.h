// The geometric transforms of 32-bit pictures: mirroring and rotation by any angle (a
// quarter turn or more, then the rest by three shears).
#pragma once

#include <cstdint>

#include "media/pixels/image_pixels.h"

// A mirrored copy: horizontal takes (x, y) to (width - 1 - x, y), vertical to
// (x, height - 1 - y). Null when memory ran out.
QBImageBufferPtr image_flip_buffer(const QBImageBuffer& image, bool horizontal);

// A copy scaled to width x height by nearest neighbour, of any depth (1, 8 or 32). Null
// when memory ran out or the size is refused.
QBImageBufferPtr image_scale_buffer(const QBImageBuffer& image, uint32_t width, uint32_t height);

// A copy turned by `angle` degrees (0..359): 45 < a <= 135 a quarter turn, to 225 a
// half, to 315 three quarters, the rest sheared with `background` in the uncovered
// corners. Null when memory ran out or the result would be too large.
QBImageBufferPtr image_rotate_buffer(const QBImageBuffer& image, int32_t angle, uint32_t background);
// A mask (1-bit, 1 opaque) or alpha image (8-bit) turned as image_rotate_buffer turns
// the pixels, the uncovered corners transparent. Null when memory ran out.
QBImageBufferPtr image_rotate_plane(const QBImageBuffer& plane, int32_t angle);
