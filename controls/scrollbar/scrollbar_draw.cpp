// The scrollbar on the screen: where its track, arrows and thumb lie, how it draws
// in its three styles, and how the mouse and the repeat timer move it.
#include <cmath>
#include <cstring>

#include "controls/scrollbar/scrollbar.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/modifiers.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "expressions/base/globals.h"
#include "objects/base/globals.h"

namespace {

// Turns the scrollbar's value into pixels and the mouse back into values. geometry works out the
// track, arrows and thumb afresh from the rectangle, the value and the look; drawing and hit
// testing both rely on it, so a press hits what is shown. A press goes from mouseDown through
// partAt to a jump to one end, a thumb drag carried on by mouseMove, or a held part that timer
// repeats until mouseUp. These share the pressed and dragging bits in state_, the part pressed and
// the held mark, which mouseUp clears together. After a step, followOwner lets the owner of a
// scrollbar without messages catch up.
constexpr uint8_t kInkNoOp = 5;
// The shortest proportional thumb in pixels, so that a tiny thumb size can still be grabbed. The
// Macintosh look uses the track's thickness instead.
constexpr int32_t kMinimumThumb = 8;
// The thumb's length in pixels when proportional thumbs are off; geometry and mouseMove must both
// use it, or a drag would drift from the pointer.
constexpr int32_t kFixedThumb = 17;
// A bit in the state_ word inherited from the control, so it must not collide with the bits used
// there.
constexpr uint32_t kStateDragging = 0x2000;
// This name is never queued: mouseDown calls timer with it directly. Only the second name waits in
// QBpending, so it is the only one mouseUp has to cancel.
constexpr char kRepeatFirst[] = "internal";
constexpr char kRepeatNext[] = "internal2";

// Holds a coordinate at the 16-bit limits, where a plain cast would wrap it to the other side of
// the screen.
int16_t narrow16(int64_t v) { return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }
// A negative size becomes 0, so callers may subtract borders without checking first.
uint16_t extent16(int64_t v) { return static_cast<uint16_t>(v <= 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v); }

// A rectangle too small for the border collapses to size 0: 3 pixels wide, inset by 2, leaves a
// width of 0.
QBRectangle inset(const QBRectangle& r, int32_t by) {
  return QBRectangle{narrow16(int64_t{r.x} + by), narrow16(int64_t{r.y} + by), extent16(int64_t{r.width} - 2 * by),
                     extent16(int64_t{r.height} - 2 * by)};
}

// A fraction of a length, with a zero divisor giving no movement.
double ratio(double part, double whole) { return whole != 0 && std::isfinite(part / whole) ? part / whole : 0; }

}  // namespace

// The owner pulls the new values itself through readScrollbars. The cast gives null for a missing
// owner or one that is no control, and then nothing happens.
void QBScrollbar::followOwner() {
  if (!isOwnScrollbar()) return;
  if (QBControl* owner = dynamic_cast<QBControl*>(getOwner())) owner->readScrollbars();
}

