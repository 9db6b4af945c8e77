// A card's input: the keyboard focus among its children, keys to the focused child,
// the mouse to the child under the pointer from the top layer down, a press on the
// bare card by tool (the pointer's rubber band), and the card's idle ticks.
#include "core/display/globals.h"
#include "core/display/modifiers.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/script/handlercall.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/control/control.h"
#include "objects/control/fieldtext.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/control/paint_services.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/selection.h"
#include "objects/stack/stack.h"
#include "objects/stack/tooltip.h"

namespace {

constexpr uint32_t kKeyTab = 0xff09;
// moveFocusTo leaves the selection of a field with this flag alone when the focus moves away from
// it.
constexpr uint32_t kListBehavior = 0x200000;  // a field's listBehavior flag

// Writes the digit into the caller's buffer, which outlives this call. The remainder keeps the
// text to one character, so button 3 gives "3" and 12 would give "2".
QBString button_text(char (&digits)[4], uint16_t button) {
  digits[0] = static_cast<char>('0' + (button % 10));
  digits[1] = 0;
  return QBString(digits, 1);
}

// Button n is bit n - 1 of QBbuttonstate: button 3 tests 1 << 2, which is 4. The range check comes
// first because button 0 would shift by a negative count.
bool button_held(uint16_t button) {
  return button >= 1 && button <= 8 && (QBbuttonstate & (1u << (button - 1))) != 0;
}

// Null means the tool creates no control, and createByTool then refuses.
QBControl* tool_template(uint16_t tool) {
  switch (tool) {
    case QB_TOOL_BUTTON: return QBtemplatebutton;
    case QB_TOOL_FIELD: return QBtemplatefield;
    case QB_TOOL_GRAPHIC: return QBtemplategraphic;
    case QB_TOOL_IMAGE: return QBtemplateimage;
    case QB_TOOL_SCROLLBAR: return QBtemplatescrollbar;
    case QB_TOOL_PLAYER: return QBtemplateplayer;
    default: return nullptr;
  }
}

// The paint tools: brush, bucket, curve, line, oval, pencil, polygon, rectangle,
// regular polygon, round rectangle, spray and text.
bool is_paint_tool(uint16_t tool) {
  switch (tool) {
    case QB_TOOL_BRUSH:
    case QB_TOOL_BUCKET:
    case QB_TOOL_CURVE:
    case QB_TOOL_LINE:
    case QB_TOOL_OVAL:
    case QB_TOOL_PENCIL:
    case QB_TOOL_POLYGON:
    case QB_TOOL_RECTANGLE:
    case QB_TOOL_REGULAR_POLYGON:
    case QB_TOOL_ROUND_RECT:
    case QB_TOOL_SPRAY:
    case QB_TOOL_TEXT:
      return true;
    default:
      return false;
  }
}

void hide_tooltip() {
  if (QBtooltip != nullptr) QBtooltip->hide();
}

}  // namespace

// Returns the focus to the child that focusOut remembered in previous_focus_. With nothing
// remembered, the first child willing to take it is looked for, and a card that already has a
// focused child is left as it is.
void QBCard::focusIn() {
  if (previous_focus_ != nullptr && focused_child_ == nullptr) {
    focused_child_ = previous_focus_;
    if (QBObject* child = childControl(focused_child_)) child->focusIn();
    return;
  }
  if (focused_child_ == nullptr) focusNext(true);
}

