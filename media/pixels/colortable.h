// The colour table of an indexed image, built from its pixels: at most 256 colours,
// each found through a 719-chain hash of its pixel value.
#pragma once

#include <cstdint>

#include "core/graphics/color.h"
#include "media/pixels/image_pixels.h"

inline constexpr uint16_t QB_MAX_TABLE_COLORS = 256;

struct QBColorTable {
  QBColor colors[QB_MAX_TABLE_COLORS];
  uint16_t count = 0;
  // The 0x00RRGGBB of index k; an index at or past the count reads the table's extra
  // entry, pixel 0.
  uint32_t rgb(uint32_t index) const {
    if (index >= count) return 0;
    const QBColor& c = colors[index];
    return image_rgb(c.red >> 8, c.green >> 8, c.blue >> 8);
  }
  // Adds a colour from 8-bit components (x 257); false when the table is full.
  bool add(uint8_t red, uint8_t green, uint8_t blue);
};

enum class QBTableResult : uint8_t {
  indexed,    // `table` and the index image hold the pixels
  truecolor,  // more than 256 colours: the pixels stay 32-bit
  failed,     // memory ran out
};

// Builds the table of the opaque pixels of a 32-bit buffer (row by row, first come
// first numbered); `index` becomes a 32-bit image of colour indexes, 0 where the mask
// is clear.
QBTableResult image_build_colortable(const QBImageBuffer& pixels, const QBImageBuffer* mask, QBColorTable& table,
                                     QBImageBufferPtr& index);
