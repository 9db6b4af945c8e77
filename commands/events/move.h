// "move OBJECT [from START] to|relative DESTINATION [in TIME [unit]] [without
// messages|waiting]": the object travels along a path of points, at moveSpeed or in
// the time given; the statement waits for the end unless told not to.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBMove : public QBStatement {
 public:
  QBMove() = default;
  // 1, or 0 after parse error 246 (the object), 248 (the start), 250 ("to" or
  // "relative" missing), 247 (the destination), 391 (the time) or 249 (no
  // "messages" or "waiting" after "without").
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, also for an empty destination (nothing moves); QBExecStatus::kError
  // after execution error 324 (the object), 325 (the destination), 328 (no point or
  // point list, with the text), 329 (the start), 330 (the start is no point, with the
  // text), 326 and 327 (the time) or 323 (the wait for the end was cut short).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;
  std::unique_ptr<QBExpression> start_;        // null: the path is the destination
  std::unique_ptr<QBExpression> destination_;
  std::unique_ptr<QBExpression> time_;         // null: at moveSpeed
  QBTimeUnit unit_ = QB_UNIT_TICKS;
  bool relative_ = false;
  bool messages_ = true;  // messages are delivered while the statement waits
  bool waiting_ = true;
};
