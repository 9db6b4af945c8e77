// What every control does with the mouse: the browse-tool messages ("mouseEnter",
// "mouseMove", "mouseLeave", "mouseWithin", "mouseStillDown", "idle"), double
// clicks, and the pointer-tool editing of a control (handles, moving, resizing,
// creating by dragging) with "moveControl", "resizeControl" and "new" plus the type
// name.
#include <cstdio>

#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/modifiers.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/script/globals.h"
#include "objects/base/globals.h"
#include "objects/control/control.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"

namespace {


// Takes 64 bits so that callers can pass 32-bit sums. Out-of-range values stop at the limit: 40000
// becomes 32767 instead of wrapping to a negative coordinate.
int16_t saturate16(int64_t value) {
  if (value < INT16_MIN) return INT16_MIN;
  if (value > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(value);
}

// A bare cast would turn an interval of 70000 into 4464, so longer intervals are held at 65535.
uint16_t idle_delay() { return QBidleinterval > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(QBidleinterval); }

bool same_rect(const QBRectangle& a, const QBRectangle& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The digits live in the caller's buffer, which must outlast the use of the string. Sixteen bytes
// hold the longest value, "-2147483648", and its terminator. A failed print gives length 0.
QBString number_text(char (&digits)[16], int32_t value) {
  const int n = snprintf(digits, sizeof digits, "%d", value);
  return QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0));
}

// The tools that make or edit controls, under which a selected control takes the mouse.
bool is_object_tool(uint16_t tool) {
  switch (tool) {
    case QB_TOOL_BUTTON:
    case QB_TOOL_FIELD:
    case QB_TOOL_GRAPHIC:
    case QB_TOOL_IMAGE:
    case QB_TOOL_SCROLLBAR:
    case QB_TOOL_PLAYER:
      return true;
    default:
      return false;
  }
}

}  // namespace

void QBControl::moveTo(const QBRectangle& rect) {
  // An unchanged rectangle costs neither a setRect nor a redraw, which matters while snapping
  // repeats the same position.
  if (same_rect(rect, rect_)) return;
  const QBRectangle old = rect_;
  setRect(rect);
  // The union covers both the place left behind and the new one, read from rect_ after setRect.
  redraw(util_union_rects(old, rect_), true);
}

// Returns whether the control takes the pointer. A drag, a move and a resize are tried in that
// order and each takes the event outright; hit testing is reached only when none is under way and
// no menu is open.
bool QBControl::mouseMove(int16_t x, int16_t y) {
  const uint16_t tool = currentTool();
  // These refusals come before the drag branches, so a control hidden in the middle of a drag
  // stops following the pointer unless invisible controls are being shown.
  if (((flags_ & QB_FLAG_VISIBLE) == 0 && !QBshowinvisibles) ||
      ((flags_ & QB_FLAG_DISABLED) != 0 && tool == QB_TOOL_BROWSE) ||
      ((extra_flags_ & QB_EXTRA_CANT_SELECT) != 0 && tool == QB_TOOL_POINTER)) {
    return false;
  }
  const QBString mouse_move("mouseMove", 9);
  if ((state_ & QB_CSTATE_DRAGGED) != 0) {
    QBRectangle rect = rect_;
    // The offsets from startDrag keep the grabbed point under the pointer: a press at x 120 on a
    // control at x 100 stores 20, so a pointer at 150 puts the control at 130.
    rect.x = saturate16(int32_t{x} - QBgraboffsetx);
    rect.y = saturate16(int32_t{y} - QBgraboffsety);
    moveTo(rect);
    sendMessageWithTwoNumbers(mouse_move, x, y);
    return true;
  }
  if ((state_ & QB_CSTATE_MOVING) != 0) {
    mousex_ = x;
    mousey_ = y;
    if (QBcontrolservices != nullptr) QBcontrolservices->continueMove(x, y);
    sendMessageWithTwoNumbers(mouse_move, x, y);
    return true;
  }
  if ((state_ & QB_CSTATE_RESIZING) != 0) {
    resizeByHandle(x, y);
    sendMessageWithTwoNumbers(mouse_move, x, y);
    return true;
  }
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBObject::mouseMove(x, y);
  QBRectangle point;
  util_set_rect(point, x, y, 1, 1);
  bool inside = hitTest(point);
  mousex_ = x;
  mousey_ = y;
  const bool selected = (state_ & QB_STATE_SELECTED) != 0;
  // A selected control can be grabbed by a handle even where hitTest misses. hitHandle reads
  // mousex_ and mousey_, so they must be stored first; it also rewrites the grab offsets.
  if (!inside && selected && util_point_in_rect(rect_, x, y)) inside = hitHandle() != 0;
  const bool pressed = (state_ & QB_CSTATE_PRESSED) != 0;
  // A pressed control goes on receiving "mouseMove" after the pointer has left it.
  if (inside || pressed) sendMessageWithTwoNumbers(mouse_move, x, y);
  if (tool == QB_TOOL_BROWSE || tool == QB_TOOL_HELP || tool == QB_TOOL_POINTER) return pressed || inside;
  if (is_object_tool(tool)) return pressed || (inside && selected);
  return false;
}

