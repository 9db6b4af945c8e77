// "launch": starts a program, with a document as its one argument, neither reading
// nor writing it. The document goes to the program as it is, never through a
// command line or a shell, so no character of its name can add arguments.
#pragma once

#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBLaunch : public QBStatement {
 public:
  // "launch" PROGRAM, or "launch" DOCUMENT "with" PROGRAM. 1, or 0 after parse error
  // 211.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (the result "process is already open" when a process of that name
  // runs, "can't open process" when it cannot start), or QBExecStatus::kError after
  // execution error 368 (file and process access are disabled) or 279.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> document_;  // null when absent
  std::unique_ptr<QBExpression> program_;
};
