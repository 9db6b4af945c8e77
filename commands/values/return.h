// "return": ends the running handler with a value in the result. "return v with w"
// also puts w into the URL result, which is how a "getURL" handler hands a fetched
// document back; "return v with url x" moves the contents of the handler variable
// x (or one element of it) into the URL result and deletes x, so that a large
// download is not kept twice.
#pragma once

#include <memory>

#include "core/script/statement.h"
#include "core/script/varref.h"

class QBExecPoint;
class QBScriptPoint;

class QBReturn : public QBStatement {
 public:
  QBReturn() = default;
  // 1, or 0 after parse error 350 (a missing or bad expression; 441/442 come first
  // for a bad index of the URL variable).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kExitHandler, or QBExecStatus::kError after execution error 510.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  // After "with": the URL-variable form when an optional "url" is followed by a
  // variable of the handler; else the position is restored and the second
  // expression is parsed. 1, or 0 after a parse error.
  QBParseResult parseWith(QBScriptPoint& sp);
  // exec of the "with" forms, whose second value takes an exec point of its own; out
  // of line so that a plain return needs no room for it.
  [[gnu::noinline]] QBExecStatus execWith(QBExecPoint& ep);
  // Adds the value's error; kError.
  [[gnu::noinline]] QBExecStatus valueError() const;

  bool with_ = false;  // a "with" form: second_ or url_variable_ is set
  std::unique_ptr<QBExpression> value_;  // the returned value
  const QBVarRef* variable_ = nullptr;  // borrowed: value_ when it names a variable, or null
  std::unique_ptr<QBExpression> second_;  // the "with" value, or null
  std::unique_ptr<QBVarRef> url_variable_;  // the "with url" variable, or null
};
