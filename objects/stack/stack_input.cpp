// The window events of a stack: each goes to the current card, and the edit keys
// that no control took act on the selected objects.
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/modifiers.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/selection.h"
#include "objects/stack/stack.h"
#include "objects/stack/undo.h"

namespace {

constexpr uint32_t kKeyBackspace = 0xff08;
constexpr uint32_t kKeyInsert = 0xff63;
constexpr uint32_t kKeyDelete = 0xffff;
constexpr uint32_t kKeyCopy = 0x1004ff02;
constexpr uint32_t kKeyCut = 0x1004ff03;
constexpr uint32_t kKeyPaste = 0x1004ff04;
constexpr uint32_t kKeyUndo = 0x1004ff65;

enum class EditKey { kNone, kUndo, kCut, kCopy, kPaste, kDelete };

EditKey edit_key(uint32_t key) {
  const uint8_t m = QBmodifierstate;
  switch (key) {
    case kKeyBackspace: return (m & QB_MOD_ALT) != 0 ? EditKey::kUndo : EditKey::kDelete;
    case kKeyInsert:
      if ((m & QB_MOD_SHIFT) != 0) return EditKey::kPaste;
      return (m & QB_MOD_CONTROL) != 0 ? EditKey::kCopy : EditKey::kNone;
    case kKeyDelete:
      if ((m & QB_MOD_ALT) != 0) return EditKey::kUndo;
      return (m & QB_MOD_SHIFT) != 0 ? EditKey::kCut : EditKey::kDelete;
    case kKeyUndo: return EditKey::kUndo;
    case kKeyCopy: return EditKey::kCopy;
    case kKeyCut: return EditKey::kCut;
    case kKeyPaste: return EditKey::kPaste;
    default: break;
  }
  if (QBlookandfeel == QB_LOOK_MOTIF || (m & QB_MOD_CONTROL) == 0 || key > 0x7f) return EditKey::kNone;
  switch (key | 0x20) {
    case 'c': return EditKey::kCopy;
    case 'v': return EditKey::kPaste;
    case 'x': return EditKey::kCut;
    case 'z': return EditKey::kUndo;
    default: return EditKey::kNone;
  }
}

}  // namespace

bool QBStack::keyDown(const char* text, uint32_t key) {
  if (!isOpen() || current_card_ == nullptr) return false;
  QBObjectHandle self(this);
  if (current_card_->keyDown(text, key)) return true;
  if (self.get() == nullptr) return true;
  switch (edit_key(key)) {
    case EditKey::kUndo: QBundos.undo(); return true;
    case EditKey::kCut: QBselected.cut(); return true;
    case EditKey::kCopy: QBselected.copy(); return true;
    case EditKey::kDelete: return QBselected.deleteObjects();
    case EditKey::kPaste: {
      if (QBtopstack != nullptr) QBdefaultstack = QBtopstack;
      QBObject* pasted = nullptr;
      QBclipboard.paste(pasted);
      return true;
    }
    case EditKey::kNone: break;
  }
  return false;
}

bool QBStack::keyUp(const char* text, uint32_t key) {
  if (!isOpen() || current_card_ == nullptr) return false;
  return current_card_->keyUp(text, key);
}

bool QBStack::mouseMove(int16_t x, int16_t y) {
  if (!isOpen() || current_card_ == nullptr || heldByDebugger()) return false;
  return current_card_->mouseMove(x, y);
}

void QBStack::setMouseFocus(QBObject* control) {
  if (isOpen() && current_card_ != nullptr) current_card_->setMouseFocus(control);
}

void QBStack::mouseLeave() {
  if (QBmousestack == this) QBmousestack = nullptr;
  if (!isOpen() || current_card_ == nullptr) return;
  if (getTool() != QB_TOOL_SELECT) current_card_->mouseLeave();
}

bool QBStack::mouseDown(uint16_t button) {
  if (!isOpen() || current_card_ == nullptr || heldByDebugger()) return false;
  QBclickstack = this;
  return current_card_->mouseDown(button);
}

bool QBStack::mouseUp(uint16_t button) {
  if (!isOpen() || current_card_ == nullptr) return false;
  QBObjectHandle self(this);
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
  return current_card_->focusNext(fromStart);
}

bool QBStack::focusPrevious(bool fromEnd) {
  if (!isOpen() || isCantModify() || current_card_ == nullptr || getTool() != QB_TOOL_BROWSE) return false;
  return current_card_->focusPrevious(fromEnd);
}
