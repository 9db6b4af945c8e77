// The system clipboard's bitmaps: a device-independent bitmap (a bitmap header, its
// colour table and its rows, as a BMP file holds them after its file header) to and
// from what the engine reads and holds.
#pragma once

#include <cstdint>

// A BMP file of the clipboard's bitmap: a file header naming where the rows start
// (after the header, its channel masks and its colour table), then the bitmap as it
// is. Owned by the caller (engine_delete), `length` bytes; null when the bitmap is too
// short to name its header, too long for a file, or memory ran out.
char* clipboard_dib_to_file(const uint8_t* dib, uint64_t size, uint32_t& length);

// A bitmap for the clipboard of `height` rows of `width` pixel words 0x00RRGGBB, rows
// top first, `bytes_per_line` apart: a 40-byte header of 32-bit pixels without a
// colour table, then the rows bottom first as the system keeps them. Owned by the
// caller (engine_delete), `size` bytes; null for an empty picture or when memory ran
// out.
uint8_t* clipboard_dib_of_pixels(const uint8_t* rows, uint32_t bytes_per_line, uint16_t width, uint16_t height,
                                 uint64_t& size);
