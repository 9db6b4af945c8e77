// QBHcbitmap: a picture of a HyperCard stack (a card or background bitmap, an icon
// or a cursor) as two 1-bit planes, and the decoder of the byte-code in which a
// stack's BMAP blocks keep their planes.
#pragma once

#include <cstdint>
#include <memory>

#include "core/graphics/geometry.h"
#include "core/graphics/imagebuffer.h"

class QBHcLog;

struct QBHcImageFree {
  void operator()(QBImageBuffer* image) const { imagebuffer_destroy(image); }
};
using QBHcPlane = std::unique_ptr<QBImageBuffer, QBHcImageFree>;

// The largest plane the decoder makes, in pixels each way (HyperCard cards are far
// smaller): a plane past it is logged and left out.
inline constexpr uint32_t kHcMaxPlaneSide = 8192;

struct QBHcbitmap : QBAllocated {
  QBHcbitmap() = default;
  QBHcbitmap(const QBHcbitmap&) = delete;
  QBHcbitmap& operator=(const QBHcbitmap&) = delete;
  ~QBHcbitmap();

  uint32_t id = 0;
  char* name = nullptr;  // owned; null for none (only resources have names)
  QBRectangle rect;      // of the image plane
  QBRectangle maskRect;  // of the mask plane
  QBHcPlane mask;        // 1 = opaque; null for none
  QBHcPlane image;       // 1 = black; null for none
  bool visible = true;
  int16_t hotX = 0;  // cursors
  int16_t hotY = 0;

  // Decodes one plane of `width` (a multiple of 32) by `height` pixels from the
  // `length` bytes at `data`. Problems go to the log and end the decoding: the plane
  // comes back as far as it was filled. Null when the plane is too large or memory
  // ran out (`failed` is set for the latter).
  static QBHcPlane decode(const uint8_t* data, uint64_t length, uint32_t width, uint32_t height, QBHcLog& log,
                          bool& failed);
};
