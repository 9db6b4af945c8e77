#include "media/pixels/image_pixels.h"

#include <cstring>

QBImageBufferPtr image_make_buffer(uint32_t depth, uint32_t width, uint32_t height, uint8_t fill) {
  if (!image_size_allowed(width, height)) return nullptr;
  return QBImageBufferPtr(
      imagebuffer_create(depth, static_cast<uint16_t>(width), static_cast<uint16_t>(height), true, fill));
}

QBImageBufferPtr image_copy_buffer(const QBImageBuffer& image) {
  QBImageBufferPtr copy = image_make_buffer(image.bits_per_pixel, image.width, image.height, 0);
  if (copy != nullptr && image.data != nullptr && copy->data != nullptr) {
    memcpy(copy->data, image.data, static_cast<size_t>(imagebuffer_plane_size(image)));
  }
  return copy;
}
