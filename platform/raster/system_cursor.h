// The system's cursors for the engine's: the shapes of the system's stock cursors that
// stand for each cursor id, and the two planes (AND and XOR, one bit a pixel, rows of
// 32-bit words, most significant bit first) of a cursor made from the engine's pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory.h"
#include "platform/raster/surface.h"

// The system's stock cursors an id may show.
enum class QBStockCursor : uint8_t { none, arrow, wait, cross, ibeam, no };

// The stock cursor of an engine cursor id; none for the hidden cursor (0) and past the
// table.
QBStockCursor system_stock_cursor(uint16_t id);

// A cursor's planes. A pixel is transparent with AND 1 and XOR 0, black with 0 and 0,
// white with 0 and 1.
struct QBCursorPlanes {
  QBCursorPlanes() = default;
  QBCursorPlanes(const QBCursorPlanes&) = delete;
  QBCursorPlanes& operator=(const QBCursorPlanes&) = delete;
  ~QBCursorPlanes();

  uint8_t* and_plane = nullptr;  // owned (engine allocator): height rows of row_bytes
  uint8_t* xor_plane = nullptr;  // owned, the same size
  uint16_t width = 0;            // at least 32, a multiple of 32
  uint16_t height = 0;           // at least 32
  size_t row_bytes = 0;
  uint16_t hot_x = 0;            // inside the planes
  uint16_t hot_y = 0;
};

// The largest side of a cursor made from pixels; a bigger image makes none.
inline constexpr uint16_t QB_CURSOR_MAX_SIDE = 256;

// Fills the planes from the image (depth 32 or 1) and its mask (depth 1, set bits
// opaque; none: every pixel opaque). Dark pixels are black and light ones white; with
// `invert` (a foreground that is not black) the other way round. The hot spot counts
// from 1, as the engine's does. False, the planes empty, for an image larger than
// QB_CURSOR_MAX_SIDE or when memory ran out.
bool cursor_planes(const QBSurface& image, const QBSurface* mask, int16_t hot_x, int16_t hot_y, bool invert,
                   QBCursorPlanes& planes);
