// A graphic under the pointer: hit tests by style, the mouse messages, and the
// recording of points while the graphic tool creates a polygon, curve or line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/graphic/graphic.h"
#include "core/base/growarray.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/modifiers.h"
#include "expressions/base/globals.h"
#include "objects/base/globals.h"

namespace {

// Decides whether the pointer hits a graphic, turns presses and releases into messages or editing
// steps, and gathers the points of a shape being created. mouseDown sets the pressed bit, and the
// first move after it starts the recording if the new shape has no points. recordMove then extends
// or bends the shape, and the rectangle follows. A release ends a curve or a line, while a polygon
// goes on over several clicks until a press on its first point or a double click. Outside a
// recording, the button and the current tool choose what happens.
constexpr uint16_t kMinSlices = 2;
constexpr double kPi = 3.14159265358979323846;

QBString numberText(char (&digits)[16], int32_t value) {
  // The longest value, -2147483648, takes 11 characters and the terminator, so 16 are enough. A
  // negative result from snprintf gives an empty text.
  const int n = snprintf(digits, sizeof digits, "%d", value);
  return QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0));
}

int16_t pointCoordinate(double value) { return static_cast<int16_t>(std::clamp(value, -32767.0, 32767.0)); }

}  // namespace

bool QBGraphic::hitTest(const QBRectangle& rect) {
  if (!QBControl::hitTest(rect)) return false;
  const QBRectangle overlap = util_intersect_rects(rect_, rect);
  // A selected graphic is hit anywhere in its rectangle, and so is one that rect overlaps by more
  // than 2 pixels in either direction. The tests by style below use just the top left corner of
  // rect.
  if ((state_ & QB_STATE_SELECTED) != 0 || overlap.width > 2 || overlap.height > 2) return true;
  const int16_t x = rect.x;
  const int16_t y = rect.y;
  const bool filled = (flags_ & QB_FLAG_OPAQUE) != 0;
  switch (getStyle()) {
    case QB_GRAPHIC_RECTANGLE:
    case QB_GRAPHIC_ROUNDRECT: {
      if (filled) return true;
      // An unfilled rectangle is hit on the band its edges take up. A focus border of 0, a pen of
      // 2 and a border of 1 make a band of 3 pixels. The limit below keeps the cast in range.
      int32_t band = int32_t{focusBorderWidth()} + line_size_;
      if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) band += border_width_;
      const QBRectangle inner = util_inset_rect(rect_, static_cast<int16_t>(std::min<int32_t>(band, INT16_MAX)));
      return !util_point_in_rect(inner, x, y);
    }
    case QB_GRAPHIC_POLYGON:
    case QB_GRAPHIC_CURVE:
      // With fewer than two points there is no line to be near, so the whole rectangle counts.
      if (point_count_ < 2) return true;
      if (filled && util_point_in_polygon(points_, point_count_, x, y)) return true;
      return util_point_on_polyline(points_, point_count_, x, y, line_size_);
    case QB_GRAPHIC_LINE:
      return util_point_on_polyline(points_, point_count_, x, y, line_size_);
    case QB_GRAPHIC_OVAL: {
      const double rx = rect_.width / 2 + 1;
      const double ry = rect_.height / 2 + 1;
      const double dx = x - (rect_.x + rx);
      const double dy = y - (rect_.y + ry);
      // A sum above 1 lies outside the ellipse. For a 100 x 100 oval with a pen of 1 the outer
      // radius is 51 and the inner one 48, so an unfilled oval is hit between the two.
      if ((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry) > 1) return false;
      if (filled) return true;
      const double ix = rx - line_size_ - 2;
      const double iy = ry - line_size_ - 2;
      // A pen that leaves no hole makes the whole oval count, and the division below never meets a
      // zero radius.
      if (ix <= 0 || iy <= 0) return true;
      return (dx / ix) * (dx / ix) + (dy / iy) * (dy / iy) > 1;
    }
    case QB_GRAPHIC_REGULAR: {
      // Uses the same rectangle as the drawing, so that the cached vertices match what is on the
      // screen.
      if (!makeRegular(drawingRect())) return false;
      if (util_point_on_polyline(regular_points_, regular_count_, x, y, line_size_)) return true;
      return filled && util_point_in_polygon(regular_points_, regular_count_, x, y);
    }
    default:
      return false;
  }
}

