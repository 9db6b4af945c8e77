// What a button does with the mouse, the keys and the focus: the hilite rules of a
// press, a move and a release in each look, arming, the keyboard click (activate) and
// the default-button frame that follows the focus.
#include <cstdio>
#include <cstring>

#include "controls/button/button.h"
#include "controls/button/globals.h"
#include "controls/button/menustack.h"
#include "controls/field/field.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/modifiers.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/script/handlercall.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

namespace {

// Space is its own character code and the other keys lie at 0xFF00 and up, so none of them can be
// mistaken for an 8-bit character.
constexpr uint32_t kKeySpace = 32;
constexpr uint32_t kKeyReturn = 0xFF0D;
constexpr uint32_t kKeyEnter = 0xFF8D;
constexpr uint32_t kKeyRight = 0xFF53;
constexpr uint32_t kKeyDown = 0xFF54;
constexpr uint8_t kControlKey = 2;
// How long activate keeps a push button inverted, as handed to QBpending.wait.
constexpr double kActivateFlash = 0.2;

// The caller supplies the buffer so that the digits outlive the call. A uint16_t has at most five
// digits (65535), which fit in 8 bytes with the terminator; a negative result from snprintf
// becomes an empty string.
QBString number_text(char (&digits)[8], uint16_t n) {
  const int length = snprintf(digits, sizeof digits, "%u", unsigned{n});
  return QBString(digits, static_cast<uint32_t>(length > 0 ? length : 0));
}

}  // namespace

// Focus.

bool QBButton::focusNext(bool fromStart) {
  (void)fromStart;
  // In the Macintosh look a plain button is passed over: it needs auto-arm, the default frame or a
  // combo entry to be a stop for the focus.
  if (QBlookandfeel == QB_LOOK_MACINTOSH && (flags_ & QB_BUTTON_AUTO_ARM) == 0 &&
      (state_ & QB_BSTATE_DEFAULT_FRAME) == 0 && combo_field_ == nullptr) {
    return false;
  }
  // The button that already has the focus refuses it, so a walk asking each control in turn moves
  // on from here. A hidden button is accepted only while QBshowinvisibles is set.
  return ((flags_ & QB_FLAG_VISIBLE) != 0 || QBshowinvisibles) && (flags_ & QB_FLAG_TRAVERSAL_ON) != 0 &&
         (state_ & QB_STATE_FOCUSED) == 0 && (flags_ & QB_FLAG_DISABLED) == 0;
}

// A button is a single stop, so the direction makes no difference; focusNext ignores its argument.
bool QBButton::focusPrevious(bool fromEnd) { return focusNext(fromEnd); }

// Taking the focus also arms the button, and that is what lets Return and Enter press it in
// keyDown. The border is measured before and after the state change, and the rect grows by the
// difference.
void QBButton::focusIn() {
  if (QBlookandfeel == QB_LOOK_MACINTOSH && (flags_ & QB_BUTTON_AUTO_ARM) == 0 && combo_field_ == nullptr) return;
  if ((flags_ & QB_FLAG_TRAVERSAL_ON) == 0 || (state_ & QB_STATE_FOCUSED) != 0) return;
  const int16_t before = focusBorderWidth();
  state_ |= uint32_t{QB_STATE_FOCUSED} | QB_BSTATE_ARMED;
  reopenIcon();
  const int16_t grown_by = static_cast<int16_t>(focusBorderWidth() - before);
  if (grown_by != 0) growRect(grown_by);
  if (combo_field_ != nullptr) {
    combo_field_->focusIn();
    redraw(rect_, false);
  }
  if (style() == QB_BSTYLE_STANDARD && (flags_ & QB_FLAG_SHOW_BORDER) != 0) {
    // A push button with the focus is what Return presses; it takes the default
    // frame when the card has a default button.
    QBCard* card = currentCard();
    // The current default is read before setDefaultButton puts this button in its place;
    // afterwards the old one could no longer be found to lose its frame.
    QBObject* current = card != nullptr ? card->getDefaultButton() : nullptr;
    const bool has_default = current != nullptr || (card != nullptr && card->getDeclaredDefault() != nullptr);
    if (card != nullptr) card->setDefaultButton(this);
    if (has_default && (state_ & QB_BSTATE_DEFAULT_FRAME) == 0) {
      auto* old = dynamic_cast<QBButton*>(current);
      // Only a button that carries QB_BUTTON_DEFAULT is stripped here. One that was default merely
      // through the focus drops its frame in its own focusOut.
      if (old != nullptr && old != this && (old->flags_ & QB_BUTTON_DEFAULT) != 0) old->setDefault(false);
      setDefault(true);
    } else {
      // Without a default on the card, or with the frame already on, nothing changes but the look
      // of the focus.
      redraw(rect_, true);
    }
  } else if (!isTabbed()) {
    redraw(rect_, true);
  }
  // Sent last, when state, rect and frame are settled, because a handler may do anything to the
  // button, and no member is touched afterwards.
  sendMessage(QBString("focusIn", 7), nullptr, true, false);
}

