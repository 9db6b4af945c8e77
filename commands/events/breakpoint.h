// "breakpoint": while the script debugger traces, tells it where the running handler
// stands and waits for it like a traced statement; otherwise it does nothing.
#pragma once

#include "core/script/statement.h"

class QBExecPoint;

class QBBreakpoint : public QBStatement {
 public:
  QBBreakpoint() = default;
  // QBExecStatus::kNormal.
  QBExecStatus exec(QBExecPoint& ep) override;
};
