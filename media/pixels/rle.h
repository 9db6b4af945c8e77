// The engine's own run-length code of stored images: packets of a control byte and
// its data. 0x81..0xFF: (control AND 0x7F) copies of the one byte that follows;
// 0x01..0x7F: that many bytes as they are. 0x00 and 0x80 are never written and read
// as nothing. The 32-bit form counts 0x00RRGGBB pixels, each written big-endian.
#pragma once

#include <cstdint>

#include "media/pixels/image_bytes.h"

// Appends the code of `count` bytes; false when memory ran out.
bool image_rle_encode(const uint8_t* input, uint64_t count, QBImageBytes& output);
// Decodes into `output` (`size` bytes): stops at the end of the output and at the end
// of the input; what the code does not reach stays as it was. Answers the bytes
// written.
uint64_t image_rle_decode(const uint8_t* input, uint64_t count, uint8_t* output, uint64_t size);

// The same over pixels: a run is started only while two pixels remain, and a literal
// stops one pixel before the end, so the last pixel codes alone unless it ends a run.
bool image_rle_encode32(const uint32_t* pixels, uint64_t count, QBImageBytes& output);
uint64_t image_rle_decode32(const uint8_t* input, uint64_t count, uint32_t* pixels, uint64_t size);

struct QBImageBuffer;
// Appends the code of a 1-bit plane, its rows padded to 4 bytes, as one sequence.
bool image_rle_encode_plane(const QBImageBuffer& plane, QBImageBytes& output);
