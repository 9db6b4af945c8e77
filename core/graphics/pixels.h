// Pixel access and nearest-neighbour scaling of client-side images.
#pragma once

#include <cstdint>

#include "core/graphics/imagebuffer.h"

// The pixel at x, y by the image's bits per pixel: 1 (most significant bit first;
// the planes' bits combined, first plane highest), 2 (lowest pair first), 4 (low
// nibble first), 8, 16 or 32. 0 for a position outside the image; another depth
// logs its error line and gives 0.
uint32_t image_get_pixel(const QBImageBuffer& image, int32_t x, int32_t y);

// Writes the pixel at x, y at 8, 16 or 32 bits per pixel, or at 1 bit per pixel the
// bit of the first plane (set by any non-zero value). False for a position outside
// the image or another depth (which logs its error line); nothing then changes.
bool image_set_pixel(QBImageBuffer& image, int32_t x, int32_t y, uint32_t value);

// Fills the destination, whose width and height give the scale, from the source by
// nearest neighbour; both must have the same bits per pixel (1, 8, 16 or 32). Every
// plane of a 1-bit image that both have is scaled. False, with nothing changed, for
// another depth (logged) or an image whose rows cannot hold its width.
bool image_scale(const QBImageBuffer& source, QBImageBuffer& destination);
