// QBSurface: a window or pixmap of the drawing display, kept in memory as one 32-bit
// word per pixel. Depth 32 holds 0x00RRGGBB; depth 1 holds 0 or 1, where 1 is a set
// bit: opaque in a mask, black when copied onto colour.
#pragma once

#include <cstdint>

#include "core/display/display.h"

// The most pixels one surface may hold (a 8192 x 8192 window): bigger requests are
// refused before anything is allocated.
inline constexpr uint64_t QB_SURFACE_MAX_PIXELS = 8192ull * 8192ull;

struct QBRasterRegion;

struct QBSurface : QBDrawable {
  QBSurface(QBDrawableKind drawable_kind, uintptr_t id) : QBDrawable(drawable_kind, id) {}
  QBSurface(const QBSurface&) = delete;
  QBSurface& operator=(const QBSurface&) = delete;
  ~QBSurface();

  // Gives the surface `w` x `h` pixels of `value`; the old ones go. False, with the
  // surface unchanged, past QB_SURFACE_MAX_PIXELS or when memory ran out.
  bool resize(uint16_t w, uint16_t h, uint32_t value);
  // Keeps what is in the overlap of the old and the new size; the rest is `value`.
  bool resizeKeeping(uint16_t w, uint16_t h, uint32_t value);
  // Takes the size `w` x `h` with every pixel `value`, but leaves the pixels to be
  // made when first needed: a surface that nothing draws on or reads costs no memory.
  void resizeDeferred(uint16_t w, uint16_t h, uint32_t value);
  // Makes the pixels of a deferred surface; true at once for any other. False, the
  // surface still deferred, past QB_SURFACE_MAX_PIXELS or when memory ran out.
  bool makePixels() { return pixels != nullptr || width == 0 || height == 0 || resize(width, height, blank); }

  uint32_t* row(int32_t y) { return pixels + static_cast<size_t>(y) * width; }
  const uint32_t* row(int32_t y) const { return pixels + static_cast<size_t>(y) * width; }
  // The bits a pixel of this depth has.
  uint32_t planeMask() const { return depth == 1 ? 1u : 0xFFFFFFu; }

  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t depth = 32;
  uint32_t* pixels = nullptr;  // owned (engine allocator): width x height words, rows top first;
                               // null for none yet, all `blank`
  uint32_t blank = 0;          // every pixel of a surface whose pixels are not made yet

  // Windows only.
  QBRectangle rect{};      // place and size on the screen
  uint16_t mode = 0;       // the stack's window mode
  bool visible = false;
  bool iconic = false;
  char* title = nullptr;   // owned, or null
  QBCursor cursor = QBCursor::none;
  QBRasterRegion* shape = nullptr;  // owned: the window's shape, or null for its rectangle
  uint32_t stacking = 0;   // higher lies nearer the viewer

  QBSurface* next = nullptr;  // the display's list of surfaces (the display owns them)
};

// A pixel of a colour surface as a set bit of a depth-1 one: dark colours are set.
inline uint32_t surface_colour_to_bit(uint32_t pixel) {
  const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
  return sum < 3 * 128 ? 1u : 0u;
}

// A set bit of a depth-1 surface on a colour one: black, else white.
inline uint32_t surface_bit_to_colour(uint32_t bit) { return bit != 0 ? 0x000000u : 0xFFFFFFu; }
