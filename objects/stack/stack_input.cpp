// The window events of a stack: each goes to the current card; the keys that no
// control took act on the selected objects (the edit keys), press the default
// button (Return), go from card to card (the arrows) or a button by its mnemonic.
#include "core/base/chartable.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/modifiers.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/stack/card.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/selection.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "objects/stack/undo.h"

namespace {

// Hands a stack's key, pointer and focus events to its current card and acts on the keys the card
// leaves. The card is reached only while the stack is open and has a current card. What the card
// runs may delete the stack or take its card away, so methods that go on afterwards test a
// QBObjectHandle or current_card_ again before touching members. A key left over is tried as an
// edit key, then as Return or an arrow, and last as a mnemonic; the modifiers come from the shared
// QBmodifierstate.
constexpr uint32_t kKeyBackspace = 0xff08;
constexpr uint32_t kKeyReturn = 0xff0d;
constexpr uint32_t kKeyEnter = 0xff8d;
constexpr uint32_t kKeyLeft = 0xff51;
constexpr uint32_t kKeyUp = 0xff52;
constexpr uint32_t kKeyRight = 0xff53;
constexpr uint32_t kKeyDown = 0xff54;
constexpr uint32_t kKeyInsert = 0xff63;
constexpr uint32_t kKeyDelete = 0xffff;
constexpr uint32_t kKeyCopy = 0x1004ff02;
constexpr uint32_t kKeyCut = 0x1004ff03;
constexpr uint32_t kKeyPaste = 0x1004ff04;
constexpr uint32_t kKeyUndo = 0x1004ff65;

enum class EditKey { kNone, kUndo, kCut, kCopy, kPaste, kDelete };

// The dedicated editing keys are decided first, whatever the look. Control with a letter is tried
// only after them, and not under the Motif look.
EditKey edit_key(uint32_t key) {
  const uint8_t m = QBmodifierstate;
  switch (key) {
    case kKeyBackspace: return (m & QB_MOD_ALT) != 0 ? EditKey::kUndo : EditKey::kDelete;
    case kKeyInsert:
      // Shift is asked before Control, so Shift+Control+Insert pastes.
      if ((m & QB_MOD_SHIFT) != 0) return EditKey::kPaste;
      return (m & QB_MOD_CONTROL) != 0 ? EditKey::kCopy : EditKey::kNone;
    case kKeyDelete:
      // Alt outranks Shift: Alt+Shift+Delete undoes, Shift+Delete cuts, and Delete alone deletes.
      if ((m & QB_MOD_ALT) != 0) return EditKey::kUndo;
      return (m & QB_MOD_SHIFT) != 0 ? EditKey::kCut : EditKey::kDelete;
    case kKeyUndo: return EditKey::kUndo;
    case kKeyCopy: return EditKey::kCopy;
    case kKeyCut: return EditKey::kCut;
    case kKeyPaste: return EditKey::kPaste;
    default: break;
  }
  if (QBlookandfeel == QB_LOOK_MOTIF || (m & QB_MOD_CONTROL) == 0 || key > 0x7f) return EditKey::kNone;
  // Setting bit 0x20 folds capitals onto small letters: 'C' is 0x43 and becomes 0x63, 'c', so
  // Shift makes no difference here.
  switch (key | 0x20) {
    case 'c': return EditKey::kCopy;
    case 'v': return EditKey::kPaste;
    case 'x': return EditKey::kCut;
    case 'z': return EditKey::kUndo;
    default: return EditKey::kNone;
  }
}

bool press_default_button(QBCard& card) {
  if ((QBmodifierstate & (QB_MOD_CONTROL | QB_MOD_ALT)) != 0) return false;
  // The cast gives null both when there is no return button and when the object is no
  // QBShortcutTarget; keyDown then goes on with the key.
  auto* button = dynamic_cast<QBShortcutTarget*>(card.returnButton());
  if (button == nullptr) return false;
  button->activateShortcut(false, 0);
  return true;
}

// True means the key is used up, even when there was no card to go to. False comes only from the
// first test, on the mode and QBnavigationarrows.
bool navigation_key(QBStack& self, uint32_t key) {
  if (self.getMode() > QB_MODE_MODAL || !QBnavigationarrows) return false;
  const bool control = (QBmodifierstate & QB_MOD_CONTROL) != 0;
  if (key == kKeyLeft || key == kKeyRight) {
    uint16_t ordinal = 0;
    if (key == kKeyLeft) {
      // Control turns the step into a jump: Left asks for the previous card, Control+Left for the
      // first.
      ordinal = control ? QB_ORDINAL_FIRST : QB_ORDINAL_PREVIOUS;
    } else {
      ordinal = control ? QB_ORDINAL_LAST : QB_ORDINAL_NEXT;
    }
    auto* stack = dynamic_cast<QBStack*>(self.getStack());
    if (stack == nullptr) return true;
    if (QBCard* card = stack->cardByOrdinal(ordinal, QBString(), QB_TYPE_CARD)) stack->goCard(card, true, false);
    return true;
  }
  // Up and Down walk the cards visited, back or forth, or go to either end.
  QBCard* card = nullptr;
  if (control) {
    card = QBrecentcards.goEnd(key == kKeyUp);
  } else {
    card = QBrecentcards.goRelative(key == kKeyUp ? -1 : 1);
  }
  // A visit in another stack is shown only while that stack is open.
  auto* owner = card != nullptr ? dynamic_cast<QBStack*>(card->getStack()) : nullptr;
  // The visited card may belong to another stack than the one that got the key, so its owner does
  // the going.
  if (owner != nullptr && owner->isOpen()) owner->goCard(card, false, false);
  return true;
}

}  // namespace

