// Blending: a table of 256 functions, index k mixing a source and a destination
// 0x00RRGGBB colour channel by channel as (s x k + d x (256 - k)) >> 8; index 0 keeps
// the destination and 255 takes the source.
#pragma once

#include <cstdint>

#include "media/pixels/image_pixels.h"

using QBBlendFunction = uint32_t (*)(uint32_t source, uint32_t destination);
// 256 entries.
extern const QBBlendFunction* const QBblendfuncs;

// The index of the blend ink at `level` (0-100): (100 - level) x 255 / 100.
inline uint32_t image_blend_index(uint32_t level) { return (100 - (level > 100 ? 100 : level)) * 255 / 100; }
// A pixel's index with an alpha image: the alpha itself with index 255, else alpha x k / 255.
inline uint32_t image_alpha_index(uint32_t alpha, uint32_t index) { return index == 255 ? alpha : alpha * index / 255; }

// Blends the area (width x height from sx, sy) of the 32-bit source into the 32-bit
// destination at dx, dy: pixels whose mask bit is clear are skipped; each pixel takes
// `index`, or its alpha through image_alpha_index. The area is clipped to both buffers.
void image_blend(const QBImageBuffer& source, const QBImageBuffer* mask, const QBImageBuffer* alpha, int32_t sx,
                 int32_t sy, int32_t width, int32_t height, QBImageBuffer& destination, int32_t dx, int32_t dy,
                 uint32_t index);
