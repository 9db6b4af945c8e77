// "click [with] [button BUTTON] at POINT [with MODIFIERS]": a press and release of a
// mouse button at a point of the default stack's window, as if the user clicked
// there; the pointer, button and modifier state are put back afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBClick : public QBStatement {
 public:
  QBClick() = default;
  // 1, or 0 after parse error 45 (the button), 47 ("at" missing), 46 (the location)
  // or an error of the modifier list.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 99 (the button), 100 (the
  // location), 101 (no point, with the text), 102 (the default stack has no open
  // window, with the text) or 98 (the wait between press and release was cut short,
  // or the stack went away meanwhile).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> button_;  // null: button 1
  std::unique_ptr<QBExpression> location_;
  uint8_t modifiers_ = 0;
};