void QBControl::mouseEnter() {
  if (QBmouseovercontrol != nullptr) {
    QBControl* previous = QBmouseovercontrol;
    // Cleared before the message goes out, so a script that runs during "mouseLeave" does not find
    // the old control still recorded.
    QBmouseovercontrol = nullptr;
    previous->sendMessage("mouseLeave"_qb, nullptr, true, false);
  }
  sendMessage("mouseEnter"_qb, nullptr, true, false);
  // Starts the cycle that timer() then renews for "mouseWithin". A control with an idle handler is
  // passed over here.
  if ((script_flags_ & QB_SCRIPT_MOUSE_WITHIN) != 0 && (script_flags_ & QB_SCRIPT_IDLE) == 0) {
    QBpending.addMessage(this, QB_MESSAGE_IDLE, idle_delay());
  }
  if (QBcontrolservices != nullptr && QBcontrolservices->getTool(getStack()) == QB_TOOL_BROWSE) {
    QBcontrolservices->setToolTip(tooltip_.get());
  }
  QBmouseovercontrol = this;
}

void QBControl::mouseLeave() {
  if (QBmouseovercontrol == this) {
    if ((state_ & QB_CSTATE_PRESSED) != 0) {
      // Reports the last known position while the pressed bit is still set, because mouseMove
      // sends its message outside the control only for a pressed one. The bit must be cleared
      // after this call, not before.
      mouseMove(mousex_, mousey_);
      state_ &= ~uint32_t{QB_CSTATE_PRESSED};
      sendMessage("mouseRelease"_qb, nullptr, true, false);
    }
    QBmouseovercontrol = nullptr;
    sendMessage("mouseLeave"_qb, nullptr, true, false);
  }
  // Parks the stored pointer just outside the top left corner, x 100 giving 99, so later tests
  // against rect_ do not take the control as still under the mouse.
  mousex_ = saturate16(int32_t{rect_.x} - 1);
  mousey_ = saturate16(int32_t{rect_.y} - 1);
}

bool QBControl::doubleDown(uint16_t button) {
  char digits[16];
  // Only button 1 depends on the tool; the other buttons send their message under every tool.
  if (button == 1) {
    const uint16_t tool = currentTool();
    if (tool != QB_TOOL_BROWSE && tool != QB_TOOL_POINTER && !is_object_tool(tool)) return false;
  }
  sendMessageWithString("mouseDoubleDown"_qb, number_text(digits, button));
  return true;
}

bool QBControl::doubleUp(uint16_t button) {
  char digits[16];
  if (button == 1) {
    const uint16_t tool = currentTool();
    if (tool == QB_TOOL_POINTER || is_object_tool(tool)) {
      // The second release also ends the edit, so scripts get "mouseUp" from editMouseUp before
      // "mouseDoubleUp".
      editMouseUp();
    } else if (tool != QB_TOOL_BROWSE) {
      return false;
    }
  }
  sendMessageWithString("mouseDoubleUp"_qb, number_text(digits, button));
  return true;
}

