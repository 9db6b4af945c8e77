// "focus [on] OBJECT": the control takes the keyboard focus of its stack's card.
#pragma once

#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBFocus : public QBStatement {
 public:
  QBFocus() = default;
  // 1, or 0 after parse error 136 (the object).
  int parse(QBScriptPoint& sp) override;
  // QB_EXEC_NORMAL, or QB_EXEC_ERROR after execution error 213 (no such object, or
  // not a control with traversalOn).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;
};
