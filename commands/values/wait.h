// "wait": waits a time ("wait 2 seconds"), until or while a condition holds
// ("wait until x > 3", re-checked at least every quarter second and after every
// message), for the next message ("wait for messages"), or until the script is
// interrupted ("wait forever"). With "with messages" the queued messages are
// delivered meanwhile, and a wait of no time delivers those already due.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBWait : public QBStatement {
 public:
  // The forms: the codes of the repeat table.
  enum Form : uint16_t { kFor = 2, kForever = 3, kUntil = 5, kWhile = 6 };

  QBWait() = default;
  // 1, or 0 after parse error 449 (nothing after wait) or 448 (the expression;
  // "forever" takes none).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 621 (the expression),
  // 618 and 622 (a time that is no number) or 620 (the wait was cut short by
  // the user, or memory ran low; quitting ends "wait forever" without one). The
  // repeat forms that wait has no meaning for ("each", "step") fail with 621.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  // Waits up to `seconds`; false when the wait was cut short.
  bool waitFor(double seconds, bool returnOnMessage) const;
  QBExecStatus waitForCondition(QBExecPoint& ep);

  std::unique_ptr<QBExpression> value_;  // null: wait for any message
  uint16_t form_ = kFor;
  QBTimeUnit unit_ = QB_UNIT_TICKS;
  bool messages_ = false;  // queued messages are delivered while waiting
};
