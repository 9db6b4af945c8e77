// QBExpression: the base of every value-producing node of a parsed script (literals,
// constants, variable references, chunks, properties, function calls, operators,
// item lists, handler calls). A node knows its script position and its precedence
// rank. QBOperator, the base of the operators, links into the operator tree that the
// expression parser builds: an operator's operands are its left and right children
// (a prefix operator has only a right one). Operands carry no links, so that the many
// leaves of a long script stay small. The shared parameter-list helpers of the
// function nodes and the value comparison of the comparison operators live here too.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/base/memory.h"
#include "core/base/nodememory.h"
#include "core/base/qbstring.h"

class QBExecPoint;
class QBOperator;
class QBParameter;
class QBScratchPoint;
class QBScriptPoint;
class QBVariable;

// Precedence ranks: a higher rank binds tighter.
enum QBRank : int32_t {
  QB_RANK_OPEN_PAREN = 1,  // an open "(" while its ")" is still to come
  QB_RANK_OR = 2,
  QB_RANK_AND = 3,
  QB_RANK_BITOR = 4,
  QB_RANK_BITXOR = 5,
  QB_RANK_BITAND = 6,
  QB_RANK_EQUALITY = 7,    // = <> is
  QB_RANK_RELATION = 8,    // < <= > >= contains, there is, is in
  QB_RANK_CONCAT = 9,      // & && and the item list ","
  QB_RANK_ADD = 10,        // binary + -
  QB_RANK_MULTIPLY = 11,   // * / div mod
  QB_RANK_POWER = 12,      // ^, the only rank that groups to the right
  QB_RANK_UNARY = 13,      // not no bitnot, unary + -
  QB_RANK_OPERAND = 14,    // operands and closed parentheses
};

// What a node's parse (and each parse helper) returns.
enum class QBParseResult : int {
  kFailed = 0,      // a parse error was added
  kOk = 1,
  kNoOperand = 5,   // the operator read its right-hand side itself ('is a number')
};

// What a node's eval (and each evaluation helper) returns.
enum class QBEvalStatus : int {
  kError = 0,  // an execution error was added
  kOk = 1,     // the value is in the exec point
};

// What the fast paths that work without an exec point return (evalNumber,
// evalTextLength, appendTo).
enum class QBFastPath : int {
  kNotDone = -1,  // the node is of another kind: nothing was done, evaluate as usual
  kError = 0,     // an execution error was added
  kDone = 1,
};

// What evalCondition returns: the condition's truth itself, so that it needs no
// room of the caller's.
enum class QBCondition : int8_t {
  kNotDone = -1,  // the node is of another kind: nothing was done, evaluate as usual
  kError = 0,     // an execution error was added
  kFalse = 1,
  kTrue = 2,
};

inline QBCondition qb_condition(bool holds) { return holds ? QBCondition::kTrue : QBCondition::kFalse; }

// Most parameters a function takes in parentheses.
inline constexpr uint16_t QB_MAX_PARAMS = 6;

class QBExpression : public QBNodeAllocated {
 public:
  QBExpression() = default;
  QBExpression(const QBExpression&) = delete;
  QBExpression& operator=(const QBExpression&) = delete;
  virtual ~QBExpression() = default;

