// Drawing a graphic: the fill in the back colour, the outline in the fore colour with
// the caps and joins of its style, the arrowheads, the markers, the label, the border
// and the selection handles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/graphic/graphic.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/font.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "objects/base/textstyle.h"

namespace {

// Paints a graphic in layers: focus border, fill, outline with its arrowheads, markers, label,
// border, and last the selection handles. draw picks the layers from the flags, the ink and the
// creation state, and hands one inner rectangle to fill, outline and label. Fill and outline share
// the cached vertices of a regular polygon, while lists of points and the marker shape are first
// cut into runs at their separators. Colour, pen and dashes are state of the drawing context, so
// the order of the calls that set them matters.
constexpr uint8_t kInkNoop = 5;
constexpr uint16_t kBorderStyle = 2;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180;

// Converting a double outside the range of int16_t is undefined in C++, so the value is limited
// first: 40000 becomes 32767. The fraction is then dropped toward zero, 12.9 giving 12.
int16_t clamp16(double value) { return static_cast<int16_t>(std::clamp(value, -32767.0, 32767.0)); }

// The ink set on the display while the graphic draws, and copy again after.
class InkScope {
 public:
  // The cast gives null when the context is not a display, and then neither the constructor nor
  // the destructor changes an ink.
  InkScope(QBDrawContext& dc, uint8_t ink) : display_(ink != QB_INK_SRC_COPY ? dynamic_cast<QBDisplay*>(&dc) : nullptr) {
    if (display_ != nullptr) display_->setFunction(ink);
  }
  // Sets copy, not the ink found on entry, so a scope nested in another would end the outer one's
  // ink early.
  ~InkScope() {
    if (display_ != nullptr) display_->setFunction(QB_INK_SRC_COPY);
  }
  InkScope(const InkScope&) = delete;
  InkScope& operator=(const InkScope&) = delete;

 private:
  QBDisplay* display_;  // borrowed: the display drawn on, null when the ink is copy
};

// Visits each run of points between separators.
template <class F>
void forEachRun(const QBPoint* points, uint16_t count, F&& f) {
  uint16_t start = 0;
  // Runs one step past the last point, so that the end of the list closes the last run as a
  // separator would. i == count is tested first, so points[count] is not read. A, B, separator, C,
  // D gives two calls of two points each.
  for (uint16_t i = 0; i <= count; ++i) {
    if (i == count || points[i].x == QB_POINT_SEPARATOR) {
      // Two separators in a row, or one at either end of the list, leave an empty run, which is
      // not passed on.
      if (i > start) f(points + start, static_cast<uint16_t>(i - start));
      start = static_cast<uint16_t>(i + 1);
    }
  }
}

// Whether a run spans both directions: not all x equal and not all y equal.
bool spansArea(const QBPoint* points, uint16_t count) {
  bool wide = false;
  bool tall = false;
  // Compares each point with the first. (0,0), (5,0), (9,0) is wide but not tall, so the answer is
  // false. A slanting straight run passes, as just level and upright ones are caught.
  for (uint16_t i = 1; i < count; ++i) {
    wide = wide || points[i].x != points[0].x;
    tall = tall || points[i].y != points[0].y;
  }
  return wide && tall;
}

}  // namespace

void QBGraphic::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  (void)dirty;
  const bool selected = (state_ & QB_STATE_SELECTED) != 0;
  const bool placing_empty = (state_ & QB_CSTATE_CREATING) != 0 && point_count_ == 0 &&
                             (getStyle() == QB_GRAPHIC_POLYGON || getStyle() == QB_GRAPHIC_CURVE);
  // No handles while points are being recorded, nor on a polygon or curve under creation that has
  // no point yet.
  const bool handles = selected && (state_ & QB_GSTATE_RECORDING) == 0 && !placing_empty;
  // Nothing of the graphic itself is drawn with this ink, but a selected one still shows its
  // handles.
  if (ink_ == kInkNoop) {
    if (handles) drawHandles(dc);
    return;
  }
  {
    // The braces end this scope before the handles are drawn, so the handles do not take on the
    // graphic's ink.
    InkScope ink(dc, ink_);
    const int16_t focus = focusBorderWidth();
    if (focus != 0) drawFocusBorder(dc, rect_, static_cast<uint16_t>(focus));
    const QBRectangle area = drawingRect();
    if ((flags_ & QB_FLAG_OPAQUE) != 0) drawFill(dc, area);
    if (line_size_ != 0) drawOutline(dc, area);
    // A marker pen of 0 leaves out the whole marker, its fill included.
    if (hasMarkers() && point_count_ != 0 && marker_line_size_ != 0) drawMarkers(dc);
    if ((flags_ & QB_GRAPHIC_SHOW_NAME) != 0 && (label_ != nullptr || name_ != nullptr)) drawLabel(dc, area);
    // The outline or the markers may have left a wide or dashed pen, which must not carry over
    // into the border.
    dc.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
    if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) {
      // The focus border takes the outermost pixels of rect_, so the control's border starts
      // inside it.
      const QBRectangle inner = util_inset_rect(rect_, focus);
      if ((flags_ & QB_FLAG_THREE_D) != 0) {
        draw3DBorder(dc, inner, kBorderStyle, border_width_);
      } else {
        drawBorder(dc, inner, border_width_);
      }
    }
  }
  if (handles) drawHandles(dc);
}