// Undoes focusIn: focus and arming go, the border shrinks, and a frame held only through the focus
// passes back to the card's declared default.
void QBButton::focusOut() {
  if ((state_ & QB_STATE_FOCUSED) == 0) return;
  // Kept so that the redraw at the end also covers the strip given up when the rect shrinks.
  const QBRectangle old = rect_;
  const int16_t before = focusBorderWidth();
  // Leaving an armed auto-arm button also ends its press. With the menu open the press bit stays,
  // since openMenu and menuRelease still work with it.
  if ((flags_ & QB_BUTTON_AUTO_ARM) != 0 && (state_ & QB_BSTATE_ARMED) != 0 && (state_ & QB_BSTATE_MENU_OPEN) == 0) {
    state_ &= ~uint32_t{QB_BSTATE_PRESSED};
  }
  state_ &= ~(uint32_t{QB_STATE_FOCUSED} | QB_BSTATE_ARMED);
  const int16_t shrink_by = static_cast<int16_t>(before - focusBorderWidth());
  if (shrink_by != 0) growRect(static_cast<int16_t>(-shrink_by));
  reopenIcon();
  if (combo_field_ != nullptr) {
    combo_field_->focusOut();
    combo_field_->unselect(false);
    redraw(rect_, false);
  }
  if (!isTabbed()) {
    // True for a button without QB_BUTTON_DEFAULT, which can be the default only for as long as it
    // has the focus. A declared default keeps its frame here.
    const bool acting = (flags_ & QB_BUTTON_DEFAULT) == 0;
    QBCard* card = currentCard();
    // A push button is the card's default only while it has the focus.
    if (acting && card != nullptr) card->clearDefaultButton(this);
    if ((state_ & QB_BSTATE_DEFAULT_FRAME) != 0 && acting) {
      state_ &= ~uint32_t{QB_BSTATE_DEFAULT_FRAME};
      // The frame was part of the rect, so the rect shrinks by the frame's width as the bit goes.
      growRect(static_cast<int16_t>(-defaultFrameWidth()));
      // The card's declared default takes its frame back.
      if (card != nullptr) {
        auto* declared = dynamic_cast<QBButton*>(card->getDeclaredDefault());
        if (declared != nullptr && declared != this && declared->isOpen()) {
          card->setDefaultButton(declared);
          declared->setDefault(true);
        }
      }
    }
    redraw(util_union_rects(old, rect_), true);
  }
  sendMessage(QBString("focusOut", 8), nullptr, true, false);
}

// The mouse.

