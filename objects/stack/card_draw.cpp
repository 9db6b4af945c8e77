// How a card draws itself: its background, its children bottom layer first, its border.
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/graphics/geometry.h"
#include "objects/control/control.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint16_t kRaised = 1;

}  // namespace

void QBCard::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  dc.beginCard(rect_);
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
  drawBorder(dc, dirty);
  dc.endCard();
}

void QBCard::redraw(const QBRectangle& rect, bool force) {
  (void)force;
  if (auto* stack = dynamic_cast<QBStack*>(getStack())) stack->updateRect(rect);
}

void QBCard::drawBorder(QBDrawContext& dc, const QBRectangle& dirty) {
  if (!dc.cardBorders() || (flags_ & QB_FLAG_SHOW_BORDER) == 0) return;
  const uint16_t width = border_width_;
  const QBRectangle inside = util_inset_rect(rect_, static_cast<int16_t>(width));
  if (util_rect_in_rect(dirty, inside)) return;
  dc.setClip(dirty);
  if ((flags_ & QB_FLAG_THREE_D) != 0) {
    draw3DBorder(dc, rect_, kRaised, width);
  } else {
    QBObject::drawBorder(dc, rect_, width);
  }
  dc.clearClip();
}
