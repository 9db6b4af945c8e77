// "do" (and "debugdo", which is the same while no debugger holds a handler): runs a
// text as statements in the scope of the handler that holds the command (its
// variables are the text's). "do x as language" asks for an alternate script
// language, which this engine does not have.
#pragma once

#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBHandler;
class QBScriptPoint;

class QBDo final : public QBStatement {
 public:
  QBDo() = default;
  // 1, or 0 after parse error 83 (the script) or 84 (the language).
  int parse(QBScriptPoint& sp) override;
  // The status of the statements run; QB_EXEC_ERROR after execution error 163 (the
  // script) or 164 (the language), or the text's own errors.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBHandler* handler_ = nullptr;  // borrowed: the handler being parsed, whose scope the text sees
  std::unique_ptr<QBExpression> script_;
  std::unique_ptr<QBExpression> language_;  // the "as" form, or null
};