// Nothing is cached, so callers must fetch a new result after the value or rectangle changes.
// Positions are in the same coordinates as rect_, not relative to the track. A progress bar gets
// only a track: no arrows and no thumb.
QBScrollbar::Geometry QBScrollbar::geometry() const {
  Geometry g;
  g.horizontal = rect_.width > rect_.height;
  g.track = rect_;
  const bool vertical_scale = isScale() && !g.horizontal;
  // A horizontal scale outside the Motif look keeps the whole rectangle, border or not.
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0 && (!isScale() || QBlookandfeel == QB_LOOK_MOTIF || vertical_scale)) {
    g.track = inset(rect_, QBlookandfeel == QB_LOOK_MACINTOSH ? 1 : border_width_);
  }
  g.start = g.horizontal ? g.track.x : g.track.y;
  g.length = g.horizontal ? g.track.width : g.track.height;
  g.thickness = g.horizontal ? g.track.height : g.track.width;
  const double range = end_value_ - start_value_;
  const double magnitude = std::fabs(range);
  if (isOrdinary()) {
    // The arrows are square, as long as the track is thick.
    g.arrows = g.thickness;
    // Needs more room than the two arrows and one more square: a track 16 thick must be longer
    // than 48 to get a thumb.
    if (thumb_size_ == 0 || g.length <= 3 * g.thickness) return g;
    g.has_thumb = true;
    const int64_t first = int64_t{g.start} + g.thickness;
    if (QBproportionalthumbs) {
      // The extra pixel makes up for the fractions cut off below. With a track from 0, 200 long
      // and 16 thick, usable is 169; a thumb of 8192 in 0 to 65535 is 21 long, and at the last
      // value, 57343, it starts at 163 and ends at 184, where the far arrow begins.
      const double usable = static_cast<double>(int64_t{g.length} - 2 * g.thickness + 1);
      if (range != 0 && thumb_size_ < magnitude) {
        double begin = static_cast<double>(first) + usable * ratio(thumb_position_ - start_value_, range);
        double size = usable * ratio(thumb_size_, magnitude);
        const double minimum = QBlookandfeel == QB_LOOK_MACINTOSH ? g.thickness : kMinimumThumb;
        if (size < minimum) {
          // Lengthening the thumb would push it over the far arrow, so its start moves back by a
          // share that grows with the value. In the same track, with range 0 to 100 and thumb size
          // 1, the natural 1.69 pixels become 8; at 99 the start goes from 183.31 back to about
          // 177, and the far edge stays at 185.
          begin -= std::fabs(thumb_position_ + thumb_size_ - start_value_) * ratio(minimum - size, magnitude);
          // Near the start value that shift could reach into the first arrow.
          if (begin < static_cast<double>(first)) begin = static_cast<double>(first);
          size = minimum;
        }
        g.thumb_start = static_cast<int32_t>(begin);
        g.thumb_length = static_cast<int32_t>(size);
      } else {
        // The thumb covers the whole range, or the range is empty: it fills the space between the
        // arrows exactly.
        g.thumb_start = static_cast<int32_t>(first);
        g.thumb_length = static_cast<int32_t>(usable - 1);
      }
    } else {
      // The value stops one thumb size short of the end, so that length is taken off the range.
      // The ratio then reaches 1 at the last value, and the fixed thumb touches the far arrow.
      const double span = range >= 0 ? range - thumb_size_ : range + thumb_size_;
      const double room = static_cast<double>(int64_t{g.length} - 2 * g.thickness - kFixedThumb);
      g.thumb_start = static_cast<int32_t>(static_cast<double>(first) + room * ratio(thumb_position_ - start_value_, span));
      g.thumb_length = kFixedThumb;
    }
    return g;
  }
  if (isScale()) {
    g.has_thumb = true;
    if (!g.horizontal) {
      g.thumb_length = 30;
      g.thumb_thickness = g.thickness;
    } else if (QBlookandfeel == QB_LOOK_MOTIF) {
      g.thumb_length = 30;
      g.thumb_thickness = g.thickness;
    } else {
      // Small scales get a thumb in proportion: a thickness of 20 gives 8 by 14 pixels, and
      // anything above 25 gives 11 by 20. What is left below the thumb has to hold the tick marks.
      g.thumb_length = g.thickness > 25 ? 11 : g.thickness * 11 / 26;
      g.thumb_thickness = g.thickness > 25 ? 20 : g.thickness - 6;
    }
    // Scales have no arrows, so the thumb travels the whole track less its own length.
    g.thumb_start = static_cast<int32_t>(g.start + (int64_t{g.length} - g.thumb_length) *
                                                       ratio(thumb_position_ - start_value_, range));
  }
  return g;
}

// Makes sense only when geometry found a thumb. Across the track the thumb starts at the top or
// left edge; on a scale it may be thinner than the track.
QBRectangle QBScrollbar::thumbRect(const Geometry& g) const {
  if (g.horizontal) {
    const int32_t thick = isScale() ? g.thumb_thickness : g.thickness;
    return QBRectangle{narrow16(g.thumb_start), g.track.y, extent16(g.thumb_length), extent16(thick)};
  }
  const int32_t thick = isScale() ? g.thumb_thickness : g.thickness;
  return QBRectangle{g.track.x, narrow16(g.thumb_start), extent16(thick), extent16(g.thumb_length)};
}

