// The exception statements: "throw" puts a script's own text into the execution-error
// list, and "try" runs its statements, catches any execution error into its catch
// part (giving the error text to the catch variable) and always runs its finally part.
#pragma once

#include <memory>

#include "core/script/expression.h"
#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBThrow : public QBStatement {
 public:
  QBThrow() = default;
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> expression_;
};

class QBTry : public QBStatement {
 public:
  QBTry() = default;
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint& ep) override;

  QBStatement* getTry() const { return try_.first(); }
  QBStatement* getCatch() const { return catch_.first(); }
  QBStatement* getFinally() const { return finally_.first(); }
  bool hasCatchVariable() const { return has_catch_variable_; }

 private:
  // How a part ended.
  enum PartEnd { PART_NORMAL, PART_ABORTED, PART_FAILED, PART_STATUS };
  // With retry, a failing statement that the debugger takes is run again.
  static PartEnd runPart(const QBStatementList& part, QBExecPoint& ep, QBExecStatus& status, bool retry = false);
  QBParseResult parseCatch(QBScriptPoint& sp);

  QBStatementList try_;
  QBStatementList catch_;
  QBStatementList finally_;
  QBVarLocation catch_variable_;  // resolved at each use
  bool has_catch_variable_ = false;
};
