// "return": ends the running handler with a value in the result. "return v with w"
// also puts w into the URL result, which is how a "getURL" handler hands a fetched
// document back; "return v with url x" moves the contents of the handler variable
// x (or one element of it) into the URL result and deletes x, so that a large
// download is not kept twice.
#pragma once

#include "core/script/statement.h"

class QBExecPoint;
class QBExpression;
class QBScriptPoint;
class QBVarRef;

class QBReturn : public QBStatement {
 public:
  QBReturn() = default;
  // Deletes the expressions and the variable reference.
  ~QBReturn() override;
  // 1, or 0 after parse error 350 (a missing or bad expression; 441/442 come first
  // for a bad index of the URL variable).
  int parse(QBScriptPoint& sp) override;
  // QB_EXEC_EXIT_HANDLER, or QB_EXEC_ERROR after execution error 510.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  // After "with": the URL-variable form when an optional "url" is followed by a
  // variable of the handler; else the position is restored and the second
  // expression is parsed. 1, or 0 after a parse error.
  int parseWith(QBScriptPoint& sp);

  QBExpression* value_ = nullptr;   // owned: the returned value
  QBExpression* second_ = nullptr;  // owned: the "with" value, or null
  QBVarRef* url_variable_ = nullptr;  // owned: the "with url" variable, or null
};
