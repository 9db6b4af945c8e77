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
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 213 (no such object, or
  // not a control with traversalOn).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;
};
