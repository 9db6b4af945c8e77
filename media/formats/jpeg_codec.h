// JPEG through libjpeg: the decode of a stored JPEG block and the encode of an image.
#pragma once

#include <cstdint>

#include "media/formats/decoded_image.h"
#include "media/pixels/image_bytes.h"

// Decodes the JPEG bytes as RGB. False, with "JPEG: not recognized as a JPEG file" on
// standard error and no pixels, for data the library refuses (a 12-bit file too); data
// that ends early reads as if an end-of-image marker followed.
bool jpeg_decode(const uint8_t* data, uint64_t length, QBDecodedImage& image);

// Appends the JPEG of 0x00RRGGBB words (or, with `table`, indexes of it) at the
// quality (0-100) with baseline tables; false when the library failed or memory ran out.
bool jpeg_encode(const QBImageBuffer& pixels, const QBColorTable* table, uint16_t quality, QBImageBytes& output);
