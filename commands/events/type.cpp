/*
 * Turns a text into key presses on the default stack. Execution evaluates the text, holds the
 * modifier state for its own duration, gives the stack the focus, then sends a key down and key up
 * for each byte and waits before the next. Message handlers can run in between, so the stack is
 * held through a handle and tested again after they may have run.
 */
#include "commands/events/type.h"

#include "commands/events/userinput.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/handlercall.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/base/globals.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint32_t kControlKey = 0xFF00;  // a control character's key code: 0xFF00 | character
constexpr uint32_t kReturnKey = 13;

}  // namespace

QBParseResult QBType::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, text_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_TYPE_TEXT, sp);
    return QBParseResult::kFailed;
  }
  return input_parse_modifiers(*this, sp, modifiers_);
}

QBExecStatus QBType::exec(QBExecPoint& ep) {
  QBExecPoint text;
  if (!input_eval_text(*text_, ep, text)) {
    QBexecerrors.addExec(QB_EE_TYPE_TEXT, line_, column_);
    return QBExecStatus::kError;
  }
  QBSavedGlobal<uint8_t> modifiers(QBmodifierstate, modifiers_);
  // A missing default stack, or one of another class, gives a null handle and ends in the same
  // error as an interruption.
  QBObjectHandle stack(dynamic_cast<QBStack*>(QBdefaultstack));
  if (stack.get() == nullptr) {
    QBexecerrors.addExec(QB_EE_TYPE_INTERRUPTED, line_, column_);
    return QBExecStatus::kError;
  }
  stack.get()->focusIn();
  double next = QBpending.now();
  // The whole text is typed, however long.
  for (uint32_t i = 0; i < text.length; ++i) {
    // Unsigned, because a byte of 128 or more in a signed char would be negative and pass for a
    // control character below.
    const auto c = static_cast<unsigned char>(text.text[i]);
    char key_text[2] = {0, 0};
    uint32_t key = c;
    if (c < 32) {
      // A tab, 9, becomes 0xFF09; a newline, 10, is sent as return, 0xFF0D. Control characters go
      // with an empty key text.
      key = kControlKey | (c == '\n' ? kReturnKey : c);
    } else {
      key_text[0] = static_cast<char>(c);
    }
    // A handler of the keys may delete the stack.
    if (stack.get() != nullptr) stack.get()->keyDown(key_text, key);
    if (stack.get() != nullptr) stack.get()->keyUp(key_text, key);
    if (stack.get() == nullptr) {
      QBexecerrors.addExec(QB_EE_TYPE_INTERRUPTED, line_, column_);
      return QBExecStatus::kError;
    }
    // The due time advances by a fixed step, so time spent in handlers is not added to the pace.
    // At a rate of 100, a handler that takes 30 ms leaves a wait of 70 ms. The last character is
    // followed by a wait too.
    next += QBtypingrate * 0.001;
    if (QBpending.wait(next - QBpending.now(), false, false)) {
      QBexecerrors.addExec(QB_EE_TYPE_INTERRUPTED, line_, column_);
      return QBExecStatus::kError;
    }
  }
  return QBExecStatus::kNormal;
}
