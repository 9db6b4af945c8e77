// "beep [count]": sounds the display's beep count times, half a second apart from the
// second on (two beeps sound back to back). The count is bounded: a negative count
// sounds nothing and a huge one stops at kMaxBeeps.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBBeep : public QBStatement {
 public:
  static constexpr uint32_t kMaxBeeps = 100;

  QBBeep() = default;
  // 1; a count that does not parse is dropped and the statement beeps once.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 44 (the count).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> count_;  // null: one beep
};