// Walks the ring of children once, beginning with the focused child itself, so a child that can
// move the focus within itself gets the chance before its neighbours. With fromStart, or with
// nothing focused, the walk begins at the first child.
bool QBCard::focusNext(bool fromStart) {
  if (!isOpen()) return false;
  if (children_ == nullptr) {
    focused_child_ = previous_focus_ = nullptr;
    return false;
  }
  QBObjref* start = focused_child_ != nullptr && !fromStart ? focused_child_ : children_;
  // Cleared before the children are asked, because updateDefault afterwards judges by what stands
  // here.
  default_button_ = nullptr;
  QBObjref* taker = nullptr;
  QBObjref* ref = start;
  do {
    QBObject* child = childControl(ref);
    if (child != nullptr && child->focusNext(fromStart)) {
      taker = ref;
      break;
    }
    ref = qb_next(ref);
  } while (ref != start);
  // The whole ring declined. The focused child is asked once more, now from its own start, which
  // lets the focus wrap inside it; if that fails too, the card sends itself focusIn and still
  // returns true.
  if (taker == nullptr) {
    QBObject* focused = focused_child_ != nullptr ? childControl(focused_child_) : nullptr;
    if (focused != nullptr && focused->focusNext(true)) {
      updateDefault();
      return true;
    }
    sendMessage("focusIn"_qb, nullptr, true, false);
    return true;
  }
  if (!moveFocusTo(taker)) return false;
  updateDefault();
  return true;
}

bool QBCard::focusPrevious(bool fromEnd) {
  if (!isOpen()) return false;
  if (children_ == nullptr) {
    focused_child_ = previous_focus_ = nullptr;
    return false;
  }
  // The children form a ring, so the one before the first is the last: a backward walk with
  // nothing focused starts there.
  QBObjref* start = focused_child_ == nullptr || fromEnd ? qb_prev(children_) : focused_child_;
  default_button_ = nullptr;
  QBObjref* taker = nullptr;
  QBObjref* ref = start;
  do {
    QBObject* child = childControl(ref);
    if (child != nullptr && child->focusPrevious(fromEnd)) {
      taker = ref;
      break;
    }
    ref = qb_prev(ref);
  } while (ref != start);
  if (taker == nullptr) {
    // Tabbing backward past the start sends nothing.
    QBObject* focused = focused_child_ != nullptr ? childControl(focused_child_) : nullptr;
    if (focused != nullptr && focused->focusPrevious(true)) updateDefault();
    return true;
  }
  if (!moveFocusTo(taker)) return false;
  updateDefault();
  return true;
}

// Has to run after the focus has settled, since the focus methods reset default_button_ and a
// child may have become the default in the meantime.
void QBCard::updateDefault() {
  // The declared default shows its frame exactly while no other button acts as the
  // default.
  if (declared_default_ == nullptr || declared_default_ == default_button_) return;
  if (auto* declared = dynamic_cast<QBControl*>(declared_default_)) declared->setDefault(default_button_ == nullptr);
}

// Hands the focus from the current child to taker. When taker already has it, the leaving steps
// are skipped and the child just gets focusIn again. False means the outgoing child's handlers
// upset the move, and the callers then skip updateDefault.
bool QBCard::moveFocusTo(QBObjref* taker) {
  if (taker != focused_child_) {
    previous_focus_ = focused_child_;
    // Emptied before the old child hears focusOut, so that a non-null value afterwards shows that
    // a handler has focused something itself.
    focused_child_ = nullptr;
    if (previous_focus_ != nullptr) {
      QBObject* old = childControl(previous_focus_);
      if (old != nullptr && old == QBactivefield && (old->getFlags() & kListBehavior) == 0) {
        if (auto* text = dynamic_cast<QBFieldText*>(old)) text->unselect(true);
      }
      // A different count after focusOut means the children changed, and taker may then no longer
      // be a valid reference.
      const uint32_t before = changes_;
      if (old != nullptr) old->focusOut();
      // A handler took the focus elsewhere, or changed the children.
      if (previous_focus_ == nullptr || changes_ != before) return false;
    }
    // A focus set by a handler during focusOut wins over taker, and the focusIn below then goes to
    // that child.
    if (focused_child_ == nullptr) focused_child_ = taker;
  }
  if (QBObject* child = childControl(focused_child_)) child->focusIn();
  return true;
}

