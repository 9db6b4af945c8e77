/*
 * Creates and frees client-side images and works out their byte sizes in 64 bits. Creation tests
 * the size against the allocator's limit before it allocates anything, and allocates the structure
 * first and the pixels second, so a failure at the second step has to release the first.
 */
#include "core/graphics/imagebuffer.h"

#include <cstring>

uint32_t imagebuffer_planes(const QBImageBuffer& image) {
  if (image.bits_per_pixel != 1 || image.depth == 0) return 1;
  return image.depth;
}

uint64_t imagebuffer_plane_size(const QBImageBuffer& image) {
  return static_cast<uint64_t>(image.bytes_per_line) * image.height;
}

uint64_t imagebuffer_data_size(const QBImageBuffer& image) {
  return imagebuffer_plane_size(image) * imagebuffer_planes(image);
}

QBImageBuffer* imagebuffer_create(uint32_t depth, uint16_t width, uint16_t height, bool clear,
                                  uint8_t fill) {
  if (depth == 0 || depth > 32) return nullptr;
  // Rounds a row up to whole 32-bit words: 10 pixels of 8 bits are 80 bits, (80 + 31) / 32 = 3
  // words, so 12 bytes.
  uint64_t bytes_per_line = (static_cast<uint64_t>(depth) * width + 31) / 32 * 4;
  uint64_t size = bytes_per_line * height;
  if (size > QB_MAX_ALLOCATION) return nullptr;
  QBImageBuffer* image = new QBImageBuffer;
  if (image == nullptr) return nullptr;
  image->width = width;
  image->height = height;
  image->depth = static_cast<uint8_t>(depth);
  image->bits_per_pixel = static_cast<uint8_t>(depth);
  image->bytes_per_line = static_cast<uint32_t>(bytes_per_line);
  if (size != 0) {
    image->data = static_cast<uint8_t*>(engine_malloc(static_cast<size_t>(size)));
    if (image->data == nullptr) {
      delete image;
      return nullptr;
    }
    if (clear) memset(image->data, fill, static_cast<size_t>(size));
  }
  return image;
}

void imagebuffer_destroy(QBImageBuffer* image) {
  if (image == nullptr) return;
  if (image->bitmap == nullptr) engine_delete(image->data);
  delete image;
}
