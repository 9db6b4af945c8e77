/*
 * Plays a mouse click into the default stack: a move to the point, a press, a short wait and a
 * release. The button, point and modifiers are worked out first, so errors in them leave the mouse
 * state untouched. QBSavedGlobal puts the modifier, button and script flags back when the block
 * ends, while the pointer and its stack are restored by hand after it. Once the first move is
 * sent, the stack is reached only through a handle that is checked before use.
 */
#include "commands/events/click.h"

#include "commands/events/userinput.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/control/globals.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint16_t kAt = 3;                // "at" of the main table
constexpr double kPressSeconds = 0.2;      // how long the button is held down

}  // namespace

QBParseResult QBClick::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (input_parse_button(sp, button_, QB_PE_CLICK_BUTTON) == QBParseResult::kFailed) return QBParseResult::kFailed;
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAt) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_CLICK_NO_AT, sp);
    return QBParseResult::kFailed;
  }
  if (sp.parseExpression(false, true, location_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_CLICK_LOCATION, sp);
    return QBParseResult::kFailed;
  }
  return input_parse_modifiers(*this, sp, modifiers_);
}

QBExecStatus QBClick::exec(QBExecPoint& ep) {
  uint16_t button = 1;
  if (!input_eval_button(button_.get(), ep, button, QB_EE_CLICK_BUTTON, line_, column_)) return QBExecStatus::kError;
  // Keeps the text of the point apart from ep, so that the error for a missing window can quote
  // it.
  QBExecPoint text;
  int16_t x = 0;
  int16_t y = 0;
  if (!input_eval_point(*location_, ep, text, x, y, QB_EE_CLICK_LOCATION, QB_EE_CLICK_NOT_A_POINT, line_, column_)) return QBExecStatus::kError;
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  if (stack == nullptr || stack->getWindow() == nullptr) {
    QBexecerrors.add(QB_EE_CLICK_NO_WINDOW, line_, column_, text.getString());
    return QBExecStatus::kError;
  }
  const int16_t saved_x = QBmousex;
  const int16_t saved_y = QBmousey;
  // Noted separately because a null handle later on could mean either that there was no stack or
  // that it has been deleted since.
  const bool had_mouse_stack = QBmousestack != nullptr;
  // Handlers of the click, or messages due during the press, may close or delete
  // either stack.
  QBObjectHandle saved_stack(QBmousestack);
  QBObjectHandle target(stack);
  auto alive = [&target]() { return static_cast<QBStack*>(target.get()); };
  // Button 1 is bit value 1, button 2 is 2 and button 3 is 4.
  const auto bit = static_cast<uint8_t>(1u << (button - 1));
  // Starts as true so that a stack lost during the first move counts as an interruption.
  bool interrupted = true;
  {
    QBSavedGlobal<uint8_t> modifiers(QBmodifierstate, modifiers_);
    QBSavedGlobal<uint8_t> buttons(QBbuttonstate, static_cast<uint8_t>(QBbuttonstate | bit));
    QBSavedGlobal<bool> scripted(QBscriptmouse, true);
    QBmousex = x;
    QBmousey = y;
    QBmousestack = stack;
    stack->mouseMove(x, y);
    if (alive() != nullptr) {
      // Set once more because handlers run by the move may have changed both globals.
      QBmodifierstate = modifiers_;
      QBbuttonstate = static_cast<uint8_t>(QBbuttonstate | bit);
      alive()->mouseDown(button);
      if (QBscreen != nullptr) QBscreen->flush();
      interrupted = QBpending.wait(kPressSeconds, false, false);
    }
    // Updated ahead of the release, so handlers that mouseUp runs already see the new click
    // location.
    QBclickx = x;
    QBclicky = y;
    QBmodifierstate = modifiers_;
    QBbuttonstate = static_cast<uint8_t>(QBbuttonstate & ~bit);
    // The release is sent even when the wait was cut short; otherwise the stack would be left with
    // a press that never ends.
    if (alive() != nullptr) {
      alive()->mouseUp(button);
    } else {
      interrupted = true;
    }
  }

  // The pointer goes back over the stack it was over, unless that stack has closed.
  auto* back = static_cast<QBStack*>(saved_stack.get());
  if (!had_mouse_stack || (back != nullptr && back->getMode() != 0)) {
    QBmousestack = back;
    QBmousex = saved_x;
    QBmousey = saved_y;
    if (back != nullptr && back->getWindow() != nullptr) back->mouseMove(saved_x, saved_y);
  }
  // Reported last, so the pointer is restored on this path too.
  if (interrupted) {
    QBexecerrors.addExec(QB_EE_CLICK_INTERRUPTED, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