// The focused child moves to previous_focus_ before it is told, ready for focusIn to restore. With
// no focused child the card gets the message itself and the remembered one is forgotten, so the
// next focusIn searches from the first child.
void QBCard::focusOut() {
  if (focused_child_ != nullptr) {
    previous_focus_ = focused_child_;
    focused_child_ = nullptr;
    if (QBObject* child = childControl(previous_focus_)) child->focusOut();
    return;
  }
  sendMessage("focusOut"_qb, nullptr, true, false);
  previous_focus_ = nullptr;
}

bool QBCard::keyDown(const char* text, uint32_t key) {
  hide_tooltip();
  auto* stack = dynamic_cast<QBStack*>(getStack());
  const bool browse = stack == nullptr || stack->getTool() == QB_TOOL_BROWSE;
  // A key handler may delete the card, so self is tested before Tab handling touches the members
  // again.
  QBObjectHandle self(this);
  bool taken = false;
  QBObject* child = focused_child_ != nullptr && browse ? childControl(focused_child_) : nullptr;
  if (child != nullptr) {
    taken = child->keyDown(text, key);
  } else {
    taken = QBObject::keyDown(text, key);
  }
  if (taken) return true;
  // A Tab that no handler took, of the card or of its focused control, moves the focus.
  if (key == kKeyTab && self.get() != nullptr && browse) {
    if ((QBmodifierstate & QB_MOD_SHIFT) != 0) return focusPrevious(false);
    return focusNext(false);
  }
  return false;
}

bool QBCard::keyUp(const char* text, uint32_t key) {
  auto* stack = dynamic_cast<QBStack*>(getStack());
  if (focused_child_ != nullptr && (stack == nullptr || stack->getTool() == QB_TOOL_BROWSE)) {
    if (QBObject* child = childControl(focused_child_)) return child->keyUp(text, key);
  }
  return QBObject::keyUp(text, key);
}

