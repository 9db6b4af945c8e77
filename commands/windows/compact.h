// "compact stack S": the stack prunes the per-card data of its controls and drops
// the card groups that no card holds, and its substacks do the same.
#pragma once

#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBCompact : public QBStatement {
 public:
  // Parse error 53 (the stack).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 110 (no such stack) and 111 (not a stack).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> stack_;
};