void QBGraphic::drawFill(QBDrawContext& dc, const QBRectangle& area) {
  setDrawColor(dc, QB_SLOT_BACK, false, false);
  switch (getStyle()) {
    case QB_GRAPHIC_RECTANGLE: dc.fillRect(area); break;
    case QB_GRAPHIC_ROUNDRECT: dc.fillRoundRect(area, round_radius_); break;
    case QB_GRAPHIC_OVAL: dc.fillArc(area, start_angle_, arc_angle_); break;
    case QB_GRAPHIC_REGULAR:
      // makeRegular keeps the vertices it makes, so the outline can use them again. When memory
      // runs out the fill is left out and the drawing goes on.
      if (makeRegular(area)) dc.fillPolygon(regular_points_, regular_count_);
      break;
    case QB_GRAPHIC_POLYGON:
    case QB_GRAPHIC_CURVE:
    case QB_GRAPHIC_LINE:
      forEachRun(points_, point_count_, [&](const QBPoint* run, uint16_t count) {
        // Fewer than three points, or points all on one level or upright line, enclose nothing to
        // fill. Each run is a polygon of its own, so separate pieces are not joined by the fill.
        if (count > 2 && spansArea(run, count)) dc.fillPolygon(run, count);
      });
      break;
    default: break;
  }
}

void QBGraphic::drawOutline(QBDrawContext& dc, const QBRectangle& area) {
  setDrawColor(dc, QB_SLOT_FORE, false, false);
  const uint16_t line_style = dash_count_ != 0 ? QB_LINE_ON_OFF_DASH : QB_LINE_SOLID;
  // The lengths go to the context before the line attributes below ask for a dashed line.
  if (dash_count_ != 0) dc.setDashes(0, dashes_.get(), dash_count_);
  uint16_t cap = QB_CAP_FLAT;
  uint16_t join = QB_JOIN_BEVEL;
  switch (getStyle()) {
    case QB_GRAPHIC_RECTANGLE: join = QB_JOIN_MITER; break;
    case QB_GRAPHIC_ROUNDRECT: break;
    case QB_GRAPHIC_OVAL:
      cap = QB_CAP_ROUND;
      join = QB_JOIN_ROUND;
      break;
    case QB_GRAPHIC_REGULAR: join = QB_JOIN_ROUND; break;
    default:
      if ((flags_ & QB_GRAPHIC_ROUND_ENDS) != 0) {
        cap = QB_CAP_ROUND;
        join = QB_JOIN_ROUND;
      } else {
        // A square cap reaches half the pen's width past the end point and would run on into an
        // arrowhead there. One arrow is enough to make both ends flat.
        cap = (flags_ & (QB_GRAPHIC_START_ARROW | QB_GRAPHIC_END_ARROW)) != 0 ? QB_CAP_FLAT : QB_CAP_SQUARE;
      }
      break;
  }
  dc.setLineAttributes(line_size_, line_style, cap, join);
  switch (getStyle()) {
    case QB_GRAPHIC_RECTANGLE: dc.drawRect(area); break;
    case QB_GRAPHIC_ROUNDRECT: dc.drawRoundRect(area, round_radius_); break;
    case QB_GRAPHIC_OVAL:
      dc.drawArc(area, start_angle_, arc_angle_);
      // A filled arc of less than a full turn also gets its two straight edges, from the centre to
      // each end of the arc.
      if ((flags_ & QB_FLAG_OPAQUE) != 0 && arc_angle_ != 360) {
        const double cx = area.x + area.width / 2;
        const double cy = area.y + area.height / 2;
        // Angles run counter-clockwise while y grows downward, hence the minus before the sine. An
        // area of 100 x 60 at (0,0) with start 0 and arc 90 has its centre at (50,30) and gets
        // lines to (100,30) and (50,0).
        for (const int32_t degrees : {int32_t{start_angle_}, int32_t{start_angle_} + arc_angle_}) {
          const double a = degrees * kDegrees;
          dc.drawLine(clamp16(cx), clamp16(cy), clamp16(cx + std::cos(a) * area.width / 2),
                      clamp16(cy - std::sin(a) * area.height / 2));
        }
      }
      break;
    case QB_GRAPHIC_REGULAR:
      // regular_count_ takes in the repeated first vertex, so these lines close the shape.
      if (makeRegular(area)) dc.drawLines(regular_points_, regular_count_);
      break;
    case QB_GRAPHIC_POLYGON:
    case QB_GRAPHIC_CURVE:
    case QB_GRAPHIC_LINE: {
      forEachRun(points_, point_count_, [&](const QBPoint* run, uint16_t count) {
        if (count >= 2) dc.drawLines(run, count);
      });
      // The arrows belong to the first and last points of the whole list, not to the ends of each
      // run.
      if (point_count_ >= 2 && arrow_size_ != 0) {
        dc.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
        if ((flags_ & QB_GRAPHIC_START_ARROW) != 0) drawArrowhead(dc, points_[1], points_[0]);
        if ((flags_ & QB_GRAPHIC_END_ARROW) != 0) drawArrowhead(dc, points_[point_count_ - 2], points_[point_count_ - 1]);
      }
      break;
    }
    default: break;
  }
}