bool QBButton::mouseDown(uint16_t button) {
  // Two different bits: QB_STATE_MENU_OPEN hands the event to QBControl, while
  // QB_BSTATE_MENU_OPEN, tested further down, is set by openMenu for the button's own menu.
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBControl::mouseDown(button);
  char digits[8];
  // On an auto-arm button mouseMove sets PRESSED as the pointer enters, so its real press arrives
  // with the bit already set and still has to send mouseDown. For other buttons a second press
  // during the first is only redrawn.
  if ((state_ & QB_BSTATE_PRESSED) != 0) {
    reopenIcon();
    redraw(rect_, false);
    if ((flags_ & QB_BUTTON_AUTO_ARM) != 0) sendMessageWithString(QBString("mouseDown", 9), number_text(digits, button));
    return false;
  }
  state_ |= QB_BSTATE_PRESSED;
  // A menu_mouse_button_ of 0 lets every mouse button work the menu.
  const bool menu_button = menu_mouse_button_ == 0 || button == menu_mouse_button_;
  const bool in_entry = inComboField(getMouseX(), getMouseY());
  if ((state_ & QB_BSTATE_MENU_OPEN) != 0 && menu_button) {
    // The scrollbar strip of a list that scrolls takes its own presses.
    const int32_t strip = int32_t{rect_.x} + rect_.width - 20;
    // The list is built as wide as the button, so the strip can be found from the button's own
    // rect: with x 100 and width 150 it covers 230 to 249. Only x is compared, as the list lies
    // outside the button's height.
    if ((state_ & QB_BSTATE_LIST_SCROLLS) != 0 && getMouseX() >= strip && getMouseX() < rect_.x + rect_.width &&
        menu_stack_ != nullptr) {
      // PART_PRESS makes menuRelease pass the release to the menu stack instead of reading it as a
      // choice.
      state_ |= QB_BSTATE_PART_PRESS;
      menu_stack_->mouseDown(button);
      return true;
    }
    // Tracks at once, so the item under the pointer is hilited without waiting for a move.
    menuMove(getMouseX(), getMouseY());
    return true;
  }
  const uint16_t tool = currentTool();
  if (isMenuButton() && menu_button && !in_entry && (tool == QB_TOOL_BROWSE || tool == QB_TOOL_HELP)) {
    // The mouseDown handler may delete the button; the handle tells whether it is still there
    // before the menu opens.
    QBObjectHandle self(this);
    sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), number_text(digits, button));
    if (self.get() == nullptr) return true;
    if (isTabbed()) {
      pressTab(getMouseX());
    } else {
      openMenu(true);
    }
    return true;
  }
  // Hiliting, focus and editing belong to button 1. The others only send their number.
  if (button != 1) {
    sendMessageWithString(QBString("mouseDown", 9), number_text(digits, button));
    return true;
  }
  switch (tool) {
    case QB_TOOL_BROWSE: {
      if (in_entry) {
        // The press is the entry's; the button takes the focus first, so that the
        // entry is editing when the press reaches it.
        QBObjectHandle self(this);
        if ((flags_ & QB_FLAG_TRAVERSAL_ON) != 0 && (state_ & QB_STATE_FOCUSED) == 0) {
          if (auto* stack = dynamic_cast<QBStack*>(getStack())) stack->setFocus(this);
          if (self.get() == nullptr) return true;
        }
        // Sends the moves and the release that follow to the entry, even when the pointer has left
        // it by then.
        state_ |= QB_BSTATE_PART_PRESS;
        if (combo_field_ != nullptr) combo_field_->mouseDown(button);
        if (self.get() != nullptr) sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), QBString("1", 1));
        return true;
      }
      if ((flags_ & QB_BUTTON_AUTO_HILITE) != 0 || family_ != 0) {
        // Two ways of pressing. Push buttons, buttons with an icon and everything in the Motif
        // look change their hilite now. A plain checkbox or radio button in the other looks only
        // starts tracking, and releaseHilite changes it if the release is inside.
        if (QBlookandfeel == QB_LOOK_MOTIF || (flags_ & QB_BUTTON_SHOW_ICON) != 0 || !isCheckOrRadio()) {
          // A radio button that is on stays on when pressed; tracking 0 tells mouseMove to leave
          // it alone.
          if (style() == QB_BSTYLE_RADIO && isHilited()) {
            QBbuttontracking = 0;
          } else {
            state_ ^= QB_BSTATE_HILITED;
            // Tracking remembers the hilite the press produced, and mouseMove compares against it.
            // A checkbox that was on is now off, with tracking 0.
            QBbuttontracking = isHilited() ? 1 : 0;
            storeHilite();
          }
        } else {
          QBbuttontracking = 1;
        }
        reopenIcon();
        redraw(rect_, false);
      }
      // In the Macintosh look a click does not move the focus to the button.
      if (QBlookandfeel != QB_LOOK_MACINTOSH && (flags_ & QB_FLAG_TRAVERSAL_ON) != 0 &&
          (state_ & QB_STATE_FOCUSED) == 0) {
        if (auto* stack = dynamic_cast<QBStack*>(getStack())) stack->setFocus(this);
      }
      sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), QBString("1", 1));
      return true;
    }
    case QB_TOOL_BUTTON:
    case QB_TOOL_POINTER:
      editMouseDown(true);
      return true;
    case QB_TOOL_HELP:
      return true;
    default:
      // With another tool the press is not the button's, so the bit set above is taken back.
      state_ &= ~uint32_t{QB_BSTATE_PRESSED};
      return false;
  }
}

