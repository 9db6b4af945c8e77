/*
 * Exports a picture as raw PPM or a mask as raw PBM, appending a text header and then the rows to
 * a byte buffer. Both functions leave the results of single appends in the loops unchecked and ask
 * the buffer at the end whether any failed.
 */
#include "media/formats/writers.h"

#include <cstdio>
#include <cstring>

bool image_write_ppm(const QBImageBuffer& pixels, QBImageBytes& output) {
  char header[32];
  const int n = snprintf(header, sizeof header, "P6\n%d %d\n255\n", pixels.width, pixels.height);
  if (!output.append(reinterpret_cast<const uint8_t*>(header), static_cast<uint64_t>(n))) return false;
  // Asks for the whole size at once, on top of what the buffer already holds: 100 by 50 pixels
  // need 15000 more bytes.
  if (!output.reserve(output.length() + uint64_t{pixels.width} * pixels.height * 3)) return false;
  for (uint32_t y = 0; y < pixels.height; ++y) {
    const uint32_t* row = image_row32(pixels, y);
    for (uint32_t x = 0; x < pixels.width; ++x) {
      const uint8_t rgb[3] = {static_cast<uint8_t>(row[x] >> 16), static_cast<uint8_t>(row[x] >> 8),
                              static_cast<uint8_t>(row[x])};
      output.append(rgb, 3);
    }
  }
  return !output.failed();
}

bool image_write_pbm(uint32_t width, uint32_t height, const QBImageBuffer* mask, QBImageBytes& output) {
  char header[32];
  const int n = snprintf(header, sizeof header, "P4\n%u %u\n", width, height);
  if (!output.append(reinterpret_cast<const uint8_t*>(header), static_cast<uint64_t>(n))) return false;
  const uint32_t row_bytes = (width + 7) / 8;
  for (uint32_t y = 0; y < height; ++y) {
    // Only the bytes that carry pixels are written, 2 for a width of 10.
    for (uint32_t i = 0; i < row_bytes; ++i) output.appendByte(mask != nullptr ? image_row8(*mask, y)[i] : 0xFF);
  }
  return !output.failed();
}