bool QBGraphic::startRecording() {
  const uint16_t most = QBscreen != nullptr ? QBscreen->getMaxPoints() : 0;
  // At least two places, since a line or polygon writes its first two points below even without a
  // screen to ask.
  const uint16_t capacity = std::max<uint16_t>(most, 2);
  QBPoint* buffer = engine_alloc_array<QBPoint>(capacity);
  // The old points are still in place here, and mouseMove falls back to the control's own
  // handling.
  if (buffer == nullptr) return false;
  engine_delete(points_);
  points_ = buffer;
  point_capacity_ = capacity;
  dropNormalised();
  int16_t x = rect_.x;
  int16_t y = rect_.y;
  util_snap_to_grid(x);
  util_snap_to_grid(y);
  rect_.x = x;
  rect_.y = y;
  press_point_ = QBPoint{x, y};
  // A curve starts empty and gathers points as the pointer moves. A line or polygon starts with
  // the press point twice: the first stays and the second follows the pointer.
  if (getStyle() == QB_GRAPHIC_CURVE) {
    point_count_ = 0;
  } else {
    points_[0] = points_[1] = press_point_;
    point_count_ = 2;
  }
  // The points now decide the rectangle: no edge of it is dragged.
  state_ = (state_ & ~uint32_t{QB_CSTATE_RESIZING}) | QB_GSTATE_RECORDING;
  return true;
}

void QBGraphic::recordMove(int16_t x, int16_t y) {
  const QBRectangle old = rect_;
  if (getStyle() == QB_GRAPHIC_CURVE) {
    // Points past the buffer are dropped.
    if (point_count_ < point_capacity_) points_[point_count_++] = QBPoint{x, y};
  } else if (point_count_ != 0) {
    int16_t px = x;
    int16_t py = y;
    util_snap_to_grid(px);
    util_snap_to_grid(py);
    if ((QBmodifierstate & QB_MOD_SHIFT) != 0) {
      // With Shift held, the direction from the press point goes to the nearest of QBslices steps
      // and the distance is kept. With 16 slices a step is 22.5 degrees, so an offset of (100,30),
      // at 16.7 degrees, turns to 22.5 and becomes (96,39).
      const double step = 2 * kPi / std::max<uint16_t>(QBslices, kMinSlices);
      const double dx = static_cast<double>(px) - press_point_.x;
      const double dy = static_cast<double>(py) - press_point_.y;
      const double angle = std::floor((std::atan2(dy, dx) + step / 2) / step) * step;
      const double distance = std::sqrt(dx * dx + dy * dy);
      px = pointCoordinate(std::trunc(press_point_.x + distance * std::cos(angle)));
      py = pointCoordinate(std::trunc(press_point_.y + distance * std::sin(angle)));
    }
    // The last point is the loose end under the pointer, and the ones before it are fixed.
    points_[point_count_ - 1] = QBPoint{px, py};
  }
  fitRectToPoints();
  // The old rectangle is part of the redraw, so that a shape that shrinks leaves nothing behind.
  redraw(util_union_rects(old, rect_), true);
  // The message carries the pointer's own position, not the one moved to the grid or to a slice.
  sendMessageWithTwoNumbers("mouseMove"_qb, x, y);
}

void QBGraphic::endRecording() {
  // mouseUp calls this after each press it handles, recording or not.
  if ((state_ & QB_GSTATE_RECORDING) == 0) return;
  state_ &= ~uint32_t{QB_GSTATE_RECORDING};
  // The buffer gives back what the points do not use; a smaller block that cannot be
  // had leaves the larger one.
  if (point_count_ == 0) {
    engine_delete(points_);
    points_ = nullptr;
    point_capacity_ = 0;
  } else if (point_capacity_ > point_count_ && util_grow_array(points_, point_capacity_, point_count_)) {
    point_capacity_ = point_count_;
  }
  // The recording bit is cleared by now and the point list is final, so this settles the
  // rectangle.
  fitRectToPoints();
}

