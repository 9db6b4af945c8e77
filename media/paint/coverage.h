// QBCoverage: shapes drawn through the display into a scratch pixmap of an image's
// size, read back as a 1-bit buffer whose set bits are the pixels the drawing
// touched; and the painting of those pixels into an image with the pen, the brush or
// transparency.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"
#include "media/pixels/image_pixels.h"

class QBDisplay;
class QBImage;
struct QBDrawable;
struct QBPaintInk;

class QBCoverage {
 public:
  // A cleared pixmap with drawing directed to it and the foreground white; ok() is
  // false without a drawing display or when it could not be made.
  QBCoverage(uint16_t width, uint16_t height);
  ~QBCoverage();
  QBCoverage(const QBCoverage&) = delete;
  QBCoverage& operator=(const QBCoverage&) = delete;

  bool ok() const { return pixmap_ != nullptr; }
  // The display, drawing into this coverage.
  QBDisplay& display();
  // The line attributes of the pen: lineSize (0 is 1), the dashes, round or square
  // ends; `miter` joins for regular polygons and rounded rectangles.
  void usePen(bool miter);
  // The touched pixels; null when memory ran out.
  QBImageBufferPtr take();

 private:
  QBDisplay* display_ = nullptr;  // borrowed: QBscreen
  QBDrawable* pixmap_ = nullptr;  // owned (display)
  QBDrawable* saved_ = nullptr;   // borrowed: the drawable before
  uint16_t width_;
  uint16_t height_;
};

// Paints the set pixels of `cover` inside `area` (image coordinates): opaque in the
// ink's colour or pattern, or transparent when `ink` is null.
void paint_apply(QBImage& image, const QBImageBuffer& cover, const QBRectangle& area, const QBPaintInk* ink);