bool QBButton::mouseMove(int16_t x, int16_t y) {
  const uint16_t tool = currentTool();
  // A disabled button ignores the pointer only under the browse tool; the editing tools still need
  // its moves.
  if (((flags_ & QB_FLAG_VISIBLE) == 0 && !QBshowinvisibles) ||
      ((flags_ & QB_FLAG_DISABLED) != 0 && tool == QB_TOOL_BROWSE)) {
    return false;
  }
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBControl::mouseMove(x, y);
  if ((state_ & QB_BSTATE_MENU_OPEN) != 0) {
    menuMove(x, y);
    return true;
  }
  if (tool == QB_TOOL_BROWSE || tool == QB_TOOL_HELP) {
    setMousePosition(x, y);
    // A press that began in the entry keeps getting moves outside it, so a drag there can go on
    // past the edge.
    if (combo_field_ != nullptr && (inComboField(x, y) || (state_ & QB_BSTATE_PART_PRESS) != 0) &&
        combo_field_->mouseMove(x, y)) {
      return true;
    }
    const bool inside = util_point_in_rect(rect_, x, y);
    if ((flags_ & QB_BUTTON_AUTO_ARM) != 0) {
      QBCard* card = currentCard();
      const bool on_card = card == nullptr || util_point_in_rect(card->getRect(), x, y);
      if (inside && on_card) {
        // Auto-arm reacts to the pointer alone: entering arms, presses and focuses the button
        // without a mouse button down. The ARMED test keeps this to once per entry, while
        // mouseMove is sent for every move inside.
        if ((state_ & QB_BSTATE_ARMED) == 0) {
          state_ |= QB_BSTATE_ARMED | QB_BSTATE_PRESSED;
          if (card != nullptr) card->setFocus(this);
          reopenIcon();
          redraw(rect_, false);
        }
        sendMessageWithTwoNumbers(QBString("mouseMove", 9), x, y);
        return true;
      }
      if ((state_ & QB_BSTATE_ARMED) != 0) {
        const int16_t before = focusBorderWidth();
        // FOCUSED is cleared here by hand, before the card's setFocus(nullptr) below. Should that
        // reach focusOut, it returns at its first test and the rect is not shrunk twice.
        state_ &= ~(uint32_t{QB_BSTATE_ARMED} | QB_BSTATE_PRESSED | QB_STATE_FOCUSED);
        const int16_t shrink_by = static_cast<int16_t>(before - focusBorderWidth());
        const QBRectangle old = rect_;
        if (shrink_by != 0) growRect(static_cast<int16_t>(-shrink_by));
        reopenIcon();
        if (card != nullptr) card->setFocus(nullptr);
        redraw(old, true);
        return false;
      }
    } else if ((flags_ & QB_BUTTON_AUTO_HILITE) != 0 && (QBbuttonstate & 1) != 0 && !isTabbed() &&
               (state_ & QB_BSTATE_PRESSED) != 0 && (state_ & QB_STATE_SELECTED) == 0) {
      if (QBlookandfeel == QB_LOOK_MOTIF || (flags_ & QB_BUTTON_SHOW_ICON) != 0 || !isCheckOrRadio()) {
        if (!(style() == QB_BSTYLE_RADIO && QBbuttontracking == 0)) {
          // Inside, the button shows the hilite the press gave it; outside, the one before. For a
          // checkbox pressed from on to off tracking is 0: inside gives true == false, so off;
          // outside gives false == false, so on again.
          const bool wanted = inside == (QBbuttontracking != 0);
          if (isHilited() != wanted) {
            setState(wanted, QB_BSTATE_HILITED);
            storeHilite();
            reopenIcon();
            redraw(rect_, false);
          }
        }
      } else if ((QBbuttontracking != 0) != inside) {
        // Only the tracking changes here. The hilite itself waits for releaseHilite.
        QBbuttontracking = inside ? 1 : 0;
        redraw(rect_, false);
      }
    }
  }
  return QBControl::mouseMove(x, y);
}