bool QBGraphic::mouseMove(int16_t x, int16_t y) {
  if ((state_ & QB_GSTATE_RECORDING) != 0) {
    mousex_ = x;
    mousey_ = y;
    recordMove(x, y);
    return true;
  }
  // A press alone records nothing: the first move while a new shape is held down starts it, and
  // that same move is recorded at once.
  if ((state_ & QB_CSTATE_CREATING) != 0 && (state_ & QB_CSTATE_PRESSED) != 0 && hasPointStyle() &&
      point_count_ == 0) {
    if (!startRecording()) return QBControl::mouseMove(x, y);
    mousex_ = x;
    mousey_ = y;
    recordMove(x, y);
    return true;
  }
  return QBControl::mouseMove(x, y);
}

bool QBGraphic::mouseDown(uint16_t button) {
  char digits[16];
  // Comes before the test of the pressed bit, which stays set through all the clicks of a polygon
  // and would turn the next press away.
  if ((state_ & QB_GSTATE_RECORDING) != 0 && getStyle() == QB_GRAPHIC_POLYGON) {
    const QBPoint first = points_[0];
    const QBPoint last = points_[point_count_ - 1];
    // From A, a move to B gives A, B and a press gives A, B, B. A move to C, a press and a move
    // back to A give A, B, C, A, and the next press ends the polygon. The count keeps the starting
    // pair of equal points from ending it.
    if (point_count_ > 2 && first.x == last.x && first.y == last.y) {
      endRecording();
      editMouseUp();
      state_ &= ~uint32_t{QB_CSTATE_PRESSED};
      return true;
    }
    // A vertex more, while one place stays free for the point that closes the polygon.
    if (point_count_ + 1 < point_capacity_) {
      points_[point_count_] = points_[point_count_ - 1];
      ++point_count_;
    }
    press_point_ = QBPoint{mousex_, mousey_};
    return true;
  }
  if ((state_ & QB_CSTATE_PRESSED) != 0) return false;
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBControl::mouseDown(button);
  state_ |= QB_CSTATE_PRESSED;
  if (button != 1) {
    sendMessageWithString("mouseDown"_qb, numberText(digits, button));
    return true;
  }
  switch (currentTool()) {
    case QB_TOOL_BROWSE:
      sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), "1"_qb);
      return true;
    case QB_TOOL_GRAPHIC:
    case QB_TOOL_POINTER:
      editMouseDown(true);
      return true;
    case QB_TOOL_HELP:
      return true;
    default:
      // No tool took the press, so the bit is cleared again and a later release is not taken for
      // the end of one.
      state_ &= ~uint32_t{QB_CSTATE_PRESSED};
      return false;
  }
}

bool QBGraphic::mouseUp(uint16_t button) {
  char digits[16];
  // A release between the clicks of a polygon is swallowed, and the pressed bit stays set for the
  // moves that follow.
  if ((state_ & QB_GSTATE_RECORDING) != 0 && getStyle() == QB_GRAPHIC_POLYGON) return true;
  if ((state_ & QB_CSTATE_PRESSED) == 0) return false;
  state_ &= ~uint32_t{QB_CSTATE_PRESSED};
  // Comes before the test of the pointer below, as it can change rect_.
  endRecording();
  if ((state_ & QB_CSTATE_DRAGGED) != 0) {
    endDrag(button);
    return true;
  }
  // Tells a release over the graphic, mouseUp, from one after the pointer has left it,
  // mouseRelease.
  const bool inside = util_point_in_rect(rect_, mousex_, mousey_);
  if (button != 1) {
    sendMessageWithString(inside ? "mouseUp"_qb : "mouseRelease"_qb, numberText(digits, button));
    return true;
  }
  switch (currentTool()) {
    case QB_TOOL_BROWSE:
      sendMessageWithString(inside ? "mouseUp"_qb : "mouseRelease"_qb, "1"_qb);
      return true;
    case QB_TOOL_GRAPHIC:
    case QB_TOOL_POINTER:
      editMouseUp();
      return true;
    case QB_TOOL_HELP:
      sendMessage("help"_qb, nullptr, true, false);
      return true;
    default:
      return false;
  }
}

bool QBGraphic::doubleUp(uint16_t button) {
  if ((state_ & QB_GSTATE_RECORDING) != 0 && getStyle() == QB_GRAPHIC_POLYGON) {
    // The double click's second press added a vertex that repeats the last one.
    if (point_count_ > 2) --point_count_;
    endRecording();
    state_ &= ~uint32_t{QB_CSTATE_PRESSED};
    editMouseUp();
    return true;
  }
  return QBControl::doubleUp(button);
}