bool QBStack::keyDown(const char* text, uint32_t key) {
  if (!isOpen() || current_card_ == nullptr) return false;
  QBObjectHandle self(this);
  if (current_card_->keyDown(text, key)) return true;
  // The handle is tested before current_card_ is read, since the card's handling may have deleted
  // this stack. The key then counts as taken.
  if (self.get() == nullptr || current_card_ == nullptr) return true;
  switch (edit_key(key)) {
    case EditKey::kUndo: QBundos.undo(); return true;
    case EditKey::kCut: QBselected.cut(); return true;
    case EditKey::kCopy: QBselected.copy(); return true;
    // Here deleteObjects decides whether the key was taken; the other edit keys report true
    // whatever comes of them.
    case EditKey::kDelete: return QBselected.deleteObjects();
    case EditKey::kPaste: {
      // The default stack is switched to the top stack before the paste runs, not after it.
      if (QBtopstack != nullptr) QBdefaultstack = QBtopstack;
      QBObject* pasted = nullptr;
      QBclipboard.paste(pasted);
      return true;
    }
    case EditKey::kNone: break;
  }
  if (key == kKeyReturn || key == kKeyEnter) {
    if (press_default_button(*current_card_)) return true;
  } else if (key >= kKeyLeft && key <= kKeyDown) {
    // The arrow codes run without a gap from 0xff51 to 0xff54, so the range test takes exactly
    // those four. A refused arrow returns here and never reaches the mnemonics.
    return navigation_key(*this, key);
  }
  if (text == nullptr || text[0] == '\0') return false;
  // Only the first byte of the text is used; the cast keeps bytes from 0x80 up from turning
  // negative where char is signed.
  return pressMnemonic(static_cast<uint8_t>(text[0]));
}

bool QBStack::keyUp(const char* text, uint32_t key) {
  if (!isOpen() || current_card_ == nullptr) return false;
  QBObjectHandle self(this);
  const bool taken = current_card_->keyUp(text, key);
  if (self.get() != nullptr) scrollToFocus();
  return taken;
}

bool QBStack::mouseMove(int16_t x, int16_t y) {
  if (!isOpen() || current_card_ == nullptr || heldByDebugger()) return false;
  resetCursor(false);
  int16_t to_x = x;
  int16_t to_y = y;
  // The card is given to_x and to_y, which start as the pointer's place and may be altered here.
  // The card is tested again afterwards.
  menuMoveOver(x, y, to_x, to_y);
  return current_card_ != nullptr && current_card_->mouseMove(to_x, to_y);
}

void QBStack::setMouseFocus(QBObject* control) {
  if (isOpen() && current_card_ != nullptr) current_card_->setMouseFocus(control);
}

void QBStack::mouseLeave() {
  // Forgotten before the open test, so that a closed stack does not stay behind in QBmousestack.
  if (QBmousestack == this) QBmousestack = nullptr;
  if (!isOpen() || current_card_ == nullptr) return;
  if (getTool() != QB_TOOL_SELECT) current_card_->mouseLeave();
  // The pointer is over no text of this stack now, unless a press holds it.
  if (current_card_ != nullptr && !current_card_->isMouseGrabbed()) QBtextcursorcount = 0;
}

bool QBStack::mouseDown(uint16_t button) {
  if (!isOpen() || current_card_ == nullptr || heldByDebugger()) return false;
  // Set before the card handles the press, so code run by the press already sees this stack as the
  // clicked one.
  QBclickstack = this;
  return current_card_->mouseDown(button);
}

bool QBStack::mouseUp(uint16_t button) {
  if (!isOpen() || current_card_ == nullptr) return false;
  QBObjectHandle self(this);
  // The release's own result is kept, because the move sent below must not change what the caller
  // is told.
  const bool result = current_card_->mouseUp(button);
  // The control under the pointer is found again.
  if (self.get() != nullptr && isOpen() && current_card_ != nullptr && getMode() < 6) {
    current_card_->mouseMove(QBmousex, QBmousey);
  }
  return result;
}

bool QBStack::doubleDown(uint16_t button) {
  if (!isOpen() || current_card_ == nullptr || heldByDebugger()) return false;
  return current_card_->doubleDown(button);
}

bool QBStack::doubleUp(uint16_t button) {
  if (!isOpen() || current_card_ == nullptr) return false;
  return current_card_->doubleUp(button);
}

bool QBStack::focusNext(bool fromStart) {
  if (!isOpen() || isCantModify() || current_card_ == nullptr || getTool() != QB_TOOL_BROWSE) return false;
  QBObjectHandle self(this);
  const bool moved = current_card_->focusNext(fromStart);
  // Scrolls whether or not the focus moved, but only if the stack outlived the change of focus.
  if (self.get() != nullptr) scrollToFocus();
  return moved;
}

bool QBStack::focusPrevious(bool fromEnd) {
  if (!isOpen() || isCantModify() || current_card_ == nullptr || getTool() != QB_TOOL_BROWSE) return false;
  QBObjectHandle self(this);
  const bool moved = current_card_->focusPrevious(fromEnd);
  if (self.get() != nullptr) scrollToFocus();
  return moved;
}
