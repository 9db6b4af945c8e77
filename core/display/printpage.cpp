/*
 * Works out where each printed card goes from a current position and one proposed for the next
 * card. beginCard takes the proposed position, wraps it to a new row, column or page when the card
 * does not fit, then proposes the spot behind the card. The margins reduce the free space but are
 * not added to the positions.
 */
#include "core/display/printpage.h"

#include <algorithm>
#include <cstdint>

#include "core/base/memory.h"

QBPrintPage QBprintpage;

namespace {

// The extent as the 16-bit coordinate that the placement compares (held to the
// range, where the cut would be undefined).
double as_coordinate(double value) {
  if (value >= 32767) return 32767;
  if (value <= -32768) return -32768;
  // The fraction is dropped: a card ending at 468.9 compares as 468 and still fits a free width of
  // 468.
  return static_cast<int16_t>(value);
}

}  // namespace

QBPrintPage::~QBPrintPage() { engine_delete(textFont); }

void QBPrintPage::resetSettings() {
  cardBorders = false;
  colors = true;
  rowsFirst = true;
  rotated_ = false;
  intoRect = false;
  scale = 1.0;
  marginTop = marginBottom = marginLeft = marginRight = 72;
  gutterHorizontal = gutterVertical = 36;
  x_ = y_ = next_x_ = next_y_ = 0;
  largest_ = 0;
  page_ = 0;
  textAlign = 512;
  textSize = 14;
  textHeight = 18;
  textStyle = 85;
}

void QBPrintPage::resetPaper() {
  paperWidth = 612;
  paperHeight = 792;
}

void QBPrintPage::startDocument() {
  x_ = y_ = next_x_ = next_y_ = 0;
  largest_ = 0;
  page_ = 0;
}

void QBPrintPage::swapPaperSize() { std::swap(paperWidth, paperHeight); }

void QBPrintPage::setRotated(bool rotated) {
  // Setting the same value again must not exchange the sides a second time.
  if (rotated == rotated_) return;
  rotated_ = rotated;
  swapPaperSize();
}

void QBPrintPage::nextPage() {
  ++page_;
  largest_ = 0;
}

void QBPrintPage::setPrintRect(uint16_t cardWidth, int16_t x, int16_t y, uint16_t width) {
  next_x_ = x;
  next_y_ = y;
  intoRect = true;
  // A rectangle 300 wide for a card 600 wide gives 0.5; a card width of 0 would divide by zero.
  scale = cardWidth != 0 ? static_cast<double>(width) / cardWidth : 1.0;
}

void QBPrintPage::beginCard(uint16_t width, uint16_t height) {
  largest_ = std::max(largest_, rowsFirst ? height : width);
  x_ = next_x_;
  y_ = next_y_;
  if (!intoRect) {
    const double free_width = static_cast<double>(paperWidth) - marginRight - marginLeft;
    const double free_height = static_cast<double>(paperHeight) - marginBottom - marginTop;
    const double w = width * scale;
    const double h = height * scale;
    if (rowsFirst) {
      // Letter paper with the start margins leaves 468 points. Cards of 200 x 100 at scale 1 go to
      // x 0 and 236; the third would end at 672, so it goes to x 0, y 136.
      if (free_width < as_coordinate(x_ + w)) {
        x_ = 0;
        y_ += scale * largest_ + gutterVertical;
        if (free_height < y_ + h) {
          // While page_ is 0 the first page has not begun, so an oversized first card does not
          // skip a page.
          if (page_ != 0) nextPage();
          y_ = 0;
        }
        next_x_ = w + gutterHorizontal;
      } else {
        next_x_ = x_ + gutterHorizontal + w;
      }
      next_y_ = y_;
    } else {
      if (free_height < y_ + h) {
        y_ = 0;
        x_ += scale * largest_ + gutterHorizontal;
        if (free_width < x_ + w) {
          if (page_ != 0) nextPage();
          x_ = 0;
        }
        next_y_ = h + gutterVertical;
      } else {
        next_y_ = y_ + gutterVertical + h;
      }
      next_x_ = x_;
    }
  }
  if (page_ == 0) page_ = 1;
}
