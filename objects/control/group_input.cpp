// The group's keyboard focus (a focused child inside, the child to focus again),
// tab groups (arrow keys move the focus inside, Tab leaves) and the mouse: a group
// hands presses and moves to the child under the pointer.
#include <cstdio>

#include "core/display/globals.h"
#include "core/display/modifiers.h"
#include "objects/base/globals.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"

namespace {

// X11 keysym values, compared with the key passed to keyDown.
constexpr uint32_t kKeyTab = 0xff09;
constexpr uint32_t kKeyLeft = 0xff51;
constexpr uint32_t kKeyUp = 0xff52;
constexpr uint32_t kKeyRight = 0xff53;
constexpr uint32_t kKeyDown = 0xff54;

bool shown(const QBObject* object) { return (object->getFlags() & QB_FLAG_VISIBLE) != 0 || QBshowinvisibles; }

// Sixteen bytes hold the longest result, "-2147483648", which is 11 characters and a terminator.
// If snprintf fails, the text is empty.
QBString number_text(char (&digits)[16], int32_t value) {
  const int n = snprintf(digits, sizeof digits, "%d", value);
  return QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0));
}

}  // namespace

// A tab group that already has the focus refuses, so a focus search from outside passes over its
// remaining children. The arrow keys in keyDown get past this by clearing the focused state for a
// moment.
bool QBGroup::mayTakeFocus() const {
  if ((state_ & QB_STATE_FOCUSED) != 0 && (flags_ & QB_GROUP_TAB_GROUP) != 0) return false;
  return (flags_ & QB_FLAG_TRAVERSAL_ON) != 0 && shown(this);
}

bool QBGroup::focusNext(bool fromStart) {
  if (!mayTakeFocus()) return false;
  // active_child_ is set while a child handles a key or a mouse release. A focus request made
  // during that time settles on that child without a search.
  if (active_child_ != nullptr) {
    focused_child_ = active_child_;
    return true;
  }
  return moveFocus(fromStart || focused_child_ == nullptr ? children_ : focused_child_, true, fromStart);
}

bool QBGroup::focusPrevious(bool fromEnd) {
  if (!mayTakeFocus()) return false;
  // qb_prev needs a child to start from, and its result here is the last one in the ring.
  if (children_ == nullptr) return false;
  return moveFocus(fromEnd || focused_child_ == nullptr ? qb_prev(children_) : focused_child_, false, fromEnd);
}

// Asks the children in ring order, beginning with start itself, so that a focused nested group can
// first move the focus inside itself. Returns true once a child accepts.
bool QBGroup::moveFocus(QBControl* start, bool forward, bool from) {
  if (start == nullptr) return false;
  QBControl* child = start;
  do {
    if (forward ? child->focusNext(from) : child->focusPrevious(from)) {
      if (focused_child_ == nullptr) {
        // The group's focusIn gives it the focus.
        previous_focus_ = child;
        return true;
      }
      // The focused child accepted again, so any move happened inside it and nothing is exchanged
      // here.
      if (child == focused_child_) return true;
      QBControl* old = focused_child_;
      old->focusOut();
      // focusOut may run handlers that move the focus elsewhere. The new child is installed only
      // if nothing has changed in the meantime.
      if (focused_child_ == old) {
        focused_child_ = child;
        child->focusIn();
      }
      return true;
    }
    child = forward ? qb_next(child) : qb_prev(child);
  } while (child != start);
  // Round the ring without a taker: a focused group lets its child go.
  if ((state_ & QB_STATE_FOCUSED) == 0 || focused_child_ == nullptr) return false;
  QBControl* old = focused_child_;
  // Cleared before focusOut so that a child focused by a handler can be told apart from the old
  // one. If none was, the old child is put back and the caller learns that the search failed.
  focused_child_ = nullptr;
  old->focusOut();
  if (focused_child_ != nullptr) return true;
  focused_child_ = old;
  return false;
}

void QBGroup::focusIn() {
  if ((state_ & QB_STATE_FOCUSED) != 0) return;
  // With no child to return to, focusNext(true) looks for one and normally leaves its choice in
  // previous_focus_, which is read just below.
  if (previous_focus_ == nullptr && focused_child_ == nullptr && !focusNext(true)) {
    // Nothing inside takes the focus: the card tabs on.
    if (owner_ != nullptr && owner_->getType() == QB_TYPE_CARD) owner_->focusNext(false);
    return;
  }
  QBControl* child = previous_focus_ != nullptr ? previous_focus_ : focused_child_;
  focused_child_ = child;
  // Set before the child's focusIn, so that a nested call to this method returns at once.
  state_ |= QB_STATE_FOCUSED;
  if (child != nullptr) child->focusIn();
}

