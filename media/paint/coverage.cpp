/*
 * Draws shapes in white on a black scratch pixmap, reads the pixmap back, and turns every pixel
 * that is no longer black into a set bit. The display is shared and keeps one current drawable, so
 * the constructor remembers the old one, display() points drawing back at the pixmap and the
 * destructor restores it. The bits from take() then go to paint_apply, which needs no pixmap of
 * its own and writes colour and mask into the image together.
 */
#include "media/paint/coverage.h"

#include "core/display/display.h"
#include "core/display/globals.h"
#include "expressions/base/globals.h"
#include "media/image/image.h"

QBCoverage::QBCoverage(uint16_t width, uint16_t height) : width_(width), height_(height) {
  if (QBscreen == nullptr || width == 0 || height == 0) return;
  display_ = QBscreen;
  pixmap_ = display_->createPixmap(width, height, 0, false);
  if (pixmap_ == nullptr) return;
  saved_ = display_->getDrawable();
  if (!display_->setDrawable(pixmap_, false)) {
    display_->freePixmap(pixmap_);
    return;
  }
  display_->clearClip();
  display_->setFunction(3);
  display_->setFillStyle(QB_FILL_SOLID, nullptr, 0, 0);
  // Black stands for untouched: take() compares each pixel with it, so the pixmap must be black
  // all over before the first shape.
  display_->setForeground(display_->getBlack());
  QBRectangle all{0, 0, width, height};
  display_->fillRect(all);
  display_->setForeground(display_->getWhite());
}

QBCoverage::~QBCoverage() {
  if (pixmap_ == nullptr) return;
  // usePen() changes the shared display's line attributes, so they go back to a plain thin line
  // before the old drawable returns.
  display_->setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
  display_->setDrawable(saved_, false);
  display_->freePixmap(pixmap_);
}

QBDisplay& QBCoverage::display() {
  display_->setDrawable(pixmap_, false);
  return *display_;
}

void QBCoverage::usePen(bool miter) {
  const uint16_t width = QBlinesize == 0 ? 1 : QBlinesize;
  const uint16_t style = QBdashes != nullptr && QBndashes != 0 ? QB_LINE_ON_OFF_DASH : QB_LINE_SOLID;
  if (style != QB_LINE_SOLID) display_->setDashes(0, QBdashes, QBndashes);
  const uint16_t cap = QBroundends ? QB_CAP_ROUND : QB_CAP_SQUARE;
  // Round ends bring round joins with them; `miter` counts only while QBroundends is off.
  const uint16_t join = QBroundends ? QB_JOIN_ROUND : (miter ? QB_JOIN_MITER : QB_JOIN_BEVEL);
  display_->setLineAttributes(width, style, cap, join);
}

QBImageBufferPtr QBCoverage::take() {
  if (pixmap_ == nullptr) return nullptr;
  QBImageBufferPtr bits = image_make_buffer(1, width_, height_, 0);
  QBImageBuffer* drawn = display_->getImage(pixmap_, 0, 0, width_, height_);
  // Either allocation can fail alone. The buffer frees itself, but the display's image has to go
  // back through destroyImage.
  if (bits == nullptr || drawn == nullptr) {
    if (drawn != nullptr) display_->destroyImage(drawn);
    return nullptr;
  }
  const uint32_t black = display_->getBlack().pixel;
  for (uint32_t y = 0; y < height_; ++y) {
    for (uint32_t x = 0; x < width_; ++x) {
      if (display_->getPixel(*drawn, static_cast<int32_t>(x), static_cast<int32_t>(y)) != black) {
        image_set_bit(*bits, x, y, true);
      }
    }
  }
  display_->destroyImage(drawn);
  return bits;
}

namespace {

// Keeps the high byte of each channel: 0x8000 becomes 0x80.
uint32_t color_rgb(const QBColor& color) {
  return image_rgb(color.red >> 8u, color.green >> 8u, color.blue >> 8u);
}

// The pattern's pixels as 0x00RRGGBB, or null.
QBImageBuffer* pattern_pixels(const QBPaintInk& ink) {
  if (ink.pixmap == nullptr || QBscreen == nullptr) return nullptr;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t depth = 0;
  if (!QBscreen->getPixmapGeometry(ink.pixmap, width, height, depth) || width == 0 || height == 0) return nullptr;
  return QBscreen->getImage(ink.pixmap, 0, 0, width, height);
}

}  // namespace

void paint_apply(QBImage& image, const QBImageBuffer& cover, const QBRectangle& area, const QBPaintInk* ink) {
  QBImageBuffer* pixels = image.editablePixels();
  QBImageBuffer* mask = image.editableMask();
  if (pixels == nullptr || mask == nullptr) return;
  QBRectangle all{0, 0, pixels->width, pixels->height};
  const QBRectangle clip = util_intersect_rects(area, all);
  QBImageBuffer* pattern = ink != nullptr ? pattern_pixels(*ink) : nullptr;
  // Erased pixels turn white underneath their cleared mask bit.
  const uint32_t rgb = ink != nullptr ? color_rgb(ink->color) : 0xFFFFFFu;
  for (int32_t y = clip.y; y < clip.y + clip.height; ++y) {
    uint32_t* row = image_row32(*pixels, static_cast<uint32_t>(y));
    for (int32_t x = clip.x; x < clip.x + clip.width; ++x) {
      if (x >= cover.width || y >= cover.height || !image_bit(cover, static_cast<uint32_t>(x), static_cast<uint32_t>(y)))
        continue;
      uint32_t value = rgb;
      if (pattern != nullptr) {
        // The pattern is tiled from the image's origin, not the stroke's, so neighbouring strokes
        // line up: with a pattern 8 wide, x = 19 takes column 3.
        value = QBscreen->getPixel(*pattern, x % pattern->width, y % pattern->height) & 0xFFFFFFu;
      }
      row[x] = value;
      image_set_bit(*mask, static_cast<uint32_t>(x), static_cast<uint32_t>(y), ink != nullptr);
    }
  }
  if (pattern != nullptr) QBscreen->destroyImage(pattern);
}
