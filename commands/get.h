// "get": evaluates an expression and puts its value (text, number or array) into the
// handler variable "it".
#pragma once

#include "core/script/statement.h"

class QBExecPoint;
class QBExpression;
class QBScriptPoint;
class QBVarRef;

class QBGet : public QBStatement {
 public:
  QBGet() = default;
  // Deletes the expression and the reference to "it".
  ~QBGet() override;
  // Declares "it" in the handler being parsed. 1, or 0 after parse error 146.
  int parse(QBScriptPoint& sp) override;
  // QB_EXEC_NORMAL, or QB_EXEC_ERROR after execution error 222 (the expression
  // failed) or 223 with the value's text ("it" could not take it).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBExpression* value_ = nullptr;  // owned
  QBVarRef* it_ = nullptr;         // owned: the reference to "it"
};