// During a grab, moves go to mouse_child_, or to the rubber band if there is no child. Otherwise
// the children are tested and mouse_child_ follows the hit. True is also returned when a handler
// deleted the card or changed its children, because the walk cannot go on then.
bool QBCard::mouseMove(int16_t x, int16_t y) {
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBObject::mouseMove(x, y);
  if (!mouse_grabbed_ && QBtooltip != nullptr) QBtooltip->arm(x, y, this);
  // A grab counts as inside even when the pointer has left the card, so mouseUp still accepts a
  // release out there.
  setState(mouse_grabbed_ || util_point_in_rect(rect_, x, y), QB_CARD_MOUSE_INSIDE);
  const QBString mouse_move("mouseMove", 9);
  if (children_ == nullptr) {
    sendMessageWithTwoNumbers(mouse_move, x, y);
    mouse_child_ = nullptr;
    return false;
  }
  if (mouse_grabbed_ && mouse_child_ != nullptr) {
    QBObject* child = childControl(mouse_child_);
    if (child != nullptr && child->mouseMove(x, y)) return true;
    // A child that declines the move loses the grab, and the code falls through to the ordinary
    // hit test.
    mouse_grabbed_ = false;
  } else if (mouse_grabbed_) {
    if ((state_ & QB_CARD_BAND_SELECT) != 0) {
      const QBRectangle old_band = QBbandrect;
      QBbandrect = util_rect_from_points(QBbandanchorx, QBbandanchory, x, y);
      // Covers the old outline to erase and the new one to draw; bandSelect widens it by the
      // controls whose selection changes.
      QBRectangle area = util_union_rects(old_band, QBbandrect);
      QBObjref* ref = children_;
      const uint32_t before = changes_;
      do {
        if (auto* control = dynamic_cast<QBControl*>(childControl(ref))) bandSelect(control, old_band, QBbandrect, area);
        // Once the children have changed, ref may be stale, so the loop stops before stepping from
        // it. The redraw below still takes place.
        if (changes_ != before) break;
        ref = qb_next(ref);
      } while (ref != children_);
      // Grows the area by one pixel on each side: x 10 with width 20 becomes x 9 with width 22.
      area.x = static_cast<int16_t>(area.x - 1);
      area.y = static_cast<int16_t>(area.y - 1);
      area.width = static_cast<uint16_t>(area.width + 2);
      area.height = static_cast<uint16_t>(area.height + 2);
      redraw(area, true);
    }
    sendMessageWithTwoNumbers(mouse_move, x, y);
    return true;
  }
  // The hit test, from the top layer down.
  QBObjectHandle self(this);
  QBObjref* winner = nullptr;
  // When the walk reaches the former mouse child and it declines, that child is left and the walk
  // starts over from the top. This flag allows one such restart, which keeps the loop finite.
  bool restarted = false;
  const uint32_t before = changes_;
  QBObjref* ref = qb_prev(children_);
  for (;;) {
    QBObject* child = childControl(ref);
    if (child != nullptr && child->mouseMove(x, y)) {
      winner = ref;
      break;
    }
    // The child's handlers may have deleted the card or altered the ring, and either makes ref
    // unusable.
    if (self.get() == nullptr || changes_ != before) return true;
    if (ref == mouse_child_ && !restarted) {
      mouse_child_ = nullptr;
      if (auto* control = dynamic_cast<QBControl*>(child); control != nullptr && child->getType() != QB_TYPE_GROUP) {
        control->mouseLeave();
      }
      if (self.get() == nullptr || changes_ != before) return true;
      restarted = true;
      ref = qb_prev(children_);
      continue;
    }
    if (ref == children_) break;
    ref = qb_prev(ref);
  }
  if (self.get() == nullptr || changes_ != before) return true;
  if (winner == nullptr) {
    if (QBtooltip != nullptr) QBtooltip->setText(nullptr);
    sendMessageWithTwoNumbers(mouse_move, x, y);
    return false;
  }
  if (winner != mouse_child_) {
    // mouse_child_ is switched before the old child hears mouseLeave. If a handler moves it on
    // again, it differs from winner below and the new child gets no mouseEnter from here.
    QBObjref* old = mouse_child_;
    mouse_child_ = winner;
    if (old != nullptr) {
      if (QBObject* left = childControl(old)) left->mouseLeave();
    }
    if (self.get() == nullptr || changes_ != before || mouse_child_ != winner) return true;
    QBObject* entered = childControl(winner);
    if (entered != nullptr && entered->getType() != QB_TYPE_GROUP) {
      if (auto* control = dynamic_cast<QBControl*>(entered)) control->mouseEnter();
    }
  }
  return true;
}

// Makes control the mouse child and sends it a move at the current pointer position, as if the
// pointer had just arrived. A null control, or one that is not on this card, amounts to the
// pointer leaving.
void QBCard::setMouseFocus(QBObject* control) {
  QBObjref* found = control != nullptr ? findReference(control) : nullptr;
  if (found == nullptr) {
    mouseLeave();
    return;
  }
  if (found != mouse_child_) mouseLeave();
  mouse_child_ = found;
  if (QBObject* child = childControl(found)) child->mouseMove(QBmousex, QBmousey);
}

// During a grab the mouse child is kept and the card sends the message itself. Otherwise the child
// is detached first and told afterwards, so its handlers already find mouse_child_ empty.
void QBCard::mouseLeave() {
  if (QBtooltip != nullptr) QBtooltip->setText(nullptr);
  setState(false, QB_CARD_MOUSE_INSIDE);
  if (mouse_child_ == nullptr || mouse_grabbed_) {
    sendMessage("mouseLeave"_qb, nullptr, true, false);
    return;
  }
  QBObjref* old = mouse_child_;
  mouse_child_ = nullptr;
  if (QBObject* child = childControl(old)) child->mouseLeave();
}

