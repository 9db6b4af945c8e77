// Running a handler an object's script has found: inline, so that the short ways of
// the object, the card and the stack run it in their own frames. For their sources.
#pragma once

#include <cstdint>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/handler.h"
#include "core/script/statement.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"

inline bool QBObject::machineStackExhausted() {
  if (!QBcheckstack || QBstackbase == nullptr) return false;
  char here = 0;
  const uintptr_t at = reinterpret_cast<uintptr_t>(&here);
  const uintptr_t base = reinterpret_cast<uintptr_t>(QBstackbase);
  const uintptr_t used = at > base ? at - base : base - at;
  return used > QBrecursionlimit;
}

[[gnu::always_inline]] inline QBMessageStatus QBObject::runFound(QBHandler& handler, QBParameter* params, bool traced) {
  // The handler depth at which objects stop freeing their compiled scripts for good.
  constexpr uint32_t kDeepHandlerDepth = 255;
  if (++handler_depth_ == kDeepHandlerDepth) QBfreescripts = false;
  QBMessageStatus status;
  {
    QBExecPoint ep;
    ep.object = this;
    ep.handlerList = handlers_;
    ep.handler = &handler;
    status = traced ? runTraced(handler, ep, params) : qb_message_status(handler.exec(ep, params));
  }
  if (status == QBMessageStatus::kError) [[unlikely]] nameInErrorTrail();
  --handler_depth_;
  return status;
}

inline QBMessageStatus QBObject::runCalled(QBHandler& handler, QBParameter* params) {
  return machineStackExhausted() ? stackExhausted() : runFound(handler, params, false);
}