void QBScrollbar::drawArrow(QBDrawContext& dc, const QBRectangle& box, bool forward, bool horizontal,
                            bool pressed) const {
  setDrawColor(dc, QB_SLOT_BACK, pressed, false);
  dc.fillRect(box);
  draw3DBorder(dc, box, pressed ? 2 : 1, 2);
  if (isDisabled()) {
    setDrawColor(dc, QB_SLOT_SHADOW, false, false);
  } else {
    setDrawColor(dc, QB_SLOT_FORE, false, false);
  }
  const int32_t cx = box.x + box.width / 2;
  const int32_t cy = box.y + box.height / 2;
  // The triangle is half as wide as the shorter side and a quarter as deep. In a box of 16 at 0
  // the centre is 8 and half is 4, so a forward tip lies at 11 and its base at 7.
  const int32_t half = (box.width < box.height ? box.width : box.height) / 4;
  // In a box under 4 pixels there is no room for a triangle; the background and border are already
  // drawn.
  if (half < 1) return;
  QBPoint points[3];
  if (horizontal) {
    // The tip goes a little past the centre and the base a little behind it, so the triangle looks
    // centred.
    const int32_t tip = forward ? cx + half / 2 + 1 : cx - half / 2 - 1;
    const int32_t back = forward ? tip - half : tip + half;
    points[0] = QBPoint{narrow16(tip), narrow16(cy)};
    points[1] = QBPoint{narrow16(back), narrow16(cy - half)};
    points[2] = QBPoint{narrow16(back), narrow16(cy + half)};
  } else {
    const int32_t tip = forward ? cy + half / 2 + 1 : cy - half / 2 - 1;
    const int32_t back = forward ? tip - half : tip + half;
    points[0] = QBPoint{narrow16(cx), narrow16(tip)};
    points[1] = QBPoint{narrow16(cx - half), narrow16(back)};
    points[2] = QBPoint{narrow16(cx + half), narrow16(back)};
  }
  dc.fillPolygon(points, 3);
}

void QBScrollbar::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  (void)dirty;
  // Done before the early return, so the flag follows the rectangle even when the ink draws
  // nothing.
  setFlag(rect_.width > rect_.height, QB_SCROLLBAR_HORIZONTAL);
  if (ink_ == kInkNoOp) return;
  const Geometry g = geometry();
  // The track.
  if (isOrdinary() && QBlookandfeel == QB_LOOK_WINDOWS_95) {
    setDrawColor(dc, QB_SLOT_SHADOW, false, false);
    dc.fillRect(g.track);
    setDrawColor(dc, QB_SLOT_BACK, false, false);
    // The patterned fill in the back colour lies over the solid shadow colour, so the track shows
    // a mix of both.
    dc.setFillStyle(QB_FILL_GRAY, nullptr, g.track.x, g.track.y);
    dc.fillRect(g.track);
    // Put back to solid, because the arrows and thumb below use the same drawing context.
    dc.setFillStyle(QB_FILL_SOLID, nullptr, 0, 0);
  } else {
    setDrawColor(dc, isProgress() ? QB_SLOT_BACK : QB_SLOT_SHADOW, false, false);
    if (isScale()) setDrawColor(dc, QB_SLOT_BACK, false, false);
    dc.fillRect(g.track);
  }
  // Both arrows must fit. Between two and three thicknesses the scrollbar therefore shows arrows
  // but no thumb.
  if (isOrdinary() && g.arrows > 0 && g.length >= 2 * g.arrows) {
    const int64_t end = int64_t{g.start} + g.length - g.arrows;
    const QBRectangle first = g.horizontal ? QBRectangle{g.track.x, g.track.y, extent16(g.arrows), g.track.height}
                                           : QBRectangle{g.track.x, g.track.y, g.track.width, extent16(g.arrows)};
    const QBRectangle second = g.horizontal
                                   ? QBRectangle{narrow16(end), g.track.y, extent16(g.arrows), g.track.height}
                                   : QBRectangle{g.track.x, narrow16(end), g.track.width, extent16(g.arrows)};
    drawArrow(dc, first, false, g.horizontal, arrow_held_ && pressed_part_ == QB_SBPART_LINE_DEC);
    drawArrow(dc, second, true, g.horizontal, arrow_held_ && pressed_part_ == QB_SBPART_LINE_INC);
  }
  if (isProgress()) {
    const QBRectangle bar = inset(g.track, 1);
    const int32_t length = g.horizontal ? bar.width : bar.height;
    const int32_t across = g.horizontal ? bar.height : bar.width;
    const int64_t filled = static_cast<int64_t>(length * progressFraction());
    // Blocks are two thirds as long as the bar is thick, with gaps of 2 pixels. A bar 12 thick and
    // filled for 25 pixels draws blocks of 8, 8 and 5 at 0, 10 and 20.
    int32_t block = across * 2 / 3;
    // A very thin bar would give a block of 0 pixels and pieces with nothing in them.
    if (block < 1) block = 1;
    setDrawColor(dc, QB_SLOT_HILITE, false, false);
    for (int64_t at = 0; at < filled; at += block + 2) {
      const int64_t size = at + block > filled ? filled - at : block;
      // A vertical bar fills from the bottom up, so its offset is taken from the lower edge.
      const QBRectangle piece = g.horizontal ? QBRectangle{narrow16(bar.x + at), bar.y, extent16(size), bar.height}
                                             : QBRectangle{bar.x, narrow16(int64_t{bar.y} + bar.height - at - size),
                                                           bar.width, extent16(size)};
      dc.fillRect(piece);
    }
  }
  if (isScale()) drawScale(dc, g);
  // A disabled scrollbar shows its track without a thumb. Scales have already drawn theirs in
  // drawScale.
  if (g.has_thumb && !isDisabled() && !isScale()) {
    const QBRectangle thumb = thumbRect(g);
    setDrawColor(dc, QB_SLOT_BACK, false, false);
    dc.fillRect(thumb);
    if ((flags_ & QB_FLAG_THREE_D) != 0) {
      draw3DBorder(dc, thumb, 1, 2);
    } else {
      drawBorder(dc, thumb, 1);
    }
  }
  // Drawn last and around the full rectangle, so no part of the track or thumb covers it.
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0 && border_width_ > 0) {
    if ((flags_ & QB_FLAG_THREE_D) != 0) {
      draw3DBorder(dc, rect_, 2, border_width_);
    } else {
      drawBorder(dc, rect_, border_width_);
    }
  }
}

