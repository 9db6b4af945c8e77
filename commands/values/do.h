// "do" (and "debugdo", which is the same while no debugger holds a handler): runs a
// text as statements in the scope of the handler that holds the command (its
// variables are the text's). While the debugger holds a handler, debugdo runs the
// text in the held handler, and names it does not know are looked up in the handler
// that holds the command. "do x as language" asks for an alternate script
// language, which this engine does not have.
#pragma once

#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBHandler;
class QBScriptPoint;

class QBDo final : public QBStatement {
 public:
  explicit QBDo(bool debug = false) : debug_(debug) {}
  // 1, or 0 after parse error 83 (the script) or 84 (the language).
  QBParseResult parse(QBScriptPoint& sp) override;
  // The status of the statements run; QBExecStatus::kError after execution error 163 (the
  // script) or 164 (the language), or the text's own errors.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  // debugdo while the debugger holds a handler: the text (in ep) runs there.
  QBExecStatus execHeld(QBExecPoint& ep);

  QBHandler* handler_ = nullptr;  // borrowed: the handler being parsed, whose scope the text sees
  std::unique_ptr<QBExpression> script_;
  std::unique_ptr<QBExpression> language_;  // the "as" form, or null
  bool debug_;                              // debugdo
};