void QBButton::mouseLeave() {
  if (combo_field_ != nullptr) combo_field_->mouseLeave();
  if ((flags_ & QB_BUTTON_AUTO_ARM) != 0 && (state_ & QB_BSTATE_ARMED) != 0) {
    state_ &= ~uint32_t{QB_BSTATE_ARMED};
    reopenIcon();
    redraw(rect_, false);
  }
  if ((state_ & QB_BSTATE_PRESSED) != 0) {
    // PRESSED is off while the hilite is stored and drawn, then set again, so that the release to
    // come is still taken by mouseUp as the end of a press rather than going out by its early
    // return.
    state_ &= ~uint32_t{QB_BSTATE_PRESSED};
    if ((flags_ & QB_BUTTON_AUTO_HILITE) != 0 && isHilited()) {
      state_ &= ~uint32_t{QB_BSTATE_HILITED};
      storeHilite();
      redraw(rect_, false);
    }
    QBbuttontracking = 0;
    state_ |= QB_BSTATE_PRESSED;
  }
  QBControl::mouseLeave();
}

// Settles the hilite when button 1 goes up. It completes whichever way of pressing mouseDown
// chose: tracked checkboxes and radio buttons change now, the rest are put to their resting state.
void QBButton::releaseHilite(bool inside) {
  const bool armed = (state_ & QB_BSTATE_ARMED) != 0;
  const bool auto_arm = (flags_ & QB_BUTTON_AUTO_ARM) != 0;
  const bool auto_hilite = (flags_ & QB_BUTTON_AUTO_HILITE) != 0;
  if (isCheckOrRadio() && auto_hilite && QBlookandfeel != QB_LOOK_MOTIF && (flags_ & QB_BUTTON_SHOW_ICON) == 0 &&
      !auto_arm) {
    // A release outside cancels the click. Inside, a checkbox flips but a radio button is only
    // ever switched on.
    if (inside) {
      if (style() == QB_BSTYLE_CHECKBOX) {
        state_ ^= QB_BSTATE_HILITED;
      } else {
        state_ |= QB_BSTATE_HILITED;
      }
    }
    redraw(rect_, false);
  } else if ((isHilited() && (auto_hilite || family_ != 0)) || (armed && auto_arm)) {
    // Ordinary checkboxes and radio buttons already changed at the press and keep that. Auto-arm
    // ones skipped the flip, because mouseDown returned early for them, so it is made up here. Any
    // other style is a push button and goes dark.
    switch (style()) {
      case QB_BSTYLE_CHECKBOX:
        if (auto_arm && armed && auto_hilite) state_ ^= QB_BSTATE_HILITED;
        break;
      case QB_BSTYLE_RADIO:
        if (auto_arm && auto_hilite) setState(armed, QB_BSTATE_HILITED);
        break;
      default:
        state_ &= ~uint32_t{QB_BSTATE_HILITED};
        break;
    }
    state_ &= ~uint32_t{QB_BSTATE_ARMED};
    reopenIcon();
    redraw(rect_, false);
  }
  storeHilite();
  // resetFamily is called only when the button ends up on; switching one off leaves its family as
  // it is.
  if (isHilited()) resetFamily();
}