void QBScrollbar::drawScale(QBDrawContext& dc, const Geometry& g) {
  const QBRectangle thumb = thumbRect(g);
  if (g.horizontal && QBlookandfeel != QB_LOOK_MOTIF) {
    // A groove near the top, a pentagon thumb pointing down, and the tick marks.
    const int32_t groove = g.track.y + (thumb.height > 6 ? thumb.height / 2 - 1 : 2);
    // The groove begins and ends half a thumb inside the track, where the thumb's point stands at
    // the two ends of the range. With a track of 200 from 0 and a thumb of 11, it runs from 5 to
    // 194.
    const int32_t left = g.track.x + thumb.width / 2;
    const int32_t right = g.track.x + g.track.width - thumb.width / 2 - 1;
    setDrawColor(dc, QB_SLOT_SHADOW, false, false);
    dc.drawLine(narrow16(left), narrow16(groove), narrow16(right), narrow16(groove));
    setDrawColor(dc, QB_SLOT_FORE, false, false);
    dc.drawLine(narrow16(left), narrow16(groove + 1), narrow16(right), narrow16(groove + 1));
    setDrawColor(dc, QB_SLOT_TOP, false, false);
    dc.drawLine(narrow16(left), narrow16(groove + 2), narrow16(right), narrow16(groove + 2));
    if (!isDisabled()) {
      const int32_t tx = thumb.x;
      const int32_t ty = thumb.y;
      const int32_t tw = thumb.width;
      const int32_t th = thumb.height;
      const int32_t point = tw / 2;
      // Runs clockwise from the top left corner, with the point at index 3. The outlines below
      // pick corners by index, so the order must stay.
      const QBPoint shape[5] = {{narrow16(tx), narrow16(ty)},
                                {narrow16(tx + tw - 1), narrow16(ty)},
                                {narrow16(tx + tw - 1), narrow16(ty + th - 1 - point)},
                                {narrow16(tx + point), narrow16(ty + th - 1)},
                                {narrow16(tx), narrow16(ty + th - 1 - point)}};
      setDrawColor(dc, QB_SLOT_BACK, false, false);
      dc.fillPolygon(shape, 5);
      const QBPoint lit[3] = {shape[4], shape[0], shape[1]};
      setDrawColor(dc, QB_SLOT_TOP, false, false);
      dc.drawLines(lit, 3);
      const QBPoint dark[3] = {shape[1], shape[2], shape[3]};
      setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
      dc.drawLines(dark, 3);
      setDrawColor(dc, QB_SLOT_FORE, false, false);
      dc.drawLine(shape[3].x, shape[3].y, shape[4].x, shape[4].y);
    }
    // Tick marks: only the two ends when the step is not positive or the marks would
    // be closer than 2 pixels.
    const int32_t tick_top = thumb.y + thumb.height + 2;
    // The same distance a held page press moves, so one mark stands for one repeat step. With 8192
    // and 512 the step is 7680, and a range of 65535 gives 8 intervals with 9 marks.
    const double step = page_increment_ - line_increment_;
    const double span = end_value_ - start_value_;
    int64_t intervals = 1;
    if (step > 0) {
      const double n = std::fabs(span) / step;
      // The upper limit keeps the conversion to an integer valid when the step is tiny compared
      // with the range.
      if (std::isfinite(n) && n >= 1 && n < 1e6) intervals = static_cast<int64_t>(n);
    }
    const int64_t width = int64_t{right} - left;
    if (intervals < 1 || width / intervals < 2) intervals = 1;
    dc.setForeground(dc.getBlack());
    for (int64_t i = 0; i <= intervals; ++i) {
      // Multiplying before dividing spreads the rounding over the marks and puts the last one
      // exactly on the right end of the groove.
      const int64_t x = left + width * i / intervals;
      const int32_t length = i == 0 || i == intervals ? 4 : 3;
      dc.drawLine(narrow16(x), narrow16(tick_top), narrow16(x), narrow16(tick_top + length - 1));
    }
    return;
  }
  // What follows is the Motif or vertical scale; disabled, it shows only the track that draw has
  // painted.
  if (isDisabled()) return;
  setDrawColor(dc, QB_SLOT_BACK, false, false);
  dc.fillRect(thumb);
  draw3DBorder(dc, thumb, 1, 2);
  // A centre line across the thumb.
  if (g.horizontal) {
    // Two lines side by side in the dark and light border colours look like a notch; they stop
    // short of the 2-pixel border.
    const int32_t cx = thumb.x + thumb.width / 2;
    setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
    dc.drawLine(narrow16(cx - 1), narrow16(thumb.y + 2), narrow16(cx - 1), narrow16(thumb.y + thumb.height - 3));
    setDrawColor(dc, QB_SLOT_TOP, false, false);
    dc.drawLine(narrow16(cx), narrow16(thumb.y + 2), narrow16(cx), narrow16(thumb.y + thumb.height - 3));
  } else {
    const int32_t cy = thumb.y + thumb.height / 2;
    setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
    dc.drawLine(narrow16(thumb.x + 2), narrow16(cy - 1), narrow16(thumb.x + thumb.width - 3), narrow16(cy - 1));
    setDrawColor(dc, QB_SLOT_TOP, false, false);
    dc.drawLine(narrow16(thumb.x + 2), narrow16(cy), narrow16(thumb.x + thumb.width - 3), narrow16(cy));
  }
}