  // Parses the rest of the node's construct from the scanner; `the` tells that the
  // word came after "the". The plain node records its position and succeeds.
  virtual QBParseResult parse(QBScriptPoint& sp, bool the);
  // Leaves the node's value in the exec point: kOk, or kError on failure (the plain
  // node always fails).
  virtual QBEvalStatus eval(QBExecPoint& ep);
  // The variable the node stands for, or null.
  virtual QBVariable* getVariable();
  // The node is a variable named without an index, which getVariable finds while
  // its handler runs.
  virtual bool namesVariable() const;
  // Evaluates the node as a number without an exec point, when it is a number
  // written in the script, a variable holding a number, or number operators over
  // such operands: kDone with what eval would leave as the exec point's number, kError
  // after an execution error (the same errors eval adds), kNotDone when the node is of
  // another kind and nothing was done (the caller then evaluates it as usual). A node that
  // overrides it sets evaluates_numbers_, which the operators ask first.
  virtual QBFastPath evalNumber(double& value);
  // As evalNumber for a condition: kTrue or kFalse for whether it holds (what eval
  // would leave as "true" or "false"), kError after an execution error, kNotDone when
  // nothing was done.
  virtual QBCondition evalCondition();
  // The length of the text eval would leave, without an exec point, when the node is
  // a variable holding a text: kDone with it, or kNotDone for any other node (nothing
  // done).
  virtual QBFastPath evalTextLength(uint32_t& length);
  // Evaluates the node straight into `variable` when its value is the variable's own
  // text with more appended ('it & x'), so that the text is not copied out and back:
  // kDone, kError after an execution error, kNotDone when the node is of another
  // shape (the caller evaluates and stores as usual; nothing has changed).
  virtual QBFastPath appendTo(QBExecPoint& ep, QBVariable& variable);
  // Evaluating the node changes no variable and calls no handler (a literal, a
  // constant, a variable read without an index).
  virtual bool hasNoEffects() const;
  // The text the node always gives, written in the script (a literal or a constant):
  // true with it, or false for any other node.
  virtual bool constantText(QBString& text) const;
  // The number the node always gives, written in the script (a literal with a
  // numeric form): true with it, or false for any other node.
  virtual bool writtenNumber(double& value) const;
  // The node always gives the empty text and no number ("empty", "").
  bool givesEmptyText();
  // Whenever evalNumber gives a number, eval would leave that number alone, with no
  // text (the arithmetic operators), so the number may stand for the whole value.
  bool numberIsValue() const { return number_is_value_; }
  // appendTo may do the work (the joins), so that a caller asks it only then.
  bool mayAppend() const { return may_append_; }
  // The node overrides evalNumber, so that the operators ask it first.
  bool evaluatesNumbers() const { return evaluates_numbers_; }
  // The node is a QBVarRef without an index, whose number the operators read in place.
  bool isPlainVarRef() const { return is_plain_var_ref_; }

  // Records the scanner's position (line, and the column of the token before the
  // current one) as the node's.
  void initPoint(const QBScriptPoint& sp);

  // A parsed parameter, owned by the node that asked for it.
  using Param = std::unique_ptr<QBExpression>;
  // "(" then at most six expressions separated by "," then ")": kOk with the count of
  // expressions stored, or kFailed after a parse error (nothing is left stored).
  QBParseResult getParams(QBScriptPoint& sp, Param (&params)[QB_MAX_PARAMS], uint16_t& count);
  // Fixed-count forms over getParams: a wrong count fails without an error of its
  // own. After "the", the one-parameter forms read "of" (or "on") and an expression
  // instead of parentheses. Outputs not filled are null.
  QBParseResult get0Params(QBScriptPoint& sp);
  QBParseResult get0or1Param(QBScriptPoint& sp, Param& exp, bool the);
  QBParseResult get1Param(QBScriptPoint& sp, Param& exp, bool the);
  QBParseResult get1or2Params(QBScriptPoint& sp, Param& exp1, Param& exp2, bool the);
  QBParseResult get2Params(QBScriptPoint& sp, Param& exp1, Param& exp2);
  QBParseResult get2or3Params(QBScriptPoint& sp, Param& exp1, Param& exp2, Param& exp3);
  QBParseResult get3Params(QBScriptPoint& sp, Param& exp1, Param& exp2, Param& exp3);
  QBParseResult get4or5Params(QBScriptPoint& sp, Param& exp1, Param& exp2, Param& exp3, Param& exp4,
                    Param& exp5);
  QBParseResult get6Params(QBScriptPoint& sp, Param& exp1, Param& exp2, Param& exp3, Param& exp4,
                 Param& exp5, Param& exp6);
  // "(" then any number of parameters separated by "," then ")": kOk with the list
  // (owned by the caller, null when empty), or kFailed after a parse error.
  QBParseResult getParamList(QBScriptPoint& sp, QBParameter*& list);