void QBGraphic::drawArrowhead(QBDrawContext& dc, const QBPoint& from, const QBPoint& tip) const {
  // A separator is no place on the card, and two equal points give no direction, so neither case
  // gets an arrowhead.
  if (from.x == QB_POINT_SEPARATOR || tip.x == QB_POINT_SEPARATOR) return;
  if (from.x == tip.x && from.y == tip.y) return;
  const double length = arrowLength();
  const double theta = std::atan2(static_cast<double>(tip.y) - from.y, static_cast<double>(tip.x) - from.x);
  QBPoint corners[3];
  // The first corner lies ahead of the tip and the other two 135 degrees to either side, behind
  // it. From (0,50) to a tip at (100,50) with length 10, the corners are (110,50), (92,57) and
  // (92,42). They are filled in the colour the outline has set.
  const double turns[3] = {0, 3 * kPi / 4, -3 * kPi / 4};
  for (int i = 0; i < 3; ++i) {
    corners[i].x = clamp16(std::trunc(tip.x + length * std::cos(theta + turns[i])));
    corners[i].y = clamp16(std::trunc(tip.y + length * std::sin(theta + turns[i])));
  }
  dc.fillPolygon(corners, 3);
}

void QBGraphic::drawMarkers(QBDrawContext& dc) const {
  if (marker_points_ == nullptr) return;
  // A scratch copy, refilled for each vertex, so that marker_points_ itself stays around (0,0). It
  // is freed when the method returns.
  QBOwnedBlock<QBPoint> placed(engine_alloc_array<QBPoint>(marker_count_));
  if (placed == nullptr) return;
  const bool filled = (flags_ & QB_GRAPHIC_MARKER_FILLED) != 0;
  for (uint16_t i = 0; i < point_count_; ++i) {
    const QBPoint& vertex = points_[i];
    if (vertex.x == QB_POINT_SEPARATOR) continue;
    memcpy(placed.get(), marker_points_, sizeof(QBPoint) * marker_count_);
    util_translate_points(placed.get(), marker_count_, vertex.x, vertex.y);
    if (filled) {
      setDrawColor(dc, QB_SLOT_BORDER, false, false);
      forEachRun(placed.get(), marker_count_, [&](const QBPoint* run, uint16_t count) {
        if (count > 2) dc.fillPolygon(run, count);
      });
    }
    // The colour is set again for each vertex because the fill above may have changed it. The
    // outline comes second so that the pen lies over the edge of the fill.
    setDrawColor(dc, QB_SLOT_HILITE, false, false);
    dc.setLineAttributes(marker_line_size_, QB_LINE_SOLID, QB_CAP_ROUND, QB_JOIN_ROUND);
    forEachRun(placed.get(), marker_count_, [&](const QBPoint* run, uint16_t count) {
      if (count >= 2) dc.drawLines(run, count);
    });
  }
}

