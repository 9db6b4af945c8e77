// The statements that steer execution inside a handler: "if" with "then" and "else"
// (single-line and block forms), "repeat" in its counted, conditional, stepping and
// 'for each' forms, and the one-word jumps "exit", "next", "pass" and "break".
// Compound statements parse and own their nested statement lists and add their own
// execution error at their own position when a nested statement fails.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/errorcodes.h"
#include "core/script/expression.h"
#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBIf : public QBStatement {
 public:
  QBIf() = default;
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint& ep) override;

  QBExpression* getCondition() const { return condition_.get(); }
  QBStatement* getThen() const { return then_.first(); }
  QBStatement* getElse() const { return else_.first(); }

 private:
  // The parse itself, building the two branches in lists that parse then keeps.
  QBParseResult parseBranches(QBScriptPoint& sp, QBStatementList& then_list, QBStatementList& else_list);

  std::unique_ptr<QBExpression> condition_;
  QBStatementChain then_;
  QBStatementChain else_;
};

// The forms of repeat: the codes of the repeat words.
enum QBRepeatForm : uint32_t {
  QB_REPEAT_EACH = 1,
  QB_REPEAT_COUNT = 2,  // "for" and a bare count
  QB_REPEAT_FOREVER = 3,
  QB_REPEAT_STEP = 4,
  QB_REPEAT_UNTIL = 5,
  QB_REPEAT_WHILE = 6,
  QB_REPEAT_WITH = 7,
};

// What a step of a repeat loop finds: run another pass, stop at the loop's end, or
// stop after an execution error was added. An until or while condition answers the
// same way, kAgain for a condition that holds.
enum class QBLoopStep : int8_t {
  kError = -1,
  kEnd = 0,
  kAgain = 1,
};

// Data units of 'repeat for each' that cut the text themselves.
enum QBRepeatUnit : uint16_t {
  QB_REPEAT_UNIT_CHAR = 1,
  QB_REPEAT_UNIT_ITEM = 6,
  QB_REPEAT_UNIT_LINE = 7,
  QB_REPEAT_UNIT_TOKEN = 10,
  QB_REPEAT_UNIT_WORD = 11,
  QB_REPEAT_UNIT_ELEMENT = 16,
};

class QBRepeat : public QBStatement {
 public:
  QBRepeat() = default;
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint& ep) override;

  QBRepeatForm getForm() const { return form_; }
  uint16_t getUnit() const { return unit_; }
  double getStep() const { return step_; }
  QBExpression* getStart() const { return start_.get(); }
  QBExpression* getMain() const { return main_.get(); }
  QBExpression* getStepExpression() const { return step_expression_.get(); }
  QBStatement* getStatements() const { return statements_.first(); }

 private:
  struct Pass;  // the per-execution state of one run of the loop
  struct Each;  // what a 'for each' run adds to it, made only for that form

  QBParseResult parseLoopVariable(QBScriptPoint& sp, QBParseError missing_error);
  QBParseResult parseWith(QBScriptPoint& sp);
  QBParseResult parseBody(QBScriptPoint& sp);
  // Evaluates exp into ep; false after execution error `code` at the repeat's position.
  bool evalPart(const std::unique_ptr<QBExpression>& exp, QBExecPoint& ep, QBExecError code);
  // Evaluates exp as a number (without the exec point when it is a plain number);
  // false after execution error `code`, as evalPart and getReal give it.
  bool numberPart(const std::unique_ptr<QBExpression>& exp, QBExecPoint& ep, QBExecError code, double& value);
  // The until or while condition: kAgain it holds, kEnd it does not, kError after
  // execution error `code`.
  QBLoopStep testCondition(QBExecPoint& ep, QBExecError code);
  QBExecStatus setUp(QBExecPoint& ep, Pass& pass);
  QBLoopStep nextPass(QBExecPoint& ep, Pass& pass);
  // nextPass of the "with" form.
  QBLoopStep nextWith(Pass& pass);
  QBLoopStep nextChunk(QBExecPoint& ep, Pass& pass);
  // The passes of one run, from set-up to the loop's end.
  QBExecStatus run(QBExecPoint& ep, Pass& pass);
  QBVariable* loopVariable() const;

  std::unique_ptr<QBExpression> start_;            // "with" start value
  std::unique_ptr<QBExpression> main_;             // count, condition, end value or source
  std::unique_ptr<QBExpression> step_expression_;  // optional
  QBStatementList statements_;
  QBVarLocation variable_;                 // the loop variable, resolved at each use
  double step_ = 1.0;
  QBRepeatForm form_ = QB_REPEAT_FOREVER;
  uint16_t unit_ = 0;
  bool has_variable_ = false;
};

// "exit repeat", "exit switch", "exit to top", "exit <handler name>".
class QBExit : public QBStatement {
 public:
  QBExit() = default;
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint& ep) override;
  QBExecStatus getTarget() const { return target_; }

 private:
  QBExecStatus target_ = QBExecStatus::kExitHandler;
};

// "next repeat".
class QBNext : public QBStatement {
 public:
  QBNext() = default;
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint& ep) override;
};

// "pass <handler name>" and "pass <handler name> to <anything>".
class QBPass : public QBStatement {
 public:
  QBPass() = default;
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint& ep) override;
  bool isToTarget() const { return to_target_; }

 private:
  bool to_target_ = false;
};

// "break": leaves the innermost switch.
class QBBreak : public QBStatement {
 public:
  QBBreak() = default;
  QBExecStatus exec(QBExecPoint& ep) override;
};