  // The comparison of two numbers that compareValues makes: equal within a relative
  // epsilon. Inline for the common case: numbers a whole unit or more apart, both
  // well below 1e14 in size, differ by more than the epsilon allows, so they need no
  // division (a NaN fails the test and takes the full rule).
  static int16_t compareNumbers(double left, double right) {
    if (left == right) return 0;  // equal infinities too
    const double difference = left - right;
    if ((difference >= 1.0 || difference <= -1.0) && std::fabs(left) < 1e14 && std::fabs(right) < 1e14) {
      return difference < 0 ? -1 : 1;
    }
    return compareNearNumbers(left, right);
  }
  // compareNumbers for numbers that are close, large or not numbers at all.
  static int16_t compareNearNumbers(double left, double right);

  uint32_t getLine() const { return line_; }
  uint32_t getColumn() const { return column_; }
  int32_t getRank() const { return rank_; }
  void setRank(int32_t rank) { rank_ = static_cast<int8_t>(rank); }
  // The node as an operator of the tree, or null for an operand.
  QBOperator* asOperator();

 protected:
  uint32_t line_ = 0;
  uint32_t column_ = 0;
  // Fields after the position are a byte and bits of one, and the last ones, so that
  // a node class can put small fields of its own (up to a 32-bit one) in the room
  // left before the next word.
  int8_t rank_ = QB_RANK_OPERAND;  // a QBRank
  bool number_is_value_ : 1 = false;  // see numberIsValue
  bool may_append_ : 1 = false;       // see mayAppend
  bool evaluates_numbers_ : 1 = false;  // set by the nodes that override evalNumber
  bool is_operator_ : 1 = false;      // the node is a QBOperator
  bool is_plain_var_ref_ : 1 = false;  // see isPlainVarRef
};

// The base of the operators: a node of the operator tree, which owns its operands.
class QBOperator : public QBExpression {
 public:
  QBOperator() { is_operator_ = true; }
  // Deletes the left and right subtrees. The walk is iterative, so a long operator
  // chain cannot exhaust the machine stack.
  ~QBOperator() override;

  QBExpression* getLeft() const { return left_; }
  QBExpression* getRight() const { return right_; }
  // Take ownership of a child (null allowed); a child already there must have been
  // taken off first.
  void setLeft(QBExpression* node);
  void setRight(QBExpression* node);
  // Detach and return a child, which the caller then owns.
  QBExpression* takeLeft();
  QBExpression* takeRight();
  // evalNumber of an operand; kNotDone at once for a node without an evalNumber of
  // its own, and a number written in the script or a variable's number is read in
  // place (defined in varref.h).
  inline QBFastPath evalLeftNumber(double& value);
  inline QBFastPath evalRightNumber(double& value);

  // Evaluates the left operand into ep and the right into the node's scratch point
  // (with ep's settings), and compares them: numerically when both are numbers, else
  // as texts (case folded unless ep's caseSensitive is set). result < 0 when the left
  // is smaller, 0 when equal, > 0 when greater; false after QB_EE_COMPARE_LEFT or
  // QB_EE_COMPARE_RIGHT.
  bool compareValues(QBExecPoint& ep, QBScratchPoint& scratch, int16_t& result);

 protected:
  // An operand was set or taken off: an operator that prepares work for the kinds
  // of its operands (a variable, a number written there) does it here, once, instead
  // of at every evaluation.
  virtual void operandsChanged() {}

  // The small fields first: they fit in the room the node's base leaves.
  bool right_written_ = false;    // the right operand is a literal with a written number
  uint16_t operator_id_ = 0;      // the operator's id, where its class switches on one
  QBExpression* left_ = nullptr;    // owned
  QBExpression* right_ = nullptr;   // owned: the right operand, or a prefix operator's only one

 private:
  // Deletes a subtree taken off its operator.
  static void deleteTree(QBExpression* node);
};

inline QBOperator* QBExpression::asOperator() {
  return is_operator_ ? static_cast<QBOperator*>(this) : nullptr;
}
