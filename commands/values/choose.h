// "choose": makes a tool the current tool, named by a tool word ("choose the round
// rect tool") or by an expression whose number or text names it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBChoose final : public QBStatement {
 public:
  QBChoose() = default;
  // 1, or 0 after parse error 33 (nothing to choose) or 32 (the tool expression).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 60 (the expression) or 61
  // (it names no tool).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  uint16_t tool_ = 0;  // the tool word's number; 0 when the expression gives the tool
  std::unique_ptr<QBExpression> expression_;
};