bool QBButton::mouseUp(uint16_t button) {
  if ((state_ & QB_STATE_MENU_OPEN) != 0) return QBControl::mouseUp(button);
  // Button 0 also counts as a release for an open menu, whichever button the menu is set to
  // answer.
  if ((state_ & QB_BSTATE_MENU_OPEN) != 0 && (button == 0 || menu_mouse_button_ == 0 || button == menu_mouse_button_)) {
    return menuRelease(button);
  }
  char digits[8];
  // The press began elsewhere. The message still goes out, but false says the release was not
  // taken.
  if ((state_ & (QB_BSTATE_PRESSED | QB_BSTATE_ARMED)) == 0) {
    reopenIcon();
    sendMessageWithString(QBString("mouseUp", 7), number_text(digits, button));
    return false;
  }
  // While QBbuttonstate is non-zero the press is not over, and the bit stays for the next release.
  if (QBbuttonstate == 0) state_ &= ~uint32_t{QB_BSTATE_PRESSED};
  if ((state_ & QB_BSTATE_PART_PRESS) != 0 && combo_field_ != nullptr) {
    state_ &= ~uint32_t{QB_BSTATE_PART_PRESS};
    return combo_field_->mouseUp(button);
  }
  if ((state_ & QB_CSTATE_DRAGGED) != 0) {
    // After a press that flipped the hilite, tracking holds the new value, so its opposite is the
    // hilite before the press: a drag does not count as a click. Pressed from off to on, tracking
    // is 1 and the button goes off again.
    setState(QBbuttontracking == 0, QB_BSTATE_HILITED);
    endDrag(button);
    return true;
  }
  const bool inside = util_point_in_rect(rect_, getMouseX(), getMouseY());
  if (button != 1) {
    if (inside) {
      state_ |= QB_BSTATE_VISITED;
      sendMessageWithString(QBString("mouseUp", 7), number_text(digits, button));
    } else {
      sendMessageWithString(QBString("mouseRelease", 12), number_text(digits, button));
    }
    return true;
  }
  switch (currentTool()) {
    case QB_TOOL_BROWSE: {
      QBObjectHandle self(this);
      // The hilite is settled before the message, so a mouseUp handler reads the final value. The
      // handle covers a button that goes away meanwhile.
      releaseHilite(inside);
      if (self.get() == nullptr) return true;
      if (inside) {
        state_ |= QB_BSTATE_VISITED;
        reopenIcon();
        sendMessageWithString(QBString("mouseUp", 7), QBString("1", 1));
      } else {
        sendMessageWithString(QBString("mouseRelease", 12), QBString("1", 1));
      }
      break;
    }
    case QB_TOOL_BUTTON:
    case QB_TOOL_POINTER:
      editMouseUp();
      break;
    case QB_TOOL_HELP:
      break;
    default:
      return false;
  }
  return true;
}

// The keyboard.

bool QBButton::keyDown(const char* text, uint32_t key) {
  // A combo box's entry takes every key while the list is closed.
  if (combo_field_ != nullptr && (state_ & QB_BSTATE_MENU_OPEN) == 0) return combo_field_->keyDown(text, key);
  // The script gets the key before the menu or the button does, unless messages are off, and a
  // handler that takes it ends the matter here.
  if ((state_ & QB_STATE_NO_MESSAGES) == 0 && QBObject::keyDown(text, key)) return true;
  if ((state_ & QB_BSTATE_MENU_OPEN) != 0) return menuKey(text, key);
  if ((state_ & QB_STATE_FOCUSED) != 0 && isMenuButton() && !isTabbed()) {
    // Down opens any menu but a cascade. Space, Return, Right and Enter open only option and
    // cascade menus; on a pulldown they go on to the tests below, where Space activates.
    const bool opens = (key == kKeyDown && menu_mode_ != QB_MENU_CASCADE) ||
                       ((menu_mode_ == QB_MENU_OPTION || menu_mode_ == QB_MENU_CASCADE) &&
                        (key == kKeySpace || key == kKeyReturn || key == kKeyRight || key == kKeyEnter));
    if (opens) {
      if (findMenu()) openMenu(true);
      // The key counts as taken even when no menu could be found.
      return true;
    }
  }
  if ((QBmodifierstate & QB_MOD_ALT) != 0) return false;
  // Space presses any button that gets it. Return and Enter need one that is armed, as focusIn
  // leaves it, or that wears the default frame.
  const bool framed = (state_ & (QB_BSTATE_ARMED | QB_BSTATE_DEFAULT_FRAME)) != 0;
  if (key == kKeySpace || ((key == kKeyReturn || key == kKeyEnter) && framed)) {
    activate(false, key);
    return true;
  }
  return false;
}

bool QBButton::keyUp(const char* text, uint32_t key) {
  if (combo_field_ != nullptr) return combo_field_->keyUp(text, key);
  QBObjectHandle self(this);
  if (QBControl::keyUp(text, key)) return true;
  // The handler may have deleted the button, so the handle is tested before any member is read.
  if (self.get() == nullptr || (state_ & QB_BSTATE_MENU_OPEN) == 0 || menu_stack_ == nullptr) return false;
  return menu_stack_->keyUp(text, key);
}