// Expects a fresh geometry. Points before or beyond the track are not refused: they count as the
// nearer arrow, or as the track on that side of the thumb.
uint16_t QBScrollbar::partAt(int16_t x, int16_t y, const Geometry& g) const {
  const int32_t along = (g.horizontal ? x : y) - g.start;
  const bool shift = (QBmodifierstate & QB_MOD_SHIFT) != 0;
  if (isOrdinary()) {
    if (along < g.arrows) return shift ? QB_SBPART_BEGINNING : QB_SBPART_LINE_DEC;
    if (along >= g.length - g.arrows) return shift ? QB_SBPART_END : QB_SBPART_LINE_INC;
  }
  // Without a thumb to compare with, the middle of the track divides the two page directions.
  if (!g.has_thumb) return along < g.length / 2 ? QB_SBPART_PAGE_DEC : QB_SBPART_PAGE_INC;
  const int32_t at = along + g.start;
  // The first pixel of the thumb belongs to it and the one after its last does not, matching the
  // drawn rectangle.
  if (at < g.thumb_start) return QB_SBPART_PAGE_DEC;
  if (at >= g.thumb_start + g.thumb_length) return QB_SBPART_PAGE_INC;
  return QB_SBPART_THUMB;
}

bool QBScrollbar::mouseDown(uint16_t button) {
  const bool own = isOwnScrollbar();
  // A scrollbar that belongs to a field or group works whatever tool is chosen; others can be
  // operated only with the browse tool.
  const uint16_t tool = own ? uint16_t{QB_TOOL_BROWSE} : currentTool();
  if (tool != QB_TOOL_BROWSE) return QBControl::mouseDown(button);
  // A second button pressed during a press is swallowed, so it cannot replace the part already
  // held.
  if ((state_ & QB_CSTATE_PRESSED) != 0) return true;
  state_ |= QB_CSTATE_PRESSED;
  const char digit[2] = {static_cast<char>('0' + (button % 10)), '\0'};
  const QBString which(digit, 1);
  const QBMessageStatus status = sendMessageWithString("mouseDown"_qb, which);
  // Only this middle-button jump can be stopped by a script that handles "mouseDown"; a press with
  // button 1 acts in any case.
  if (button == 2 && !isProgress() && status != QBMessageStatus::kHandled) {
    // The middle button drags the thumb to the point.
    const Geometry g = geometry();
    double origin = start_value_;
    // Starts half a thumb early, so that the centre of the thumb, not its edge, lands on the
    // pointer.
    if (QBproportionalthumbs && isOrdinary()) origin += end_value_ > start_value_ ? -thumb_size_ / 2 : thumb_size_ / 2;
    const double margin = isScale() ? 15 : QBproportionalthumbs ? g.thickness - 1 : 8;
    const double offset = (g.horizontal ? mousex_ : mousey_) - g.start;
    drag_start_value_ = origin;
    state_ |= kStateDragging;
    // With a proportional track 200 long and 16 thick the margin is 15: a click at 100 gives 85 /
    // 170 = 0.5, so 0 to 65535 with a thumb of 8192 yields 32767.5 - 4096 = 28671.5.
    setValue(origin + (end_value_ - start_value_) * ratio(offset - margin, g.length - 2 * margin), "scrollbarDrag");
    followOwner();
    return true;
  }
  // A progress bar takes the press and its message but never moves by the mouse.
  if (button != 1 || isProgress()) return true;
  const Geometry g = geometry();
  pressed_part_ = partAt(mousex_, mousey_, g);
  // mouseMove measures a thumb drag from this point.
  drag_x_ = mousex_;
  drag_y_ = mousey_;
  switch (pressed_part_) {
    case QB_SBPART_BEGINNING:
    case QB_SBPART_END:
      // A jump to an end is done once and does not repeat while the button stays down.
      step(pressed_part_);
      followOwner();
      break;
    case QB_SBPART_THUMB:
      drag_start_value_ = thumb_position_;
      state_ |= kStateDragging;
      break;
    default:
      // Must be set before the call below, because timer ignores a part that is not held. That
      // call makes the first step at once and queues the next.
      arrow_held_ = true;
      timer(kRepeatFirst, nullptr);
      // The step may not have moved the value, yet the arrow still has to appear pressed.
      if (isOpen()) redraw(rect_, false);
      break;
  }
  return true;
}

