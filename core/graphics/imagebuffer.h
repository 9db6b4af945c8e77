// QBImageBuffer: a client-side image of the display. Rows are padded to a multiple
// of 4 bytes; pixel (x, y) lies in row y, which starts at y times bytes per line.
#pragma once

#include <cstdint>

#include "core/base/memory.h"

struct QBImageBuffer : QBAllocated {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t format = 1;
  // Owned (engine allocator) for a plain buffer; borrowed from `bitmap` when the
  // platform keeps the pixels in one of its bitmaps. Null for an empty image.
  uint8_t* data = nullptr;
  uint8_t byte_order = 1;
  uint8_t bitmap_unit = 32;
  uint8_t bit_order = 1;
  uint8_t bitmap_pad = 32;
  // For 1 bit per pixel the number of bit planes, stored one after another.
  uint8_t depth = 0;
  uint8_t bits_per_pixel = 0;
  uint32_t bytes_per_line = 0;
  // Platform fields: the colour-mask bytes, and the platform bitmap that holds the
  // pixels (owned; null for a plain buffer, which is all the engine itself makes).
  uint8_t red_mask = 0;
  uint8_t green_mask = 0;
  uint8_t blue_mask = 0;
  void* bitmap = nullptr;
};

// Bit planes of the image: the depth for 1 bit per pixel (at least 1), else 1.
uint32_t imagebuffer_planes(const QBImageBuffer& image);
// Bytes of one plane (bytes per line times height) and of all planes, in 64 bits.
uint64_t imagebuffer_plane_size(const QBImageBuffer& image);
uint64_t imagebuffer_data_size(const QBImageBuffer& image);

// A new plain image with depth and bits per pixel `depth` (1 to 32) and rows of
// (depth x width + 31) / 32 x 4 bytes; every byte is `fill` when `clear` is set.
// An image without pixels has no data. Null for another depth, for a size past the
// allocator's limit, or when memory ran out.
QBImageBuffer* imagebuffer_create(uint32_t depth, uint16_t width, uint16_t height, bool clear,
                                  uint8_t fill);
// Frees the image and, for a plain buffer, its pixels; null is allowed. Pixels in a
// platform bitmap belong to the bitmap, which the platform releases itself.
void imagebuffer_destroy(QBImageBuffer* image);
