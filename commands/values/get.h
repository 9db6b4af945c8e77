// "get": evaluates an expression and puts its value (text, number or array) into the
// handler variable "it".
#pragma once

#include <memory>

#include "core/script/statement.h"
#include "core/script/varref.h"

class QBExecPoint;
class QBScriptPoint;

class QBGet : public QBStatement {
 public:
  QBGet() = default;
  // Declares "it" in the handler being parsed. 1, or 0 after parse error 146.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 222 (the expression
  // failed) or 223 with the value's text ("it" could not take it).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> value_;
  std::unique_ptr<QBVarRef> it_;  // the reference to "it"
};
