// The readers of the image files that are decoded at once: BMP, PBM/PGM/PPM, XBM and
// XPM, and the device-independent bitmaps of the clipboard. Each reads a whole file's
// bytes into a QBDecodedImage (0x00RRGGBB pixels, or a 1-bit bitmap for the two-colour
// files) and answers false, with nothing kept, for a file it refuses.
#pragma once

#include <cstdint>

#include "media/formats/decoded_image.h"

bool bmp_read(const uint8_t* data, uint64_t length, QBDecodedImage& image);
// A Windows BITMAPINFOHEADER followed by its palette and pixels.
bool dib_read(const uint8_t* data, uint64_t length, QBDecodedImage& image);
// With `as_mask` only P1 and P4 are taken, and the bitmap becomes the image's mask
// (a 1 bit, black, is opaque).
bool pnm_read(const uint8_t* data, uint64_t length, bool as_mask, QBDecodedImage& image);
bool xbm_read(const uint8_t* data, uint64_t length, QBDecodedImage& image);
bool xpm_read(const uint8_t* data, uint64_t length, QBDecodedImage& image);
