// What every control draws alike: the selection handles and the focus border.
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "objects/control/control.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"

// Fills the rectangles that hitHandle tests, so the squares on screen are the ones a press can
// grab. A locked control shows them gray, and the fill goes back to solid for whatever draws next.
void QBControl::drawHandles(QBDrawContext& dc) const {
  if (QBscripteddrag) return;
  QBRectangle rects[QB_HANDLE_COUNT];
  handleRects(rects);
  dc.setForeground(QBselectioncolor);
  const bool locked = (flags_ & QB_FLAG_LOCK_LOC) != 0;
  if (locked) dc.setFillStyle(QB_FILL_GRAY, nullptr, 0, 0);
  dc.fillRects(rects, QB_HANDLE_COUNT);
  if (locked) dc.setFillStyle(QB_FILL_SOLID, nullptr, 0, 0);
}

// Draws one ring per unit of width, each inset by 1. The Macintosh looks start one further in:
// width 2 gives insets 1 and 2. A ring with no width or height ends the loop early.
void QBControl::drawFocusBorder(QBDrawContext& dc, const QBRectangle& rect, uint16_t width) const {
  if (QBlookandfeel == QB_LOOK_WINDOWS_95 || (extra_flags_ & QB_EXTRA_HIDE_FOCUS_BORDER) != 0) return;
  setDrawColor(dc, QB_SLOT_FOCUS, false, false);
  QBRectangle ring = rect;
  if (QBlookandfeel == QB_LOOK_MACINTOSH || QBlookandfeel == QB_LOOK_APPEARANCE_MANAGER) ring = util_inset_rect(ring, 1);
  for (uint16_t i = 0; i < width && ring.width != 0 && ring.height != 0; ++i) {
    dc.drawRect(ring);
    ring = util_inset_rect(ring, 1);
  }
}

bool QBControl::updateGroupRect(bool open) {
  // The cast below holds only because the owner's type is checked here.
  if (owner_ == nullptr || owner_->getType() != QB_TYPE_GROUP) return false;
  return static_cast<QBGroup*>(owner_)->computeMinRect(open);
}