bool QBScrollbar::mouseMove(int16_t x, int16_t y) {
  if ((state_ & kStateDragging) == 0) return QBControl::mouseMove(x, y);
  mousex_ = x;
  mousey_ = y;
  const Geometry g = geometry();
  // The distance is taken from the press, not from the last move, so rounding does not add up, and
  // a thumb brought back to where it was grabbed returns to its old value.
  const int32_t d = g.horizontal ? x - drag_x_ : y - drag_y_;
  const double span = end_value_ - start_value_;
  int32_t length;
  if (isScale()) {
    length = g.length - (QBlookandfeel == QB_LOOK_WINDOWS_95 ? 11 : 30 - 2 * border_width_);
  } else if (QBproportionalthumbs) {
    // The same length geometry uses to place the thumb, so it keeps up with the pointer. For 169
    // pixels and a range of 65535, one pixel is worth about 388.
    length = g.length - 2 * g.thickness + 1;
  } else {
    length = g.length - 2 * g.thickness - kFixedThumb;
  }
  const double factor = ratio(QBproportionalthumbs || isScale() ? span : span - thumb_size_, length);
  // A pointer dragged past the track needs no check here, because setValue clamps the result.
  setValue(drag_start_value_ + d * factor, "scrollbarDrag");
  followOwner();
  return true;
}

