// "drag [with] [button BUTTON] from START to END [with MODIFIERS]": the default stack
// gets a press at START, moves to END (at dragSpeed pixels per second, or at once
// when it is 0) and the release there, as if the user dragged the mouse; the pointer,
// button and modifier state are put back afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBDrag : public QBStatement {
 public:
  QBDrag() = default;
  // 1, or 0 after parse error 86 (the button), 89 ("from" missing), 88 (the start),
  // 90 ("to" missing), 87 (the end) or an error of the modifier list.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 172 (the button), 175 (the
  // start), 176 (the start is no point, with the text), 173 (the end), 174 (the end
  // is no point, with the text) or 171 (a wait between steps was cut short, there is
  // no default stack, or it went away meanwhile).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> button_;  // null: button 1
  std::unique_ptr<QBExpression> start_;
  std::unique_ptr<QBExpression> end_;
  uint8_t modifiers_ = 0;
};
