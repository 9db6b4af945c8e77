// The PPM picture and the PBM mask that an image exports.
#pragma once

#include <cstdint>

#include "media/pixels/image_bytes.h"
#include "media/pixels/image_pixels.h"

// "P6\n<width> <height>\n255\n" and three bytes red, green, blue per pixel.
bool image_write_ppm(const QBImageBuffer& pixels, QBImageBytes& output);
// "P4\n<width> <height>\n" and (width + 7) / 8 bytes a row of the mask (1 = opaque, which
// PBM shows black); without a mask every row is 0xFF bytes.
bool image_write_pbm(uint32_t width, uint32_t height, const QBImageBuffer* mask, QBImageBytes& output);
