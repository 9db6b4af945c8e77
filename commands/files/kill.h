// "kill": sends a signal (15 unless given) to a child process named by its command, or
// to a process given by its id; for the ending signals the command waits up to about
// a second for the child to end.
#pragma once

#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBKill : public QBStatement {
 public:
  QBKill() = default;
  // 1, or 0 after parse error 209 (the name) or 210 (no "process" after the signal).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (the result "process didn't die" when the child outlived the
  // wait), or QBExecStatus::kError after execution error 277 (file and process access is
  // disabled, or the name), 278 (the signal) or 537 (the wait was interrupted).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> signal_;  // null: 15
  std::unique_ptr<QBExpression> name_;
};