// Delivers a release that happened while the handlers of the press were running. The card's own
// method goes first and routes it to mouse_child_; if that reports it untaken, the child that got
// the press receives it directly, provided it still exists. QBlockmessages gets its old value back
// on return.
void QBCard::replayRelease(uint16_t button, QBObject* child, bool twice) {
  QBObjectHandle held(child);
  QBSavedGlobal<bool> locked(QBlockmessages, true);
  const bool taken = twice ? doubleUp(button) : mouseUp(button);
  if (!taken && held.get() != nullptr) {
    if (twice) {
      held.get()->doubleUp(button);
    } else {
      held.get()->mouseUp(button);
    }
  }
}

// A press goes to the child under the pointer if there is one, and otherwise the stack's tool
// decides. Handlers may delete the card at several points, hence the repeated tests of self before
// members are used.
bool QBCard::mouseDown(uint16_t button) {
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBObject::mouseDown(button);
  hide_tooltip();
  QBclickfield = nullptr;
  auto* stack = dynamic_cast<QBStack*>(getStack());
  const uint16_t tool = stack != nullptr ? stack->getTool() : uint16_t{QB_TOOL_BROWSE};
  char digits[4];
  QBObjectHandle self(this);
  if (mouse_child_ != nullptr) {
    // Set before the child's handlers run, so moves arriving meanwhile already go to this child.
    // mouseUp and doubleUp release it.
    mouse_grabbed_ = true;
    QBObject* child = childControl(mouse_child_);
    QBObjectHandle held(child);
    const bool taken = child != nullptr && child->mouseDown(button);
    if (self.get() == nullptr) return true;
    if (!taken && tool == QB_TOOL_BROWSE) sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), "1"_qb);
    if (self.get() == nullptr || button_held(button)) return true;
    // Released while the handlers ran: the release comes now, with messages locked.
    replayRelease(button, held.get(), false);
    return true;
  }
  // On the bare card, buttons 2 and 3 send their message whatever the tool is; higher numbers are
  // swallowed.
  if (button != 1) {
    if (button == 2 || button == 3) {
      sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), button_text(digits, button));
      return false;
    }
    return true;
  }
  switch (tool) {
    case QB_TOOL_BROWSE:
      // The focused child loses the focus before the card hears the press, and its focusOut
      // handlers may delete the card.
      focusOut();
      if (self.get() == nullptr) return true;
      sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), "1"_qb);
      if (self.get() != nullptr && !button_held(1)) replayRelease(1, nullptr, false);
      return true;
    case QB_TOOL_BUTTON:
    case QB_TOOL_FIELD:
    case QB_TOOL_GRAPHIC:
    case QB_TOOL_IMAGE:
    case QB_TOOL_SCROLLBAR:
    case QB_TOOL_PLAYER:
      createByTool(tool);
      return true;
    case QB_TOOL_POINTER:
      // With Shift down the present selection stays, and the band adds to it.
      if ((QBmodifierstate & QB_MOD_SHIFT) == 0) QBselected.clear(true);
      if (self.get() == nullptr) return true;
      // The card keeps the pointer while the band follows it.
      mouse_grabbed_ = true;
      // This flag turns the grab into a band in mouseMove, and lets mouseUp finish the band even
      // with the pointer outside the card.
      state_ |= QB_CARD_BAND_SELECT;
      QBbandanchorx = QBmousex;
      QBbandanchory = QBmousey;
      // The band starts as one pixel at the anchor, which gives the first mouseMove an old band to
      // compare with and to erase.
      util_set_rect(QBbandrect, QBmousex, QBmousey, 1, 1);
      return true;
    case QB_TOOL_HELP:
      return true;
    case QB_TOOL_DROPPER:
      // The colour the card shows under the pointer becomes the painting colour.
      if (QBpaintservices != nullptr) QBpaintservices->pickColor(getStack(), QBmousex, QBmousey);
      if (self.get() != nullptr) sendMessage("colorChanged"_qb, nullptr, true, false);
      return true;
    case QB_TOOL_ERASER:
    case QB_TOOL_LASSO:
    case QB_TOOL_SELECT:
      return false;
    default:
      return is_paint_tool(tool) && paintOnNewImage(button);
  }
}

