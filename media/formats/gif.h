// The engine's own GIF codec: an LZW decoder that composes the frames of an
// animation, and an encoder of one still picture.
#pragma once

#include <cstdint>

#include "media/formats/decoded_image.h"
#include "media/pixels/image_bytes.h"

// Decodes the GIF bytes into frames at the logical screen size. Never fails on a bad
// stream: a short file, a bad block or image position or an over-long string ends
// decoding and keeps the frames made so far. False only when the picture is too large
// or memory ran out, with nothing kept. `constant_mask`: every frame with transparency
// after the first takes the first frame's mask. The first frame is also `pixels` and
// `mask`; `table` is the global colour table (without an announced transparent colour
// that no image used).
bool gif_decode(const uint8_t* data, uint64_t length, bool constant_mask, QBDecodedImage& image);

// What gif_encode writes: `index` is a 32-bit image whose low byte is the colour index
// of `table` (count 1 to 256), or, when `table` is null, 0x00RRGGBB words, mapped to the
// default palette first (dithered unless `dont_dither`). `mask` (or null) marks the
// opaque pixels.
struct QBGifSource {
  const QBImageBuffer* index = nullptr;
  const QBColorTable* table = nullptr;
  const QBImageBuffer* mask = nullptr;
  bool dont_dither = false;
};
// Appends the GIF file; false when memory ran out.
bool gif_encode(const QBGifSource& source, QBImageBytes& output);