void QBControl::timer(const char* name, QBParameter* params) {
  // This compares addresses, not text: a message counts as idle only if it was queued with the
  // QB_MESSAGE_IDLE constant itself. Others go to the base.
  if (name != QB_MESSAGE_IDLE) {
    QBObject::timer(name, params);
    return;
  }
  // Returning without a new pending message ends the cycle when the control is closed or the tool
  // changes.
  if (!isOpen() || currentTool() != QB_TOOL_BROWSE) return;
  // Each message sent without an error asks for another round. One that fails does not, but it is
  // tried again if another keeps the cycle alive. However many ask, a single message is queued at
  // the end.
  bool rearm = false;
  QBRectangle point;
  util_set_rect(point, mousex_, mousey_, 1, 1);
  if (hitTest(point) && (script_flags_ & QB_SCRIPT_MOUSE_WITHIN) != 0) {
    if (sendMessage("mouseWithin"_qb, nullptr, true, true) == QBMessageStatus::kError) {
      reportError();
    } else {
      rearm = true;
    }
  }
  if ((state_ & QB_CSTATE_PRESSED) != 0 && (script_flags_ & QB_SCRIPT_MOUSE_STILL_DOWN) != 0) {
    if (sendMessage("mouseStillDown"_qb, nullptr, true, true) == QBMessageStatus::kError) {
      reportError();
    } else {
      rearm = true;
    }
  }
  if ((script_flags_ & QB_SCRIPT_IDLE) != 0) {
    if (sendMessage(QBString(QB_MESSAGE_IDLE, 4), nullptr, true, true) == QBMessageStatus::kError) {
      reportError();
    } else {
      rearm = true;
    }
  }
  if (rearm) QBpending.addMessage(this, QB_MESSAGE_IDLE, idle_delay());
}