// False means an image exists and the press was not handled here. True is returned even if no
// image could be made, so the press ends here.
bool QBCard::paintOnNewImage(uint16_t button) {
  // An image anywhere on the card takes the paint tools' presses itself.
  uint16_t images = 0;
  countChildren(QB_TYPE_IMAGE, 0, nullptr, images, false);
  if (images != 0) return false;
  QBControl* image = newPaintImage();
  if (image == nullptr) return true;
  mouse_grabbed_ = true;
  QBObjectHandle held(image);
  // The new image learns the pointer position before the press. That move may delete it, so the
  // handle is tested in between.
  image->mouseMove(QBmousex, QBmousey);
  if (held.get() != nullptr) image->mouseDown(button);
  return true;
}

// Clones the tool's template, adds the clone to the stack and then to the card, and lets the user
// drag out its size. If the card refuses it, the clone is taken off the stack before it is
// deleted, so the stack keeps no pointer to it.
bool QBCard::createByTool(uint16_t tool) {
  QBControl* source = tool_template(tool);
  auto* stack = dynamic_cast<QBStack*>(getStack());
  if (source == nullptr || stack == nullptr) return false;
  QBControl* made = source->clone(false, 0);
  if (made == nullptr) return false;
  stack->addControl(made);
  QBObjref* ref = addControl(made);
  if (ref == nullptr) {
    stack->removeControl(made);
    delete made;
    return false;
  }
  // Grabbing for the new control before the drag begins sends the following moves and the release
  // to it.
  mouse_child_ = ref;
  mouse_grabbed_ = true;
  made->createByDrag(QBmousex, QBmousey);
  return true;
}

// Follows the steps of createByTool, but the image takes the card's whole rectangle instead of
// being dragged out, and setting the grab is left to the caller.
QBControl* QBCard::newPaintImage() {
  auto* stack = dynamic_cast<QBStack*>(getStack());
  if (QBtemplateimage == nullptr || stack == nullptr) return nullptr;
  QBControl* made = QBtemplateimage->clone(false, 0);
  if (made == nullptr) return nullptr;
  made->setRect(rect_);
  stack->addControl(made);
  QBObjref* ref = addControl(made);
  if (ref == nullptr) {
    stack->removeControl(made);
    delete made;
    return nullptr;
  }
  mouse_child_ = ref;
  return made;
}

// Ends the grab and passes the release to the mouse child, whose answer is returned as it is: a
// false makes replayRelease try the pressed child directly. Without a child, the card finishes the
// band or sends a message by tool.
bool QBCard::mouseUp(uint16_t button) {
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBObject::mouseUp(button);
  if (mouse_child_ != nullptr) {
    mouse_grabbed_ = false;
    QBObject* child = childControl(mouse_child_);
    return child != nullptr && child->mouseUp(button);
  }
  // With the pointer outside and no band in progress, the release is not for this card and sends
  // nothing.
  if ((state_ & (QB_CARD_MOUSE_INSIDE | QB_CARD_BAND_SELECT)) == 0) {
    mouse_grabbed_ = false;
    return false;
  }
  auto* stack = dynamic_cast<QBStack*>(getStack());
  const uint16_t tool = stack != nullptr ? stack->getTool() : uint16_t{QB_TOOL_BROWSE};
  char digits[4];
  mouse_grabbed_ = false;
  if (button == 1) {
    if ((state_ & QB_CARD_BAND_SELECT) != 0) {
      // With the flag cleared, the redraw of the last band, widened by a pixel on each side,
      // removes its outline. The selection was already kept up to date by mouseMove.
      state_ &= ~uint32_t{QB_CARD_BAND_SELECT};
      QBRectangle area = QBbandrect;
      area.x = static_cast<int16_t>(area.x - 1);
      area.y = static_cast<int16_t>(area.y - 1);
      area.width = static_cast<uint16_t>(area.width + 2);
      area.height = static_cast<uint16_t>(area.height + 2);
      redraw(area, true);
    }
    if (tool == QB_TOOL_BROWSE) {
      sendMessageWithString("mouseUp"_qb, "1"_qb);
    } else if (tool == QB_TOOL_HELP) {
      sendMessage("help"_qb, nullptr, true, false);
    }
  } else {
    sendMessageWithString("mouseUp"_qb, button_text(digits, button));
  }
  return true;
}

