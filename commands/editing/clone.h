// "clone": a copy of a stack ("Copy of <name>", opened as the default stack), a card
// (with its controls, after the current card) or a control (32 pixels right and
// down of the original), named with "as"; "it" gets its long id.
#pragma once

#include <memory>

#include "core/script/expression.h"
#include "core/script/statement.h"
#include "core/script/varref.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBClone : public QBStatement {
 public:
  QBClone() = default;
  // 1, or 0 after parse error 48 (the object) or 49 (the name after "as").
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 106 (no such object), 105 (its stack cannot be modified), 104
  // (nothing was cloned: a clip, or memory ran out) and 103 (the name).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;
  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBVarRef> it_;
};