// The handle size is at most a third of the smaller side, so three fit along it, but never below
// 3: a smaller side of 6 gives 2, raised to 3. With x 100, width 50 and size 6 the columns start
// at 100, 122 and 144.
void QBControl::handleRects(QBRectangle (&rects)[QB_HANDLE_COUNT]) const {
  const uint16_t smaller = rect_.width < rect_.height ? rect_.width : rect_.height;
  uint16_t size = QB_HANDLE_SIZE;
  if (smaller / 3 < size) size = static_cast<uint16_t>(smaller / 3);
  if (size < 3) size = 3;
  const int32_t columns[3] = {rect_.x, rect_.x + (int32_t{rect_.width} - size) / 2, int32_t{rect_.x} + rect_.width - size};
  const int32_t rows[3] = {rect_.y, rect_.y + (int32_t{rect_.height} - size) / 2, int32_t{rect_.y} + rect_.height - size};
  // Rows top to bottom, columns left to right, the centre left out.
  static const uint8_t kCells[QB_HANDLE_COUNT][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
  for (uint16_t i = 0; i < QB_HANDLE_COUNT; ++i) {
    util_set_rect(rects[i], saturate16(columns[kCells[i][1]]), saturate16(rows[kCells[i][0]]), size, size);
  }
}

// Returns the edges that the handle under the stored pointer drags, or 0 for a miss or a locked
// control. As a side effect it stores the distance from the pointer to each of those edges, which
// resizeByHandle needs.
uint32_t QBControl::hitHandle() {
  if ((flags_ & QB_FLAG_LOCK_LOC) != 0) return 0;
  QBRectangle rects[QB_HANDLE_COUNT];
  handleRects(rects);
  // Handles overlap on very small controls. Going backwards lets the bottom right one win, which
  // is the one createByDrag relies on.
  for (int i = QB_HANDLE_COUNT - 1; i >= 0; --i) {
    if (!util_point_in_rect(rects[i], mousex_, mousey_)) continue;
    uint32_t edges = 0;
    if (i <= 2) {
      edges |= QB_CSTATE_RESIZE_TOP;
      QBgraboffsety = saturate16(int32_t{mousey_} - rect_.y);
    } else if (i >= 5) {
      edges |= QB_CSTATE_RESIZE_BOTTOM;
      QBgraboffsety = saturate16(int32_t{rect_.y} + rect_.height - mousey_);
    }
    if (i == 0 || i == 3 || i == 5) {
      edges |= QB_CSTATE_RESIZE_LEFT;
      QBgraboffsetx = saturate16(int32_t{mousex_} - rect_.x);
    } else if (i == 2 || i == 4 || i == 7) {
      edges |= QB_CSTATE_RESIZE_RIGHT;
      // With the right edge at 150 and the pointer at 147 this stores 3; resizeByHandle adds it
      // back, so the edge does not jump on the first move.
      QBgraboffsetx = saturate16(int32_t{rect_.x} + rect_.width - mousex_);
    }
    return edges;
  }
  return 0;
}

// Works out the four edges in 32 bits and narrows them only at the end. The order matters: minimum
// size, square, turning over, centring, then one moveTo.
void QBControl::resizeByHandle(int16_t x, int16_t y) {
  const QBRectangle old = rect_;
  int32_t left = rect_.x;
  int32_t top = rect_.y;
  int32_t right = left + rect_.width;
  int32_t bottom = top + rect_.height;
  const int32_t min = QB_MIN_CONTROL_SIZE;
  // Where the pointer puts the dragged edges, before the minimum size applies.
  int32_t edge_x = 0;
  int32_t edge_y = 0;
  if ((state_ & (QB_CSTATE_RESIZE_LEFT | QB_CSTATE_RESIZE_RIGHT)) != 0) {
    const bool left_edge = (state_ & QB_CSTATE_RESIZE_LEFT) != 0;
    int16_t edge = saturate16(left_edge ? int32_t{x} - QBgraboffsetx : int32_t{x} + QBgraboffsetx);
    util_snap_to_grid(edge);
    edge_x = edge;
    // The dragged edge stops at the minimum size from the fixed one, while edge_x keeps the
    // unclamped place for the crossing test below.
    if (left_edge) {
      left = edge > right - min ? right - min : edge;
    } else {
      right = edge < left + min ? left + min : edge;
    }
  }
  if ((state_ & (QB_CSTATE_RESIZE_TOP | QB_CSTATE_RESIZE_BOTTOM)) != 0) {
    const bool top_edge = (state_ & QB_CSTATE_RESIZE_TOP) != 0;
    int16_t edge = saturate16(top_edge ? int32_t{y} - QBgraboffsety : int32_t{y} + QBgraboffsety);
    util_snap_to_grid(edge);
    edge_y = edge;
    if (top_edge) {
      top = edge > bottom - min ? bottom - min : edge;
    } else {
      bottom = edge < top + min ? top + min : edge;
    }
  }
  if ((QBmodifierstate & QB_MOD_SHIFT) != 0) {
    // Square: the smaller side applies to both, the dragged edges giving way.
    const int32_t side = right - left < bottom - top ? right - left : bottom - top;
    if ((state_ & QB_CSTATE_RESIZE_TOP) != 0) {
      top = bottom - side;
    } else {
      bottom = top + side;
    }
    if ((state_ & QB_CSTATE_RESIZE_LEFT) != 0) {
      left = right - side;
    } else {
      right = left + side;
    }
  }
  mousex_ = x;
  mousey_ = y;
  // Crossing over the opposite edge turns the control over and drags that edge. The
  // dragged edge decides, not the bare pointer: a press that the grid rounds past
  // the new control's corner must not turn it over.
  if ((state_ & QB_CSTATE_RESIZE_RIGHT) != 0 && edge_x < left) {
    flipHorizontal();
    state_ = (state_ & ~uint32_t{QB_CSTATE_RESIZE_RIGHT}) | QB_CSTATE_RESIZE_LEFT;
    left -= min;
    right -= min;
  } else if ((state_ & QB_CSTATE_RESIZE_LEFT) != 0 && edge_x > right) {
    flipHorizontal();
    state_ = (state_ & ~uint32_t{QB_CSTATE_RESIZE_LEFT}) | QB_CSTATE_RESIZE_RIGHT;
    left += min;
    right += min;
  }
  if ((state_ & QB_CSTATE_RESIZE_BOTTOM) != 0 && edge_y < top) {
    flipVertical();
    state_ = (state_ & ~uint32_t{QB_CSTATE_RESIZE_BOTTOM}) | QB_CSTATE_RESIZE_TOP;
    top -= min;
    bottom -= min;
  } else if ((state_ & QB_CSTATE_RESIZE_TOP) != 0 && edge_y > bottom) {
    flipVertical();
    state_ = (state_ & ~uint32_t{QB_CSTATE_RESIZE_TOP}) | QB_CSTATE_RESIZE_BOTTOM;
    top += min;
    bottom += min;
  }
  if (QBcentered) {
    // The opposite edge goes the other way, so the centre stays.
    const int32_t old_left = old.x;
    const int32_t old_right = old_left + old.width;
    const int32_t old_top = old.y;
    const int32_t old_bottom = old_top + old.height;
    // Dragging the right edge of 100 to 150 out to 160 moves left to 90. Comparing with the old
    // edges keeps the second line of each pair from answering the change made by the first.
    if (left != old_left && right == old_right) right = old_right - (left - old_left);
    if (right != old_right && left == old_left) left = old_left - (right - old_right);
    if (top != old_top && bottom == old_bottom) bottom = old_bottom - (top - old_top);
    if (bottom != old_bottom && top == old_top) top = old_top - (bottom - old_bottom);
    // Mirroring can make the edges cross, as when 150 is dragged in to 110 and left goes to 140.
    // Without this a negative width would wrap in the unsigned cast below.
    if (right - left < min) right = left + min;
    if (bottom - top < min) bottom = top + min;
  }
  QBRectangle rect;
  rect.x = saturate16(left);
  rect.y = saturate16(top);
  rect.width = static_cast<uint16_t>(right - left > UINT16_MAX ? UINT16_MAX : right - left);
  rect.height = static_cast<uint16_t>(bottom - top > UINT16_MAX ? UINT16_MAX : bottom - top);
  moveTo(rect);
}

// The script sees "mouseDown" first and can keep the edit from starting by handling it, unless
// QBabortall is set. After that come the handle, the selection and, where startMove allows it, the
// move.
void QBControl::editMouseDown(bool startMove) {
  const QBMessageStatus status = sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), "1"_qb);
  if (status == QBMessageStatus::kHandled && !QBabortall) return;
  QBabortall = false;
  focusOut();
  // Must run before pressSelect, which is told whether a handle was hit.
  const uint32_t handle = hitHandle();
  state_ |= handle;
  const bool shift = (QBmodifierstate & QB_MOD_SHIFT) != 0;
  if (QBcontrolservices != nullptr && !QBcontrolservices->pressSelect(this, shift, handle != 0)) return;
  // The button may already be up after the script and the selection have run. Dropping the edit
  // bits then keeps the control from following a pointer with no button held.
  if (QBscreen == nullptr || !QBscreen->getMouseButton(0)) {
    state_ &= ~kEditBits;
    return;
  }
  // A press on a handle resizes and never moves.
  if (!startMove || (state_ & QB_CSTATE_RESIZING) != 0) return;
  state_ |= QB_CSTATE_MOVING;
  // The copying modifier held alone moves copies.
  const uint8_t held = QBmodifierstate & (QB_MOD_SHIFT | QB_MOD_CONTROL | QB_MOD_ALT);
  const bool mac = QBlookandfeel == QB_LOOK_MACINTOSH || QBlookandfeel == QB_LOOK_APPEARANCE_MANAGER;
  // The comparison is exact: outside the Macintosh looks Control copies, but Control with Shift
  // does not.
  const bool duplicate = held == (mac ? QB_MOD_ALT : QB_MOD_CONTROL);
  if (QBcontrolservices != nullptr) QBcontrolservices->startMove(mousex_, mousey_, duplicate);
}

