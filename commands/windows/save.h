// "save stack S [as FILE]": the stack's main stack with its substacks is written to
// its own file or the one named, unless a "saveStackRequest" handler takes the
// message.
#pragma once

#include <memory>

#include "core/script/expression.h"
#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBSave : public QBStatement {
 public:
  QBSave() = default;
  // 1, or 0 after parse error 354 (the stack) or 355 (the file name after "as").
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 517 (file access is disabled), 518 (no such stack), 519 (not a
  // stack) and 516 (the file name). A save that fails leaves its reason in the
  // result.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> stack_;
  std::unique_ptr<QBExpression> file_;
};
