// PNG through libpng: the decode of a stored PNG block and the encode of an image.
#pragma once

#include <cstdint>

#include "media/formats/decoded_image.h"
#include "media/pixels/image_bytes.h"

// Decodes the PNG bytes with the screen gamma (0: the samples as they are). A palette image without partial alpha
// keeps its indexes' colours as the table (every palette entry of alpha 0 is
// transparent); every other image is read as red, green, blue and alpha: a mask where
// some alpha is 0, an alpha image where some alpha lies between 0 and 255. False, with
// "libpng read error" on standard error and no pixels, for data the library refuses
// (data ending early too).
bool png_decode(const uint8_t* data, uint64_t length, double screen_gamma, QBDecodedImage& image);

// What png_encode writes: a palette image when `table` is given and there is no
// `alpha` (indexes in the low byte of each word of `pixels`), else RGBA from the
// 0x00RRGGBB words (indexed words are looked up in the table first).
struct QBPngSource {
  const QBImageBuffer* pixels = nullptr;
  const QBColorTable* table = nullptr;
  const QBImageBuffer* mask = nullptr;   // 1-bit, or null
  const QBImageBuffer* alpha = nullptr;  // 8-bit, or null
  double screen_gamma = 2.2;
};
// Appends the PNG file; false when the library failed or memory ran out.
bool png_encode(const QBPngSource& source, QBImageBytes& output);