// Follows mouseDown for a second press: the child is grabbed, and a release that came during the
// handlers is replayed through doubleUp. On the bare card the result is false even after a message
// was sent.
bool QBCard::doubleDown(uint16_t button) {
  auto* stack = dynamic_cast<QBStack*>(getStack());
  const uint16_t tool = stack != nullptr ? stack->getTool() : uint16_t{QB_TOOL_BROWSE};
  char digits[4];
  const QBString down("mouseDoubleDown", 15);
  if (mouse_child_ != nullptr) {
    QBObjectHandle self(this);
    mouse_grabbed_ = true;
    QBObject* child = childControl(mouse_child_);
    QBObjectHandle held(child);
    const bool taken = child != nullptr && child->doubleDown(button);
    if (self.get() == nullptr) return true;
    if (!taken && tool == QB_TOOL_BROWSE) sendMessageWithString(down, "1"_qb);
    if (self.get() != nullptr && !button_held(button)) replayRelease(button, held.get(), true);
    return true;
  }
  if (button == 1) {
    if (tool == QB_TOOL_BROWSE || tool == QB_TOOL_POINTER) sendMessageWithString(down, "1"_qb);
  } else if (button == 2 || button == 3) {
    sendMessageWithString(down, button_text(digits, button));
  }
  return false;
}

bool QBCard::doubleUp(uint16_t button) {
  auto* stack = dynamic_cast<QBStack*>(getStack());
  const uint16_t tool = stack != nullptr ? stack->getTool() : uint16_t{QB_TOOL_BROWSE};
  char digits[4];
  const QBString up("mouseDoubleUp", 13);
  if (mouse_child_ != nullptr) {
    mouse_grabbed_ = false;
    QBObject* child = childControl(mouse_child_);
    return child != nullptr && child->doubleUp(button);
  }
  if (button == 1) {
    if (tool == QB_TOOL_BROWSE) {
      sendMessageWithString(up, "1"_qb);
    } else if (tool == QB_TOOL_POINTER) {
      if (stack != nullptr) stack->setFocus(nullptr);
      // A double click on the bare card with the pointer tool selects the card itself in place of
      // what was selected.
      QBselected.selectOnly(this);
      sendMessageWithString(up, "1"_qb);
    }
  } else if (button == 2 || button == 3) {
    sendMessageWithString(up, button_text(digits, button));
  }
  return true;
}