// Remembers the child that had the focus in previous_focus_, so that the next focusIn or keyDown
// returns to it.
void QBGroup::focusOut() {
  if (focused_child_ != nullptr) {
    QBControl* old = focused_child_;
    focused_child_ = nullptr;
    old->focusOut();
    // A handler that focused another child meanwhile keeps it.
    if (focused_child_ != nullptr) return;
    previous_focus_ = old;
  }
  state_ &= ~uint32_t{QB_STATE_FOCUSED};
}

bool QBGroup::keyDown(const char* text, uint32_t key) {
  if (focused_child_ == nullptr) focused_child_ = previous_focus_;
  QBControl* child = focused_child_;
  if (child == nullptr) return false;
  // Only a tab group treats Tab and the arrows specially; otherwise the child gets each key
  // unchanged.
  if ((flags_ & QB_GROUP_TAB_GROUP) == 0) return child->keyDown(text, key);
  const bool card = owner_ != nullptr && owner_->getType() == QB_TYPE_CARD;
  switch (key) {
    case kKeyTab:
      if (card) {
        if ((QBmodifierstate & QB_MOD_SHIFT) != 0) {
          owner_->focusPrevious(false);
        } else {
          owner_->focusNext(false);
        }
      }
      // Tab counts as handled even when the owner is no card and nothing moves.
      return true;
    case kKeyLeft:
    case kKeyUp:
      // mayTakeFocus refuses a focused tab group, so the state is dropped during the search and
      // set again afterwards. If the search from the current child fails, the second call starts
      // from the last child.
      state_ &= ~uint32_t{QB_STATE_FOCUSED};
      if (!focusPrevious(false)) focusPrevious(true);
      state_ |= QB_STATE_FOCUSED;
      return true;
    case kKeyRight:
    case kKeyDown:
      state_ &= ~uint32_t{QB_STATE_FOCUSED};
      if (!focusNext(false)) focusNext(true);
      state_ |= QB_STATE_FOCUSED;
      return true;
    default: {
      // Lets focusNext choose this child directly if its key handler asks for the focus.
      active_child_ = child;
      const bool handled = child->keyDown(text, key);
      active_child_ = nullptr;
      return handled;
    }
  }
}

bool QBGroup::keyUp(const char* text, uint32_t key) {
  return focused_child_ != nullptr && focused_child_->keyUp(text, key);
}

bool QBGroup::mouseMove(int16_t x, int16_t y) {
  const uint16_t tool = currentTool();
  if (!shown(this) || ((flags_ & QB_FLAG_DISABLED) != 0 && tool == QB_TOOL_BROWSE)) return false;
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBObject::mouseMove(x, y);
  // A group being moved or dragged, a selected one and an empty one act as a plain control, with
  // no search among the children.
  if ((state_ & (QB_CSTATE_MOVING | QB_CSTATE_DRAGGED | QB_STATE_SELECTED)) != 0 || children_ == nullptr) {
    return QBControl::mouseMove(x, y);
  }
  mousex_ = x;
  mousey_ = y;
  if (tool != QB_TOOL_BROWSE && tool != QB_TOOL_HELP && tool != QB_TOOL_POINTER) return false;
  // While a button is held, the pressed child gets the move before the group tests its own area,
  // so it can follow the pointer outside. If it declines, the press is dropped and the ordinary
  // search begins.
  if (mouse_pressed_ && mouse_child_ != nullptr && mouse_child_->mouseMove(x, y)) return true;
  mouse_pressed_ = false;
  if (!QBControl::mouseMove(x, y)) {
    leaveMouseChild();
    return false;
  }
  // The children from the top down.
  QBControl* taker = nullptr;
  QBControl* child = qb_prev(children_);
  for (;;) {
    if (child->mouseMove(x, y)) {
      taker = child;
      break;
    }
    // A child that had the pointer and now declines is left before the lower ones are asked. One
    // that lies below the taker is left further down.
    if (child == mouse_child_) leaveMouseChild();
    if (child == children_) break;
    child = qb_prev(child);
  }
  if (taker == nullptr) return (state_ & QB_STATE_SELECTED) != 0;
  if (taker != mouse_child_) {
    leaveMouseChild();
    mouse_child_ = taker;
    // A nested group gets no mouseEnter, since its own mouseMove looks after the child inside it.
    if (taker->getType() != QB_TYPE_GROUP) taker->mouseEnter();
  }
  return true;
}

