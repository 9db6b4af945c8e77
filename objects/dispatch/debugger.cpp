// The engine's side of the script debugger: the stack "Script Debugger" receives the
// trace messages on its current card, and the traced script waits until its scripts
// set traceReturn.
#include "core/script/debug.h"

#include <cstdio>

#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/handlercall.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/stack/card.h"
#include "objects/stack/interface_locks.h"
#include "objects/stack/stack.h"

namespace {

const QBString kDebuggerName("Script Debugger", 15);
const QBString kDebugResultName("QBdebugresult", 13);
constexpr double kHoldWaitSeconds = 10;

// The debugger's current card, looked up from the running object's stack; null when
// nothing is traced or there is no debugger. Looked up each time, so that a debugger
// stack closed or deleted meanwhile is never reached.
QBCard* debugger_card(const QBExecPoint& ep) {
  if (QBtracestack == nullptr) return nullptr;
  auto* object = dynamic_cast<QBObject*>(ep.object);
  auto* stack = object != nullptr ? dynamic_cast<QBStack*>(object->getStack()) : nullptr;
  QBStack* debugger = stack != nullptr ? stack->findStackByName(kDebuggerName)
                                       : QBStack::findMainStackByName(kDebuggerName);
  return debugger != nullptr ? debugger->getCurrentCard() : nullptr;
}

// Only a user interface brings the events that could let a held script go on.
bool events_can_come() { return !QBnoui && QBscreen != nullptr && QBscreen->hasUserInterface(); }

}  // namespace

bool debug_ready(QBExecPoint& ep) { return debugger_card(ep) != nullptr; }

bool debug_enter(QBExecPoint& ep, const char* message, QBParameter* params) {
  QBCard* card = debugger_card(ep);
  if (card == nullptr) return false;
  // debugdo runs its text in the held handler; the traced stack's window takes no
  // input while its script is held.
  QBSavedGlobal<QBExecPoint*> context(QBdebugcontext, &ep);
  auto* traced = dynamic_cast<QBStack*>(QBtracestack);
  QBSavedGlobal<QBDrawable*> window(QBdebugwindow, traced != nullptr ? traced->getWindow() : nullptr);
  QBEventLocks locks(false);
  QBtracing = false;
  // The debugger's scripts leave the held script's result alone.
  QBVariable debug_result(kDebugResultName);
  QBSavedGlobal<QBVariable*> held_result(QBresult, &debug_result);
  QBtracereturn = false;
  QBabortall = false;
  // Counted before the debugger's scripts run, so that they are not traced themselves.
  if (++QBdebugdepth > 2) fprintf(stderr, "Debug depth %d\n", QBdebugdepth);
  const QBMessageStatus status = card->sendMessage(QBString::fromCString(message), params, true, false);
  // A debugger that did not handle the message cannot let the script go on.
  const bool handled = status != QBMessageStatus::kError && status != QBMessageStatus::kNotHandled;
  while (handled && !QBtracereturn && !QBquit && events_can_come()) {
    util_reset_locks(true);
    QBpending.wait(kHoldWaitSeconds, true, true);
  }
  const bool taken = handled && QBtracereturn && !QBquit;
  --QBdebugdepth;
  if (QBtraceabort) {
    QBtraceabort = false;
  } else if (QBtracestack != nullptr) {
    QBtracing = true;
  }
  return taken;
}
