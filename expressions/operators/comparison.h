// The comparison operators "=", "<>", "<", "<=", ">", ">=" (numeric when both
// values are numbers, else textual under the exec point's case sensitivity),
// "contains", and "is" with its forms: 'is', 'is not', 'is in', 'is not in' and the
// type tests 'is a <type>' and 'is not a <type>'.
#pragma once

#include <cstdint>
#include <limits>

#include "core/base/errorcodes.h"
#include "core/script/expression.h"
#include "core/values/scratchpoint.h"

// The relation a comparison operator tests.
enum class QBRelation : uint8_t { kLess, kLessEqual, kGreaterEqual, kGreater, kNotEqual, kEqual };

class QBComparison : public QBOperator {
 public:
  QBComparison(QBRelation relation, QBExecError error, int32_t rank)
      : error_(error),
        outcomes_(outcomes_of(relation)),
        when_less_(qb_condition(holds(-1))),
        when_equal_(qb_condition(holds(0))),
        when_greater_(qb_condition(holds(1))) {
    setRank(rank);
  }
  QBEvalStatus eval(QBExecPoint& ep) override;
  // Plain numbers on both sides, or a variable holding a text and the empty text.
  QBCondition evalCondition() override;

 protected:
  // Takes the bounds of a number written on the right.
  void operandsChanged() override;

 private:
  // evalCondition of any operands.
  [[gnu::noinline]] QBCondition conditionOfOperands();
  // The outcomes for which a relation holds, a bit each: left smaller (1), equal (2),
  // greater (4); a test of one bit instead of a switch on the relation.
  static constexpr uint8_t outcomes_of(QBRelation relation) {
    switch (relation) {
      case QBRelation::kLess: return 1;
      case QBRelation::kLessEqual: return 3;
      case QBRelation::kGreaterEqual: return 6;
      case QBRelation::kGreater: return 4;
      case QBRelation::kNotEqual: return 5;
      case QBRelation::kEqual: break;
    }
    return 2;
  }
  // evalCondition when the left operand is no plain number: a variable holding a
  // text compared with the empty text, or -1. Out of line, as is the error, so that
  // the comparison of two numbers keeps no registers of its own.
  [[gnu::noinline]] QBCondition emptyCondition();
  // Adds the operand's error and the comparison's; 0.
  [[gnu::noinline]] QBCondition conditionError(QBExecError operand);
  // Whether the relation holds for a comparison result (negative: left smaller).
  bool holds(int16_t comparison) const {
    const int outcome = (comparison > 0) - (comparison < 0) + 1;
    return ((outcomes_ >> outcome) & 1) != 0;
  }

  QBExecError error_;
  uint8_t outcomes_;  // see outcomes_of
  // The conditions of the three outcomes, for the short way's bounds.
  QBCondition when_less_;
  QBCondition when_equal_;
  QBCondition when_greater_;
  int8_t right_empty_ = -1;  // the right operand is the empty text: unknown until asked
  bool variable_written_ = false;  // a variable without an index against a written number
  double written_ = 0;  // the number written on the right
  // With a whole number written on the right, a left number at or below below_ is
  // smaller by the epsilon rule and one at or above above_ greater, so that only
  // those between need compareNumbers. NaN otherwise: every number goes there.
  double below_ = std::numeric_limits<double>::quiet_NaN();
  double above_ = std::numeric_limits<double>::quiet_NaN();
  QBScratchPoint scratch_;  // the right operand's value beside the left one
};

class QBLessThan final : public QBComparison {
 public:
  QBLessThan() : QBComparison(QBRelation::kLess, QB_EE_LESS_THAN, QB_RANK_RELATION) {}
};

class QBLessThanEqual final : public QBComparison {
 public:
  QBLessThanEqual() : QBComparison(QBRelation::kLessEqual, QB_EE_LESS_EQUAL, QB_RANK_RELATION) {}
};

class QBGreaterThanEqual final : public QBComparison {
 public:
  QBGreaterThanEqual() : QBComparison(QBRelation::kGreaterEqual, QB_EE_GREATER_EQUAL, QB_RANK_RELATION) {}
};

class QBGreaterThan final : public QBComparison {
 public:
  QBGreaterThan() : QBComparison(QBRelation::kGreater, QB_EE_GREATER_THAN, QB_RANK_RELATION) {}
};

class QBNotEqual final : public QBComparison {
 public:
  QBNotEqual() : QBComparison(QBRelation::kNotEqual, QB_EE_NOT_EQUAL, QB_RANK_EQUALITY) {}
};

class QBEqual final : public QBComparison {
 public:
  QBEqual() : QBComparison(QBRelation::kEqual, QB_EE_EQUAL, QB_RANK_EQUALITY) {}
};

// The right text occurs in the left one.
class QBContains final : public QBOperator {
 public:
  QBContains() { setRank(QB_RANK_RELATION); }
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBScratchPoint scratch_;  // the right operand's value beside the left one
};

// Forms of "is".
enum QBIsForm : int32_t {
  QB_IS_AMONG = 1,
  QB_IS_NOT_AMONG = 2,
  QB_IS = 3,
  QB_IS_IN = 4,
  QB_IS_NOT = 5,
  QB_IS_NOT_IN = 6,
  QB_IS_WITHIN = 7,
  QB_IS_NOT_WITHIN = 8,
};

// Types of 'is a', the codes of the "is a" keyword table.
enum QBIsType : int32_t {
  QB_IS_TYPE_NONE = 0,
  QB_IS_TYPE_AMONG = 1,
  QB_IS_TYPE_COLOR = 2,
  QB_IS_TYPE_DATE = 3,
  QB_IS_TYPE_INTEGER = 4,
  QB_IS_TYPE_BOOLEAN = 5,
  QB_IS_TYPE_NUMBER = 6,
  QB_IS_TYPE_POINT = 7,
  QB_IS_TYPE_RECT = 8,
};

class QBIs final : public QBOperator {
 public:
  QBIs() { setRank(QB_RANK_EQUALITY); }
  // Reads "not", "in", "within", 'among the <plural> of' and 'a <type>' after "is";
  // QBParseResult::kNoOperand after a type, which the parser then moves from the left to
  // the right operand.
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;
  // "is" and "is not" between a variable holding a text and the empty text.
  QBCondition evalCondition() override;

  int32_t getForm() const { return form_; }
  int32_t getType() const { return type_; }
  int32_t getKind() const { return kind_; }

 private:
  // The type test on the right operand's value.
  bool testType(QBExecPoint& ep) const;
  // 'is among the <kind> of': the left text (ep) is a whole chunk of the right one.
  bool isAmong(QBExecPoint& ep, const QBExecPoint& value) const;
  // 'is within': the left text (ep) is a point inside the right one's rectangle,
  // edges included; false after error 270 or 271.
  bool isWithin(QBExecPoint& ep, const QBExecPoint& value, bool& holds) const;

  int32_t form_ = QB_IS;
  int32_t type_ = QB_IS_TYPE_NONE;
  int32_t kind_ = 0;  // the chunk kind of 'is among the <plural> of'
  int8_t right_empty_ = -1;  // the right operand is the empty text: unknown until asked
  QBScratchPoint scratch_;  // the right operand's value beside the left one
};
