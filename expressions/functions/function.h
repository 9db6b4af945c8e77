// QBFunction: the base of every built-in function node.
// A function node reads its parameters in one of the call forms of the parameter
// readers of QBExpression: W "(" ... ")" with parentheses, or after "the" either W
// alone or "the" W "of" F, where F is a single operand.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "core/script/expression.h"
#include "expressions/base/functionids.h"

class QBExecPoint;
class QBScriptPoint;


class QBFunction : public QBExpression {
 public:
  // Reads the call form of a function without parameters (parse_no_params).
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  // A function class always supplies its own; the base has no value to give.
  QBEvalStatus eval(QBExecPoint& ep) override;

 protected:
  // The form without parameters: after "the" only the position is recorded (a "()"
  // that follows is left for the surrounding expression); otherwise "()" must follow
  // the word exactly, else parse error 140.
  QBParseResult parse_no_params(QBScriptPoint& sp, bool the);
  // Adds the function's own parse error after a reader's, at the current token, and
  // returns 0, so a failing reader leaves its error followed by the function's code.
  static QBParseResult parseFailed(QBScriptPoint& sp, QBParseError code);
  // Evaluates a parameter as a number: a text must read as one (with the exec point's
  // convertOctals), an empty value is 0. Any failure, an array included, adds code at
  // the function's word and returns false.
  bool evalReal(QBExpression& param, QBExecPoint& ep, double& value, QBExecError code);
};
