// The window-mode commands: "toplevel", "modeless", "palette", "modal", "pulldown",
// "popup" and "option" open a stack in that mode ("modal stack "Prefs"", a stack
// named by a text too); the menu modes let the target of the message track the
// stack as its popup menu, and "popup button B" opens the button's own menu. Only
// toplevel makes the stack the default stack.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/expression.h"
#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBSubwindow : public QBStatement {
 public:
  explicit QBSubwindow(uint16_t mode) : mode_(mode) {}
  // 1, or 0 after parse error 406 (the reference or the location after "at").
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 581 (the name or the location) and 582 (a button outside a
  // popup over a stack window); no such stack leaves "can't find stack" in the
  // result.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> target_;
  std::unique_ptr<QBExpression> at_;
  uint16_t mode_;
};
