// The stack's idle ticks: an external library's callback and the stack's own "idle"
// handler.
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

uint16_t idle_delay() { return QBidleinterval > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(QBidleinterval); }

}  // namespace

void QBStack::setIdleCallback(void (*callback)()) {
  idle_callback_ = callback;
  script_flags_ |= QB_SCRIPT_IDLE;
  QBpending.addMessage(this, QB_MESSAGE_IDLE, idle_delay());
}

void QBStack::timer(const char* name, QBParameter* params) {
  if (menuScrollTimer(name)) return;
  if (name != QB_MESSAGE_IDLE) {
    QBObject::timer(name, params);
    return;
  }
  // Compiling the script renews its flags: the callback counts as an idle handler.
  const bool idle_handler = (script_flags_ & QB_SCRIPT_IDLE) != 0 || idle_callback_ != nullptr;
  if (!isOpen() || !idle_handler || (state_ & QB_STATE_FOCUSED) == 0 ||
      getTool() != QB_TOOL_BROWSE) {
    return;
  }
  if (idle_callback_ != nullptr) idle_callback_();
  if (sendMessage(QBString(QB_MESSAGE_IDLE, 4), nullptr, true, true) == QBMessageStatus::kError) {
    reportError();
  } else {
    QBpending.addMessage(this, QB_MESSAGE_IDLE, idle_delay());
  }
}
