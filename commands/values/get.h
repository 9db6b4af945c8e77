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
  int parse(QBScriptPoint& sp) override;
  // QB_EXEC_NORMAL, or QB_EXEC_ERROR after execution error 222 (the expression
  // failed) or 223 with the value's text ("it" could not take it).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> value_;
  std::unique_ptr<QBVarRef> it_;  // the reference to "it"
};
