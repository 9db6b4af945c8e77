// The drawing routines every object shares: shadow, border, 3-D bevel, and placing
// one rectangle against another.
#include <algorithm>

#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/graphics/geometry.h"
#include "objects/base/object.h"

namespace {


constexpr uint16_t kFillSolid = 1;

// Clamps to the 16-bit range so that a negative size becomes 0 instead of wrapping: drawShadow
// with a width of 3 and an offset of 8 asks for -5 and gets an empty bar, not one 65531 wide.
uint16_t narrow_size(int32_t value) { return static_cast<uint16_t>(std::clamp<int32_t>(value, 0, UINT16_MAX)); }

QBRectangle make_rect(int32_t x, int32_t y, int32_t width, int32_t height) {
  return QBRectangle{qb_to_coord(x), qb_to_coord(y), narrow_size(width), narrow_size(height)};
}

void select_solid(QBDrawContext& dc, const QBColor& color) {
  dc.setForeground(color);
  dc.setFillStyle(kFillSolid, nullptr, 0, 0);
}

// The three points of one bevel edge: from `a` through the corner to `b`.
void draw_edge(QBDrawContext& dc, int32_t ax, int32_t ay, int32_t cx, int32_t cy, int32_t bx, int32_t by) {
  const QBPoint points[3] = {{qb_to_coord(ax), qb_to_coord(ay)}, {qb_to_coord(cx), qb_to_coord(cy)}, {qb_to_coord(bx), qb_to_coord(by)}};
  dc.drawLines(points, 3);
}

}  // namespace

// Draws an L of two bars that never overlap. For a 100x50 rectangle at 0,0 and offset 4, the right
// bar is 4x50 at 100,4 and takes the corner, and the bottom bar is 96x4 at 4,50, ending where the
// right one begins. A negative offset mirrors this to the left and top.
void QBObject::drawShadow(QBDrawContext& dc, const QBRectangle& rect, int16_t offset) const {
  if (offset == 0) return;
  setDrawColor(dc, QB_SLOT_SHADOW, false, false);
  const int32_t x = rect.x;
  const int32_t y = rect.y;
  const int32_t w = rect.width;
  const int32_t h = rect.height;
  if (offset > 0) {
    dc.fillRect(make_rect(x + w, y + offset, offset, h));
    dc.fillRect(make_rect(x + offset, y + h, w - offset, offset));
  } else {
    const int32_t k = -static_cast<int32_t>(offset);
    dc.fillRect(make_rect(x - k, y - k, k, h));
    dc.fillRect(make_rect(x, y - k, w - k, k));
  }
}

void QBObject::drawBorder(QBDrawContext& dc, const QBRectangle& rect, uint16_t count) const {
  setDrawColor(dc, QB_SLOT_BORDER, false, false);
  int32_t x = rect.x;
  int32_t y = rect.y;
  int32_t w = rect.width;
  int32_t h = rect.height;
  // Each pass moves in by one pixel on every side and stops when either side is used up, whatever
  // the count: a 5x9 rectangle gets rings of 5x9, 3x7 and 1x5 at most.
  for (uint16_t i = 0; i < count && w > 0 && h > 0; ++i) {
    dc.drawRect(make_rect(x, y, w, h));
    ++x;
    ++y;
    w -= 2;
    h -= 2;
  }
}