void QBGraphic::drawLabel(QBDrawContext& dc, const QBRectangle& area) const {
  // draw calls this when there is a label or a name, so text is not null here.
  const char* text = label_ != nullptr ? label_.get() : name_.get();
  const char* family = nullptr;
  uint16_t text_height = 0;
  uint16_t size = 0;
  uint16_t style = 0;
  QBFontMetrics* font = nullptr;
  getFontAttributes(family, text_height, size, style, font);
  dc.setFont(family, size, style, font);
  const int32_t ascent = font != nullptr ? static_cast<int32_t>(font->ascent) : 0;
  const int32_t descent = font != nullptr ? static_cast<int32_t>(font->descent) : 0;
  // A set text height wins over the font's own, and without a font the ascent and descent count as
  // 0.
  const int32_t line_height = text_height != 0 ? text_height : ascent + descent;
  uint32_t lines = 1;
  // One line more than there are newlines, so a newline at the end of the text adds an empty last
  // line.
  for (const char* c = text; *c != '\0'; ++c) lines += *c == '\n' ? 1 : 0;
  const int32_t block = static_cast<int32_t>(lines) * line_height;
  // Centres the block of lines in the area. With y 10, height 100 and two lines of 14, the block
  // is 28 high, and the lines start at 46 and 60.
  int32_t top = area.y + (int32_t{area.height} - block) / 2;
  const int32_t border = border_width_;
  const uint32_t align = flags_ & QB_FLAG_TEXT_ALIGN;
  const bool disabled_look = (flags_ & QB_FLAG_DISABLED) != 0 && QBlookandfeel != QB_LOOK_MOTIF;
  QBRectangle single{};
  const char* line = text;
  for (uint32_t n = 0; n < lines; ++n) {
    const char* end = strchr(line, '\n');
    const uint32_t length = static_cast<uint32_t>(end != nullptr ? static_cast<size_t>(end - line) : strlen(line));
    const int32_t width = static_cast<int32_t>(dc.textWidth(font, line, length));
    int32_t x = 0;
    // The lines are placed across by rect_ and its margins, not by area. With x 0, width 100,
    // margins of 4, a border of 1 and a text 40 wide, x is 30 when centred, 57 at the right and 3
    // at the left.
    if (align == 0x200) {
      x = rect_.x + left_margin_ + (int32_t{rect_.width} - left_margin_ - right_margin_ - width) / 2;
    } else if (align == 0x400) {
      x = int32_t{rect_.x} + rect_.width - border - right_margin_ + 2 - width;
    } else {
      x = rect_.x + border + left_margin_ - 2;
    }
    const int32_t baseline = top + ascent;
    // Draws the current line of text with its underline and strikeout, shifted by dx and dy, so
    // that a disabled label can draw it twice.
    auto drawAt = [&](int32_t dx, int32_t dy) {
      dc.drawString(clamp16(x + dx), clamp16(baseline + dy), line, length, font, false);
      if ((style & QB_STYLE_UNDERLINE) != 0) {
        dc.drawLine(clamp16(x + dx), clamp16(baseline + dy + 1), clamp16(x + dx + width - 1), clamp16(baseline + dy + 1));
      }
      if ((style & QB_STYLE_STRIKEOUT) != 0) {
        const int32_t y = baseline + dy - ascent / 3;
        dc.drawLine(clamp16(x + dx), clamp16(y), clamp16(x + dx + width - 1), clamp16(y));
      }
    };
    if (disabled_look) {
      setDrawColor(dc, n == 0 ? QB_SLOT_FORE : QB_SLOT_BOTTOM, false, false);
      drawAt(1, 1);
      setDrawColor(dc, QB_SLOT_BOTTOM, false, false);
    } else {
      setDrawColor(dc, QB_SLOT_FORE, false, false);
    }
    // Drawn after the shifted copy, so that the text itself lies on top.
    drawAt(0, 0);
    // Remembers the box of this line, one pixel wider on each side, for the focus rectangle of a
    // label of one line.
    single = QBRectangle{clamp16(x - 1), clamp16(top), static_cast<uint16_t>(std::clamp(width + 2, 0, 65535)),
                         static_cast<uint16_t>(std::clamp(line_height, 0, 65535))};
    top += line_height;
    if (end == nullptr) break;
    line = end + 1;
  }
  if ((state_ & QB_STATE_FOCUSED) != 0) {
    static const uint8_t kDotted[2] = {1, 1};
    dc.setDashes(0, kDotted, 2);
    dc.setLineAttributes(0, QB_LINE_ON_OFF_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
    // A label of several lines gets the dotted rectangle just inside the control instead of around
    // the text.
    dc.drawRect(lines == 1 ? single : util_inset_rect(rect_, 3));
    dc.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
  }
}