void QBControl::editMouseUp() {
  if ((state_ & QB_CSTATE_MOVING) != 0) {
    if (QBcontrolservices != nullptr && QBcontrolservices->endMove()) sendMessage("moveControl"_qb, nullptr, true, false);
  } else if ((state_ & QB_CSTATE_CREATING) != 0) {
    sendNew();
  } else if ((state_ & QB_CSTATE_RESIZING) != 0) {
    sendMessage("resizeControl"_qb, nullptr, true, false);
  }
  // The bits are cleared after the edit's own message but before the redraw and "mouseUp".
  state_ &= ~kEditBits;
  redraw(rect_, true);
  sendMessageWithString("mouseUp"_qb, "1"_qb);
}

// Creation is a resize from the minimum size. The pressed bit lets the press and the moves count,
// the creating bit makes editMouseUp call sendNew, and the closing mouseMove replays the real
// pointer position after the pretended one.
void QBControl::createByDrag(int16_t x, int16_t y) {
  int16_t left = x;
  int16_t top = y;
  util_snap_to_grid(left);
  util_snap_to_grid(top);
  util_set_rect(rect_, left, top, QB_MIN_CONTROL_SIZE, QB_MIN_CONTROL_SIZE);
  // The pointer holds the bottom-right handle.
  mousex_ = saturate16(int32_t{left} + QB_MIN_CONTROL_SIZE - 1);
  mousey_ = saturate16(int32_t{top} + QB_MIN_CONTROL_SIZE - 1);
  state_ |= QB_CSTATE_PRESSED | QB_CSTATE_CREATING;
  editMouseDown(false);
  mouseMove(x, y);
}

