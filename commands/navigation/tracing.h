// Tracing held off while a statement changes the card or opens a window.
#pragma once

#include "core/script/globals.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"

// While a statement changes the card or opens a window, the debugger is kept out of
// the handlers that the change sends: a handler of the traced stack would otherwise
// start tracing on its own. Both come back afterwards, unless the traced stack went
// or a handler chose another.
class TracingSuspended {
 public:
  TracingSuspended() : tracing_(QBtracing), traced_(QBtracestack) {
    QBtracing = false;
    QBtracestack = nullptr;
  }
  ~TracingSuspended() {
    if (QBtracestack == nullptr) QBtracestack = traced_.get();
    QBtracing = tracing_ && QBtracestack != nullptr;
  }
  TracingSuspended(const TracingSuspended&) = delete;
  TracingSuspended& operator=(const TracingSuspended&) = delete;

 private:
  bool tracing_;
  QBObjectHandle traced_;
};
