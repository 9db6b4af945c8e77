// The declaration statements "global", "local" (also "var", "variable") and
// "constant". They declare their names while the script is parsed, in the handler
// being parsed or, when the scanner has no handler, at script level, and do nothing
// when run.
#pragma once

#include "core/base/qbstring.h"
#include "core/script/statement.h"

// "global a, b": declares globals of QBglobals in the handler or the script.
class QBGlobal : public QBStatement {
 public:
  QBGlobal() = default;
  // 1, or 0 after a parse error was added (147 bad name, 398 missing comma).
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint&) override { return QBExecStatus::kNormal; }
};

// "local x = 5, y" and, with the constant flag, "constant k = -3". Both forms share
// the parse; the flag chooses the lookups and the declaration. (The class of the
// constant form cannot take the name QBConstant, which is the row of the built-in
// constant table.)
class QBLocal : public QBStatement {
 public:
  explicit QBLocal(bool constant) : constant_(constant) {}
  // 1, or 0 after a parse error was added (218 bad name or failed declaration, 219
  // already declared, 56 and 217 no value after "=", 57 constant without "=", 398
  // missing comma).
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint&) override { return QBExecStatus::kNormal; }
  bool isConstant() const { return constant_; }

 private:
  // The initial value after "=": one token, a negative number kept with its minus.
  QBParseResult parseValue(QBScriptPoint& sp, QBString& value);

  bool constant_;
};
