/*
 * Keeps an animation's frames in one growing array that owns their buffers, with the count and
 * byte total updated alongside it.
 */
#include "media/formats/decoded_image.h"

#include "core/base/growarray.h"

bool QBDecodedImage::addFrame(QBImageBufferPtr frame_pixels, QBImageBufferPtr frame_mask, uint16_t delay) {
  if (frame_pixels == nullptr) return false;
  const uint64_t bytes = imagebuffer_plane_size(*frame_pixels) +
                         (frame_mask != nullptr ? imagebuffer_plane_size(*frame_mask) : 0);
  if (frame_bytes + bytes > QB_MAX_FRAME_BYTES) return false;
  if (!util_grow_array(frames, frame_count, uint64_t{frame_count} + 1)) return false;
  // Ownership passes only once the limit and the growth have succeeded; on an earlier return the
  // smart pointers still free both buffers.
  frames[frame_count++] = QBDecodedFrame{frame_pixels.release(), frame_mask.release(), delay < 1 ? uint16_t{1} : delay};
  frame_bytes += bytes;
  return true;
}

void QBDecodedImage::clearFrames() {
  for (uint32_t i = 0; i < frame_count; ++i) {
    imagebuffer_destroy(frames[i].pixels);
    imagebuffer_destroy(frames[i].mask);
  }
  util_grow_array(frames, frame_count, 0);
  frames = nullptr;
  frame_count = 0;
  frame_bytes = 0;
}