bool QBButton::doubleDown(uint16_t button) {
  if (currentTool() == QB_TOOL_BROWSE && inComboField(getMouseX(), getMouseY())) {
    // Marks the second press as the entry's, so that doubleUp sends its release there too.
    state_ |= QB_BSTATE_PART_PRESS;
    return combo_field_->doubleDown(button);
  }
  return QBControl::doubleDown(button);
}

bool QBButton::doubleUp(uint16_t button) {
  if ((state_ & QB_BSTATE_PART_PRESS) != 0 && combo_field_ != nullptr) {
    state_ &= ~uint32_t{QB_BSTATE_PART_PRESS};
    return combo_field_->doubleUp(button);
  }
  return QBControl::doubleUp(button);
}

// Does from the keyboard what a click does, without a mouseDown message. A button with a menu
// opens it or picks from it; the others change their hilite as their style asks and then send
// mouseUp.
void QBButton::activate(bool radioGroup, uint32_t key) {
  if ((flags_ & QB_FLAG_DISABLED) != 0) return;
  QBObjectHandle self(this);
  if (findMenu()) {
    if ((QBmodifierstate & QB_MOD_ALT) != 0) {
      char digits[8];
      sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), number_text(digits, menu_mouse_button_));
      if (self.get() != nullptr) openMenu(true);
    } else if ((QBmodifierstate & kControlKey) != 0 && menu_stack_ != nullptr) {
      const unsigned char c = key < 256 ? static_cast<unsigned char>(key) : 0;
      // Letters are lowered because buildItemMenu stores accelerator keys in lower case: 'P' (80)
      // is looked up as 'p' (112). Keys from 256 up leave c at 0 and are passed unchanged.
      char* path = menu_accelerator_path(*menu_stack_, c >= 'A' && c <= 'Z' ? c + 32u : key);
      if (path != nullptr) sendMessageWithString(QBString("menuPick", 8), QBString::fromCString(path));
      // The path belongs to the caller of menu_accelerator_path and is released once the message
      // is done.
      engine_delete(path);
    }
    // A button with a menu stops here whether or not a modifier matched; it has no hilite to flip
    // and sends no mouseUp.
    return;
  }
  if ((flags_ & QB_BUTTON_AUTO_HILITE) != 0) {
    if (style() == QB_BSTYLE_RADIO) {
      setCardHilite(0, 1);
      if (radioGroup && owner_ != nullptr && owner_->getType() == QB_TYPE_GROUP) {
        // The other buttons of a radio group on this card go off.
        auto* group = static_cast<QBGroup*>(owner_);
        if ((group->getFlags() & QB_GROUP_RADIO_BEHAVIOR) != 0) {
          for (QBControl* child = group->getChildren(); child != nullptr;) {
            auto* other = dynamic_cast<QBButton*>(child);
            if (other != nullptr && other != this) other->setHilite(0, 0);
            child = qb_next(child);
            // The children form a ring, so the walk ends when it is back at the first one, not at
            // null.
            if (child == group->getChildren()) break;
          }
        }
      }
      reopenIcon();
      resetFamily();
    } else {
      state_ ^= QB_BSTATE_HILITED;
      {
        // The extra bit in QBbuttonstate covers just the drawing of the inverted button; the block
        // ends it before the wait. The flush puts the drawing on the screen before time passes.
        QBSavedGlobal<uint8_t> claim(QBbuttonstate, static_cast<uint8_t>(QBbuttonstate | 1));
        reopenIcon();
        redraw(rect_, false);
        if (QBscreen != nullptr) QBscreen->flush();
      }
      if (style() == QB_BSTYLE_CHECKBOX) {
        storeHilite();
      } else {
        // A push button shows itself pressed for a moment and flips back; a checkbox keeps the
        // flip. Other work can run during the wait, so the button is looked up again before it is
        // touched.
        QBpending.wait(kActivateFlash, true, false);
        if (self.get() == nullptr) return;
        state_ ^= QB_BSTATE_HILITED;
      }
    }
    state_ |= QB_BSTATE_VISITED;
    reopenIcon();
    redraw(rect_, false);
  }
  sendMessageWithString(QBString("mouseUp", 7), QBString("1", 1));
}