void QBCard::timer(const char* name, QBParameter* params) {
  // This compares addresses, not characters, so an idle tick has to be queued with QB_MESSAGE_IDLE
  // itself, as rearmIdle does.
  if (name != QB_MESSAGE_IDLE) {
    QBObject::timer(name, params);
    return;
  }
  if (!isOpen()) return;
  auto* stack = dynamic_cast<QBStack*>(getStack());
  const bool browse = stack == nullptr || stack->getTool() == QB_TOOL_BROWSE;
  QBObjectHandle self(this);
  bool still_down = false;
  // The card reports a held button just while no child is under the pointer, for whichever button
  // is down.
  if (mouse_child_ == nullptr && QBbuttonstate != 0 && browse) {
    if (sendMessage("mouseStillDown"_qb, nullptr, true, true) == QBMessageStatus::kError) {
      reportError();
    } else {
      still_down = true;
    }
  }
  if (self.get() == nullptr) return;
  if ((script_flags_ & QB_SCRIPT_IDLE) != 0 && browse) {
    if (sendMessage(QBString(QB_MESSAGE_IDLE, 4), nullptr, true, true) != QBMessageStatus::kError) {
      // A tick queues its own successor, so the chain lasts as long as ticks succeed. An error in
      // the idle handler skips this, and then the next tick is queued only if mouseStillDown went
      // through.
      if (self.get() != nullptr) rearmIdle();
      return;
    }
    reportError();
  }
  if (still_down && self.get() != nullptr) rearmIdle();
}

void QBCard::rearmIdle() {
  // The delay is passed in 16 bits, so a longer interval is capped instead of wrapping: 70000
  // becomes 65535, not 4464.
  const uint16_t delay = QBidleinterval > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(QBidleinterval);
  QBpending.addMessage(this, QB_MESSAGE_IDLE, delay);
}

// Acts on the difference between two bands, so a control caught by both or by neither keeps its
// selection as it is. If controls must lie fully inside, one at 50,50 sized 20 by 20 is added when
// a band from 0,0 grows from 60 to 80 pixels square, since its far edge is at 70.
void QBCard::bandSelect(QBControl* control, const QBRectangle& old_band, const QBRectangle& new_band,
                        QBRectangle& area) {
  const bool group = control->getType() == QB_TYPE_GROUP;
  if ((control->getExtraFlags() & QB_EXTRA_CANT_SELECT) != 0 && !(group && QBselectgroupedcontrols)) return;
  // With grouped controls selectable, the band goes through a visible group to its children, at
  // any depth, and the group itself is not selected. An empty group is treated like a plain
  // control.
  if (group && QBselectgroupedcontrols && control->isVisible()) {
    auto* g = static_cast<QBGroup*>(control);
    QBControl* first = g->getChildren();
    if (first != nullptr) {
      QBControl* child = first;
      do {
        bandSelect(child, old_band, new_band, area);
        child = static_cast<QBControl*>(child->next());
      } while (child != first);
      return;
    }
  }
  // QBselectionintersect decides whether touching the control is enough or the band must enclose
  // its whole rectangle.
  auto caught = [&](const QBRectangle& band) {
    return QBselectionintersect ? control->hitTest(band) : util_rect_in_rect(control->getRect(), band);
  };
  const bool before = caught(old_band);
  const bool now = caught(new_band);
  if (before == now) return;
  if (now) {
    QBselected.add(control);
  } else {
    QBselected.remove(control);
  }
  area = util_union_rects(area, control->getRect());
}

// Moves the focus to the first child that claims object, and does nothing if object is already the
// focused child. Unlike focusOut, it does not record the old child in previous_focus_. If no child
// claims object, the card is left with no focused child.
void QBCard::setFocus(QBObject* object) {
  if (children_ == nullptr) return;
  if (focused_child_ != nullptr && childControl(focused_child_) != object) {
    QBObject* old = childControl(focused_child_);
    focused_child_ = nullptr;
    if (old != nullptr) old->focusOut();
  }
  // A focusOut handler may have focused a child itself, or emptied the card.
  if (focused_child_ != nullptr || children_ == nullptr) return;
  default_button_ = nullptr;
  QBObjref* ref = children_;
  do {
    auto* control = dynamic_cast<QBControl*>(childControl(ref));
    if (control != nullptr && control->claimFocus(object)) {
      // Recorded before focusIn, so the control's handlers already find it as the card's focused
      // child.
      focused_child_ = ref;
      control->focusIn();
      updateDefault();
      return;
    }
    ref = qb_next(ref);
  } while (ref != children_);
}