void QBObject::draw3DBorder(QBDrawContext& dc, const QBRectangle& rect, uint16_t style, uint16_t width) const {
  if (QBlookandfeel == QB_LOOK_NONE) return;
  // Half the height is the limit, so rings from the top and bottom cannot cross. This comes before
  // the choice of form below: a width of 4 in a height of 5 becomes 2 and can take the four-edge
  // form.
  width = std::min<uint16_t>(width, rect.height / 2);
  if (width == 0) return;
  const bool pressed = style == 2 || style == 3;
  const int32_t x = rect.x;
  const int32_t y = rect.y;
  // The far edges are inclusive: x 10 with width 20 ends at 29.
  const int32_t right = x + rect.width - 1;
  const int32_t bottom = y + rect.height - 1;

  if (QBlookandfeel == QB_LOOK_MOTIF || width != 2) {
    QBSegment* lower = engine_alloc_array<QBSegment>(2ull * width);
    QBSegment* upper = engine_alloc_array<QBSegment>(2ull * width);
    if (lower != nullptr && upper != nullptr) {
      for (uint16_t i = 0; i < width; ++i) {
        const int16_t x0 = qb_to_coord(x + i);
        const int16_t y0 = qb_to_coord(y + i);
        const int16_t x1 = qb_to_coord(right - i);
        const int16_t y1 = qb_to_coord(bottom - i);
        // Each ring puts its right and bottom sides in `lower` and its left and top sides in
        // `upper`. `upper` is drawn second, so its colour wins at the top-right and bottom-left
        // corners that both touch.
        lower[2 * i] = QBSegment{x1, y0, x1, y1};
        lower[2 * i + 1] = QBSegment{x0, y1, x1, y1};
        upper[2 * i] = QBSegment{x0, y0, x0, y1};
        upper[2 * i + 1] = QBSegment{x0, y0, x1, y0};
      }
      const uint16_t count = static_cast<uint16_t>(2 * width);
      setDrawColor(dc, QB_SLOT_BOTTOM, pressed, false);
      dc.drawSegments(lower, count);
      setDrawColor(dc, QB_SLOT_TOP, pressed, false);
      dc.drawSegments(upper, count);
    }
    engine_delete(lower);
    engine_delete(upper);
    return;
  }

  // Styles 1 and 3 swap the two left-top edges: the top colour goes to the inner edge, and the
  // outer one takes black, gray or the background. The four edges are drawn in a fixed order
  // because they share corner pixels, and the last one drawn keeps them.
  const bool raised_form = style == 1 || style == 3;
  // Outer left-top edge.
  if (!raised_form) {
    setDrawColor(dc, QB_SLOT_TOP, pressed, false);
  } else if (pressed) {
    select_solid(dc, dc.getBlack());
  } else if ((getFlags() & QB_FLAG_OPAQUE) != 0) {
    select_solid(dc, dc.getGray());
  } else {
    setDrawColor(dc, QB_SLOT_BACK, false, false);
  }
  draw_edge(dc, x, bottom, x, y, right, y);
  // Inner left-top edge.
  if (raised_form) {
    setDrawColor(dc, QB_SLOT_TOP, pressed, false);
  } else if (pressed) {
    select_solid(dc, dc.getBlack());
  } else {
    setDrawColor(dc, QB_SLOT_BACK, false, false);
  }
  draw_edge(dc, x + 1, bottom - 1, x + 1, y + 1, right - 1, y + 1);
  // Inner right-bottom edge; the Appearance Manager and Macintosh looks keep the
  // colour of the edge before in the pressed style 2.
  const bool keep = style == 2 && (QBlookandfeel == QB_LOOK_APPEARANCE_MANAGER || QBlookandfeel == QB_LOOK_MACINTOSH);
  if (!keep && pressed) {
    // A pressed field with an owner takes this edge from the owner's background, so that it blends
    // with what surrounds the field.
    const QBObject* back_of = getType() == QB_TYPE_FIELD && getOwner() != nullptr ? getOwner() : this;
    back_of->setDrawColor(dc, QB_SLOT_BACK, false, false);
  } else if (!keep) {
    setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
  }
  draw_edge(dc, x + 1, bottom - 1, right - 1, bottom - 1, right - 1, y + 1);
  // Outer right-bottom edge.
  if (pressed) {
    setDrawColor(dc, QB_SLOT_TOP, pressed, false);
  } else {
    select_solid(dc, dc.getBlack());
  }
  draw_edge(dc, x, bottom, right, bottom, right, y);
}

// Moves this object without resizing it. Codes 1 to 5 act on x and 6 to 10 on y, and any other
// value leaves that axis alone. With `other` at x 100 and 40 wide and this object 20 wide, codes 1
// to 5 give x 80, 100, 110, 120 and 140.
void QBObject::positionRect(const QBRectangle& other, uint16_t horizontal, uint16_t vertical) {
  const int32_t w = rect_.width;
  const int32_t h = rect_.height;
  switch (horizontal) {
    case 1: rect_.x = qb_to_coord(other.x - w); break;
    case 2: rect_.x = other.x; break;
    case 3: rect_.x = qb_to_coord(other.x - (w - other.width) / 2); break;
    case 4: rect_.x = qb_to_coord(other.x + other.width - w); break;
    case 5: rect_.x = qb_to_coord(other.x + other.width); break;
    default: break;
  }
  switch (vertical) {
    case 6: rect_.y = qb_to_coord(other.y - h); break;
    case 7: rect_.y = other.y; break;
    case 8: rect_.y = qb_to_coord(other.y - (h - other.height) / 2); break;
    case 9: rect_.y = qb_to_coord(other.y + other.height - h); break;
    case 10: rect_.y = qb_to_coord(other.y + other.height); break;
    default: break;
  }
}
