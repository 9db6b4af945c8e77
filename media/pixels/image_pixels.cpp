/*
 * Creates and copies display image buffers under owning pointers, with the size check in front of
 * both.
 */
#include "media/pixels/image_pixels.h"

#include <cstring>

QBImageBufferPtr image_make_buffer(uint32_t depth, uint32_t width, uint32_t height, uint8_t fill) {
  // This has to come before the casts below, which would turn a width of 65537 into 1.
  if (!image_size_allowed(width, height)) return nullptr;
  return QBImageBufferPtr(
      imagebuffer_create(depth, static_cast<uint16_t>(width), static_cast<uint16_t>(height), true, fill));
}

QBImageBufferPtr image_copy_buffer(const QBImageBuffer& image) {
  if (!image_size_allowed(image.width, image.height)) return nullptr;
  // The copy's bytes are all written over, so they are not cleared first.
  const bool whole = image.data != nullptr;
  QBImageBufferPtr copy(imagebuffer_create(image.bits_per_pixel, image.width, image.height, !whole, 0));
  if (copy != nullptr && whole && copy->data != nullptr) {
    // The copy has the depth and size of the source, so its plane size serves for both as long as
    // the source pads its rows the same way.
    memcpy(copy->data, image.data, static_cast<size_t>(imagebuffer_plane_size(*copy)));
  }
  return copy;
}
