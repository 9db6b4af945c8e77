// How a card draws itself: its background, its children bottom layer first, its
// border (or the frame of a menu) and the rubber band of the pointer tool.
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/graphics/geometry.h"
#include "core/display/look.h"
#include "objects/control/control.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint16_t kRaised = 1;
// Replaces border_width_ for a menu card in a Macintosh look, so the frame drawn and the test for
// a dirty inside agree on the same width.
constexpr uint16_t kMenuFrameWidth = 3;
constexpr uint16_t kMenuShadow = 0x7070;

}  // namespace

void QBCard::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  dc.beginCard(rect_);
  // Set again at each draw, before the background colour is chosen and the dirty rectangle filled
  // with it.
  setFlag(true, QB_FLAG_OPAQUE);
  setDrawColor(dc, QB_SLOT_BACK, false, false);
  dc.fillRect(dirty);
  if (QBObjref* ref = children_) {
    do {
      // Children are controls; a reference whose control is gone draws nothing.
      if (auto* control = dynamic_cast<QBControl*>(childControl(ref))) control->drawClipped(dc, dirty);
      ref = qb_next(ref);
    } while (ref != children_);
  }
  // Drawn after the children, so that a child reaching the card's edge does not cover the border.
  drawBorder(dc, dirty);
  // The rubber band of the pointer tool is drawn over everything.
  if ((state_ & QB_CARD_BAND_SELECT) != 0) drawBand(dc);
  dc.endCard();
}

void QBCard::redraw(const QBRectangle& rect, bool force) {
  (void)force;
  if (auto* stack = dynamic_cast<QBStack*>(getStack())) stack->updateRect(rect);
}

void QBCard::drawBorder(QBDrawContext& dc, const QBRectangle& dirty) {
  auto* stack = dynamic_cast<QBStack*>(getStack());
  const uint16_t mode = stack != nullptr ? stack->getMode() : uint16_t{0};
  const bool mac = QBlookandfeel == QB_LOOK_MACINTOSH || QBlookandfeel == QB_LOOK_APPEARANCE_MANAGER;
  // The menus of the Macintosh looks have a frame of their own.
  const bool menu_frame = mac && (mode == QB_MODE_PULLDOWN || mode == QB_MODE_POPUP || mode == QB_MODE_OPTION);
  const uint16_t width = menu_frame ? kMenuFrameWidth : border_width_;
  if (!dc.cardBorders() || (flags_ & QB_FLAG_SHOW_BORDER) == 0) return;
  // A change wholly within the border's inner edge leaves the border alone. With a card of 100 by
  // 80 and width 3, a dirty rectangle at 10, 10 of 20 by 20 needs no border drawing.
  const QBRectangle inside = util_inset_rect(rect_, static_cast<int16_t>(width));
  if (util_rect_in_rect(dirty, inside)) return;
  // Set only after the early returns, so that each path that sets the clip also reaches clearClip.
  dc.setClip(dirty);
  if ((flags_ & QB_FLAG_THREE_D) != 0) {
    draw3DBorder(dc, rect_, kRaised, width);
  } else if (width == kMenuFrameWidth) {
    drawMenuFrame(dc);
  } else {
    QBObject::drawBorder(dc, rect_, width);
  }
  dc.clearClip();
}

void QBCard::drawMenuFrame(QBDrawContext& dc) {
  QBRectangle outer = rect_;
  // One pixel less leaves the last column and row to the dark line: a card 100 wide gets a frame
  // over x 0 to 98 and the shadow at 99. The size is unsigned, so 0 has to stay 0 instead of
  // wrapping round.
  outer.width = static_cast<uint16_t>(outer.width > 0 ? outer.width - 1 : 0);
  outer.height = static_cast<uint16_t>(outer.height > 0 ? outer.height - 1 : 0);
  QBObject::drawBorder(dc, outer, kMenuFrameWidth);
  const auto x0 = rect_.x;
  const auto y0 = rect_.y;
  const auto w = static_cast<int16_t>(rect_.width);
  const auto h = static_cast<int16_t>(rect_.height);
  auto at = [&](int32_t x, int32_t y) {
    return QBPoint{static_cast<int16_t>(x0 + x), static_cast<int16_t>(y0 + y)};
  };
  // Three points give two joined lines. For a card of 100 by 80 at 0, 0 the light line runs from
  // 1, 77 up to 1, 1 and across to 97, 1; the other two follow the bottom and right edges.
  const QBPoint light[] = {at(1, h - 3), at(1, 1), at(w - 3, 1)};
  const QBPoint shade[] = {at(2, h - 3), at(w - 3, h - 3), at(w - 3, 2)};
  const QBPoint dark[] = {at(2, h - 1), at(w - 1, h - 1), at(w - 1, 2)};
  dc.setForeground(dc.getWhite());
  dc.drawLines(light, 3);
  dc.setForeground(dc.getGray());
  dc.drawLines(shade, 3);
  QBColor dark_gray{};
  dark_gray.red = dark_gray.green = dark_gray.blue = kMenuShadow;
  if (QBscreen != nullptr) QBscreen->allocColor(dark_gray, false);
  dc.setForeground(dark_gray);
  dc.drawLines(dark, 3);
}

void QBCard::drawBand(QBDrawContext& dc) {
  static constexpr uint8_t kDashes[] = {4, 4};
  dc.setLineAttributes(0, QB_LINE_DOUBLE_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
  dc.setForeground(dc.getBlack());
  dc.setBackground(dc.getWhite());
  dc.setDashes(0, kDashes, 2);
  dc.drawRect(QBbandrect);
  // Solid lines are put back so that what is drawn next with this context is not dashed.
  dc.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
  dc.setBackground(dc.getBackground());
}