bool QBScrollbar::mouseUp(uint16_t button) {
  const bool own = isOwnScrollbar();
  if (!own && currentTool() != QB_TOOL_BROWSE) return QBControl::mouseUp(button);
  // No press is open here, for example because timer has already ended it.
  if ((state_ & QB_CSTATE_PRESSED) == 0) return false;
  // Everything held is cleared before the message goes out, so its handler finds the scrollbar at
  // rest.
  state_ &= ~uint32_t{QB_CSTATE_PRESSED | kStateDragging};
  const bool was_held = arrow_held_;
  arrow_held_ = false;
  pressed_part_ = QB_SBPART_THUMB;
  // Without this a queued repeat would still arrive after the release.
  QBpending.cancelMessage(this, kRepeatNext);
  if (was_held && isOpen()) redraw(rect_, false);
  const char digit[2] = {static_cast<char>('0' + (button % 10)), '\0'};
  // The right and lower edges do not belong to the scrollbar. A release outside sends
  // "mouseRelease" in place of "mouseUp".
  const bool inside = mousex_ >= rect_.x && mousex_ < rect_.x + rect_.width && mousey_ >= rect_.y &&
                      mousey_ < rect_.y + rect_.height;
  sendMessageWithString(inside ? "mouseUp"_qb : "mouseRelease"_qb, QBString(digit, 1));
  return true;
}

// The second press of a double click counts as a normal one, so quick clicks on an arrow each make
// a step.
bool QBScrollbar::doubleDown(uint16_t button) { return button == 1 ? mouseDown(button) : QBControl::doubleDown(button); }

// Has to match doubleDown: the press it opened through mouseDown is closed by mouseUp.
bool QBScrollbar::doubleUp(uint16_t button) { return button == 1 ? mouseUp(button) : QBControl::doubleUp(button); }

void QBScrollbar::timer(const char* name, QBParameter* params) {
  const bool first = strcmp(name, kRepeatFirst) == 0;
  if (!first && strcmp(name, kRepeatNext) != 0) {
    QBControl::timer(name, params);
    return;
  }
  // A repeat that arrives after the release does nothing and queues no other, which ends the
  // chain.
  if ((state_ & QB_CSTATE_PRESSED) == 0 || !arrow_held_) return;
  // Ends the press itself if button 1 is already up but no release came. The first call skips this
  // test, as it comes straight from mouseDown.
  if (!first && (QBbuttonstate & 1) == 0) {
    mouseUp(1);
    return;
  }
  // Queued before the step, because the step's message may run a script; a release during it then
  // finds the repeat and can cancel it. The first wait is the delay, later ones the repeat rate.
  QBpending.addMessage(this, kRepeatNext, first ? QBrepeatdelay : QBrepeatrate);
  // One line less than a page, so a line of the old view stays in sight: 8192 - 512 moves by 7680.
  // The page keys go through step and move the full page.
  const double page = page_increment_ - line_increment_;
  switch (pressed_part_) {
    case QB_SBPART_LINE_DEC:
    case QB_SBPART_LINE_INC:
      step(pressed_part_);
      break;
    case QB_SBPART_PAGE_DEC:
    case QB_SBPART_PAGE_INC: {
      // A page step stops once the thumb has reached the pointer.
      const Geometry g = geometry();
      // The repeat stays queued, so paging goes on if the pointer moves further along while the
      // button is held.
      if (partAt(mousex_, mousey_, g) != pressed_part_) break;
      const bool back = pressed_part_ == QB_SBPART_PAGE_DEC;
      setValue(thumb_position_ + (back ? -page : page), back ? "scrollbarPageDec" : "scrollbarPageInc");
      break;
    }
    default:
      break;
  }
  followOwner();
}