void QBControl::startDrag() {
  // The offsets come from the last stored pointer position, so a drag can start only from a press
  // that is still held.
  if ((state_ & QB_CSTATE_PRESSED) == 0) return;
  state_ |= QB_CSTATE_DRAGGED;
  QBgraboffsetx = saturate16(int32_t{mousex_} - rect_.x);
  QBgraboffsety = saturate16(int32_t{mousey_} - rect_.y);
}

void QBControl::endDrag(uint16_t button) {
  char digits[16];
  state_ &= ~uint32_t{QB_CSTATE_DRAGGED};
  redraw(rect_, true);
  sendMessageWithString("mouseUp"_qb, number_text(digits, button));
}

bool QBControl::toolMouseDown(uint16_t button) {
  char digits[16];
  // While one button is held, a second press is refused, so one pressed bit serves all buttons.
  if ((state_ & QB_CSTATE_PRESSED) != 0) return false;
  const QBString mouse_down(QB_MESSAGE_MOUSE_DOWN, sizeof QB_MESSAGE_MOUSE_DOWN - 1);
  if (button == 2 || button == 3) {
    state_ |= QB_CSTATE_PRESSED;
    sendMessageWithString(mouse_down, number_text(digits, button));
    return true;
  }
  if (button != 1) return false;
  switch (currentTool()) {
    case QB_TOOL_BROWSE:
      state_ |= QB_CSTATE_PRESSED;
      sendMessageWithString(mouse_down, "1"_qb);
      return true;
    case QB_TOOL_HELP:
      // Nothing is sent yet: toolMouseUp sends "help" on release.
      state_ |= QB_CSTATE_PRESSED;
      return true;
    case QB_TOOL_POINTER:
      state_ |= QB_CSTATE_PRESSED;
      editMouseDown(true);
      return true;
    default:
      return false;
  }
}

bool QBControl::toolMouseUp(uint16_t button, bool releaseOutside) {
  char digits[16];
  if ((state_ & QB_CSTATE_PRESSED) == 0) return false;
  // Cleared before any message and also on the paths that return false, so no release leaves the
  // control pressed.
  state_ &= ~uint32_t{QB_CSTATE_PRESSED};
  const bool inside = util_point_in_rect(rect_, mousex_, mousey_);
  const bool browse = button == 1 && currentTool() == QB_TOOL_BROWSE;
  if (button == 2 || button == 3 || browse) {
    if (inside) {
      sendMessageWithString("mouseUp"_qb, number_text(digits, button));
    } else if (releaseOutside) {
      sendMessageWithString("mouseRelease"_qb, number_text(digits, button));
    }
    return true;
  }
  if (button != 1) return false;
  switch (currentTool()) {
    case QB_TOOL_HELP:
      sendMessage("help"_qb, nullptr, true, false);
      return true;
    case QB_TOOL_POINTER:
      editMouseUp();
      return true;
    default:
      return false;
  }
}
