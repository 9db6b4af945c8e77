// QBDecodedImage: what a reader or decoder of an image file hands to the image: the
// picture as 0x00RRGGBB words (or, for a two-colour file, a 1-bit bitmap), its mask
// and alpha, the colour table of an indexed source and the frames of an animation.
#pragma once

#include <cstdint>

#include "media/pixels/colortable.h"
#include "media/pixels/image_pixels.h"

// One frame of an animation: the whole picture at the logical size.
struct QBDecodedFrame {
  QBImageBuffer* pixels;  // owned by the QBDecodedImage: 32-bit
  QBImageBuffer* mask;    // owned: 1-bit, or null when every pixel is opaque
  uint16_t delay;         // hundredths of a second, at least 1
};

struct QBDecodedImage {
  QBDecodedImage() = default;
  QBDecodedImage(const QBDecodedImage&) = delete;
  QBDecodedImage& operator=(const QBDecodedImage&) = delete;
  ~QBDecodedImage() { clearFrames(); }

  uint16_t width = 0;
  uint16_t height = 0;
  QBImageBufferPtr pixels;  // 32-bit; null for a bitmap
  QBImageBufferPtr bitmap;  // 1-bit, 1 = black: a two-colour file
  QBImageBufferPtr mask;    // 1-bit, 1 = opaque; null when every pixel is opaque
  QBImageBufferPtr alpha;   // 8-bit opacity; only with partial transparency
  // The colours of an indexed source, in their file order.
  QBColorTable table;
  bool indexed = false;
  QBDecodedFrame* frames = nullptr;  // owned, with each frame's buffers
  uint32_t frame_count = 0;
  uint64_t frame_bytes = 0;  // what all the frames hold
  // What the file says besides its pixels.
  bool has_hot_spot = false;
  int16_t hot_x = 1;
  int16_t hot_y = 1;
  char name[128] = {};  // the name of an XBM image, empty for none

  // Appends a frame, taking its buffers; false (the buffers freed) when memory ran out
  // or the frames would pass their limit.
  bool addFrame(QBImageBufferPtr frame_pixels, QBImageBufferPtr frame_mask, uint16_t delay);
  void clearFrames();
};