void QBGroup::leaveMouseChild() {
  QBControl* old = mouse_child_;
  if (old == nullptr) return;
  // Cleared before the call, so a handler that comes back here finds no child to leave twice.
  mouse_child_ = nullptr;
  old->mouseLeave();
}

void QBGroup::mouseLeave() {
  mouse_pressed_ = false;
  // The leave goes either to the child under the pointer or out as the group's own message, not
  // both.
  if (mouse_child_ != nullptr) {
    leaveMouseChild();
  } else {
    sendMessage("mouseLeave"_qb, nullptr, true, false);
  }
  state_ &= ~uint32_t{QB_CSTATE_PRESSED | QB_CSTATE_HSCROLLBAR_MOUSE | QB_CSTATE_VSCROLLBAR_MOUSE};
}

// With the pointer tool, a press reaches a child only when grouped controls may be selected one by
// one and a child is under the pointer. Otherwise the group itself is edited.
bool QBGroup::forwardsMouse() {
  return currentTool() != QB_TOOL_POINTER || (QBselectgroupedcontrols && mouse_child_ != nullptr);
}

bool QBGroup::mouseDown(uint16_t button) {
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBObject::mouseDown(button);
  if (forwardsMouse()) {
    if (mouse_child_ == nullptr) return false;
    mouse_pressed_ = true;
    state_ |= QB_CSTATE_PRESSED;
    if (!mouse_child_->mouseDown(button)) {
      mouse_pressed_ = false;
      state_ &= ~uint32_t{QB_CSTATE_PRESSED};
    }
    // Returns the field and not the child's answer, because a handler may have ended the press
    // through mouseLeave.
    return mouse_pressed_;
  }
  if (button == 1) {
    if ((state_ & QB_CSTATE_PRESSED) != 0) return false;
    state_ |= QB_CSTATE_PRESSED;
    editMouseDown(true);
    return true;
  }
  char digits[16];
  sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), number_text(digits, button));
  return true;
}

bool QBGroup::mouseUp(uint16_t button) {
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBObject::mouseUp(button);
  // A release that ends a drag is reported as taken, whatever the child answers.
  if ((state_ & QB_CSTATE_DRAGGED) != 0) {
    state_ &= ~uint32_t{QB_CSTATE_DRAGGED | QB_CSTATE_PRESSED};
    mouse_pressed_ = false;
    if (mouse_child_ != nullptr) mouse_child_->mouseUp(button);
    return true;
  }
  if (forwardsMouse()) {
    state_ &= ~uint32_t{QB_CSTATE_PRESSED};
    // Kept in a local because the child's handlers can change mouse_child_. active_child_ lets a
    // focus request during the release settle on this child.
    QBControl* child = mouse_child_;
    active_child_ = child;
    mouse_pressed_ = false;
    const bool taken = child != nullptr && child->mouseUp(button);
    active_child_ = nullptr;
    return taken;
  }
  if (button == 1) {
    if ((state_ & QB_CSTATE_PRESSED) != 0) {
      state_ &= ~uint32_t{QB_CSTATE_PRESSED};
      editMouseUp();
    }
    return true;
  }
  char digits[16];
  sendMessageWithString("mouseUp"_qb, number_text(digits, button));
  return true;
}

bool QBGroup::doubleDown(uint16_t button) {
  if (currentTool() == QB_TOOL_POINTER) return QBControl::doubleDown(button);
  if (mouse_child_ == nullptr) return false;
  mouse_pressed_ = true;
  state_ |= QB_CSTATE_PRESSED;
  return mouse_child_->doubleDown(button);
}

bool QBGroup::doubleUp(uint16_t button) {
  if (currentTool() == QB_TOOL_POINTER) return QBControl::doubleUp(button);
  mouse_pressed_ = false;
  state_ &= ~uint32_t{QB_CSTATE_PRESSED};
  return mouse_child_ != nullptr && mouse_child_->doubleUp(button);
}
