// The pixel buffers of the image code: 32-bit buffers of 0x00RRGGBB words, 1-bit masks
// (1 = opaque, most significant bit first) and 8-bit alpha images, all display image
// buffers with rows padded to 4 bytes, held by QBImageBufferPtr.
#pragma once

#include <cstdint>
#include <memory>

#include "core/graphics/imagebuffer.h"

struct QBImageBufferDelete {
  void operator()(QBImageBuffer* image) const { imagebuffer_destroy(image); }
};
using QBImageBufferPtr = std::unique_ptr<QBImageBuffer, QBImageBufferDelete>;

// The most pixels one image or frame may hold, and the most bytes all the frames of an
// animation may take: larger pictures are refused before anything is allocated.
inline constexpr uint64_t QB_MAX_IMAGE_PIXELS = uint64_t{1} << 26;
inline constexpr uint64_t QB_MAX_FRAME_BYTES = uint64_t{1} << 28;

// Whether a picture of that size may be made.
inline bool image_size_allowed(uint64_t width, uint64_t height) {
  return width <= UINT16_MAX && height <= UINT16_MAX && width * height <= QB_MAX_IMAGE_PIXELS;
}

// A new buffer of that depth (1, 8 or 32), every byte `fill`; null when refused or
// memory ran out.
QBImageBufferPtr image_make_buffer(uint32_t depth, uint32_t width, uint32_t height, uint8_t fill);
// A copy, or null.
QBImageBufferPtr image_copy_buffer(const QBImageBuffer& image);

inline uint32_t* image_row32(QBImageBuffer& image, uint32_t y) {
  return reinterpret_cast<uint32_t*>(image.data + static_cast<uint64_t>(y) * image.bytes_per_line);
}
inline const uint32_t* image_row32(const QBImageBuffer& image, uint32_t y) {
  return reinterpret_cast<const uint32_t*>(image.data + static_cast<uint64_t>(y) * image.bytes_per_line);
}
inline uint8_t* image_row8(QBImageBuffer& image, uint32_t y) {
  return image.data + static_cast<uint64_t>(y) * image.bytes_per_line;
}
inline const uint8_t* image_row8(const QBImageBuffer& image, uint32_t y) {
  return image.data + static_cast<uint64_t>(y) * image.bytes_per_line;
}
inline bool image_bit(const QBImageBuffer& mask, uint32_t x, uint32_t y) {
  return ((image_row8(mask, y)[x >> 3] >> (7 - (x & 7))) & 1) != 0;
}
inline void image_set_bit(QBImageBuffer& mask, uint32_t x, uint32_t y, bool on) {
  uint8_t& byte = image_row8(mask, y)[x >> 3];
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}
// Whether a pixel is opaque: no mask, or its bit set.
inline bool image_opaque(const QBImageBuffer* mask, uint32_t x, uint32_t y) {
  return mask == nullptr || image_bit(*mask, x, y);
}
inline uint32_t image_rgb(uint32_t red, uint32_t green, uint32_t blue) { return (red << 16) | (green << 8) | blue; }
