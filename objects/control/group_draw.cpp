// How a group draws: its fill, the children inside its contents, and its frame with
// the name set into the top edge.
#include <cstring>

#include "core/display/display.h"
#include "core/display/font.h"
#include "core/graphics/geometry.h"
#include "objects/base/globals.h"
#include "objects/control/group.h"

namespace {

constexpr uint16_t kBevelRaised = 1;
constexpr int32_t kNameInset = 6;  // from the left edge to the name
constexpr int32_t kNameGap = 2;    // the frame stops this far on each side of the name

}  // namespace

// Works from back to front: the fill, the children, then the frame, so the border and name lie
// over whatever the children painted.
void QBGroup::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  if (!isOpen() || ((flags_ & QB_FLAG_VISIBLE) == 0 && !QBshowinvisibles)) return;
  if ((flags_ & QB_FLAG_OPAQUE) != 0) {
    setDrawColor(dc, QB_SLOT_BACK, false, false);
    dc.fillRect(util_intersect_rects(dirty, rect_));
  }
  const QBRectangle inside = util_intersect_rects(dirty, contentsRect());
  // The children form a ring that starts at the lowest one. The loop tests for the end only after
  // stepping, so it needs at least one child to begin.
  if (inside.width != 0 && inside.height != 0 && children_ != nullptr) {
    QBControl* child = children_;
    do {
      const QBRectangle overlap = util_intersect_rects(child->getRect(), inside);
      if (overlap.width != 0 && overlap.height != 0) child->drawClipped(dc, inside);
      child = qb_next(child);
    } while (child != children_);
  }
  const QBRectangle clip = util_intersect_rects(dirty, rect_);
  // Leaving before setClip keeps setClip and clearClip paired.
  if (clip.width == 0 || clip.height == 0) return;
  dc.setClip(clip);
  drawFrame(dc);
  dc.clearClip();
}

void QBGroup::drawFrame(QBDrawContext& dc) {
  // A label takes the place of the name. Empty text counts as no name, and the border is then
  // drawn closed.
  const char* text = label_ != nullptr ? label_.get() : name_.get();
  const bool named = (flags_ & QB_GROUP_SHOW_NAME) != 0 && text != nullptr && text[0] != '\0';
  const bool bordered = (flags_ & QB_FLAG_SHOW_BORDER) != 0;
  if (!named) {
    if (bordered) {
      if ((flags_ & QB_FLAG_THREE_D) != 0) {
        draw3DBorder(dc, rect_, kBevelRaised, border_width_);
      } else {
        drawBorder(dc, rect_, border_width_);
      }
    }
  } else {
    const char* family = nullptr;
    uint16_t text_height = 0;
    uint16_t size = 0;
    uint16_t style = 0;
    QBFontMetrics* font = nullptr;
    getFontAttributes(family, text_height, size, style, font);
    dc.setFont(family, size, style, font);
    const auto length = static_cast<uint32_t>(strlen(text));
    const int32_t ascent = font != nullptr ? static_cast<int32_t>(font->ascent) : 0;
    const int32_t text_x = int32_t{rect_.x} + kNameInset;
    // This is the top of the text, not its baseline; drawString gets text_top + ascent.
    const int32_t text_top = int32_t{rect_.y} + border_width_ / 2 - 2;
    if (bordered) {
      // The top edge runs through the middle of the name and stops either side of it.
      const int32_t width = static_cast<int32_t>(dc.textWidth(font, text, length));
      // With rect_.x 10 and a name 40 wide, text_x is 16 and the top edge is left open from 14 to
      // 58.
      const int32_t gap_left = text_x - kNameGap;
      const int32_t gap_right = text_x + width + kNameGap;
      const int32_t top = int32_t{rect_.y} + ascent / 2;
      const int32_t left = rect_.x;
      const int32_t right = int32_t{rect_.x} + rect_.width - 1;
      const int32_t bottom = int32_t{rect_.y} + rect_.height - 1;
      const bool three_d = (flags_ & QB_FLAG_THREE_D) != 0;
      // Each pass draws one ring a pixel further in, so a border width of 4 gives two rings.
      for (int32_t i = 0; i < border_width_ / 2; ++i) {
        setDrawColor(dc, three_d ? (i == 0 ? QB_SLOT_TOP : QB_SLOT_BOTTOM) : QB_SLOT_BORDER, false, false);
        // An open line of six points: from the left of the gap round the left, bottom and right
        // sides, back to the right of the gap. Only the outer corners move in with i; the ends at
        // the gap stay put.
        const QBPoint ring[6] = {{qb_to_coord(gap_left), qb_to_coord(top + i)},   {qb_to_coord(left + i), qb_to_coord(top + i)},
                                 {qb_to_coord(left + i), qb_to_coord(bottom - i)}, {qb_to_coord(right - i), qb_to_coord(bottom - i)},
                                 {qb_to_coord(right - i), qb_to_coord(top + i)},  {qb_to_coord(gap_right), qb_to_coord(top + i)}};
        dc.drawLines(ring, 6);
      }
    }
    setDrawColor(dc, QB_SLOT_FORE, false, false);
    dc.drawString(qb_to_coord(text_x), qb_to_coord(text_top + ascent), text, length, font, false);
  }
  // Drawn last, so the handles lie over the frame, still within the clip set by draw.
  if ((state_ & QB_STATE_SELECTED) != 0) drawHandles(dc);
}
