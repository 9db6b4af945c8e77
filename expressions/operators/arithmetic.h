// The arithmetic operators: "^", "*", "/", "div", "mod", "+" and "-" (also unary,
// with no left operand, which then counts as 0). Operands are numbers; "*" and "+"
// take an array on either side and the others an array on the left, which is then
// worked element by element on a copy.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "core/script/expression.h"
#include "core/values/scratchpoint.h"

// The error codes and array rules of one arithmetic operator.
struct QBArithmeticRule {
  uint16_t operatorId;  // the operator table's id: 4 "^", 6 "*" ... 11 "-"
  QBExecError leftError;
  QBExecError rightError;
  QBExecError arrayRightError;  // an array on the right; 0 when it is taken
  QBExecError zeroError;        // division by zero; 0 when the operator cannot divide
  QBExecError rangeError;
  QBExecError arrayError;       // the element-wise operation failed; 0: no arrays at all
  int32_t rank;
};

class QBArithmetic : public QBOperator {
 public:
  explicit QBArithmetic(const QBArithmeticRule& rule) : rule_(rule) {
    operator_id_ = rule.operatorId;
    setRank(rule.rank);
    number_is_value_ = true;
    evaluates_numbers_ = true;
  }
  QBEvalStatus eval(QBExecPoint& ep) override;
  QBFastPath evalNumber(double& value) override;

 protected:
  // Decides the shape of the operands.
  void operandsChanged() override;

 private:
  // The operands as the short ways see them: a variable without an index on the
  // left and a number written on the right of a "+", "-" or "*"; any other operands.
  enum class Shape : uint8_t { kOperands, kVariableWritten };

  // evalNumber and eval of any operands.
  [[gnu::noinline]] QBFastPath numberOfOperands(double& value);
  [[gnu::noinline]] QBEvalStatus evalOperands(QBExecPoint& ep);
  // The sum or product of the left variable's number with the written one: kDone, or
  // kNotDone when the variable holds no number or the result is out of range (the
  // operands' way then gives the error).
  [[gnu::always_inline]] inline QBFastPath variableNumber(double& value) const;
  // Evaluates the right operand into value (ep itself for a unary operator) and
  // combines it with the left number x or, with leftArray, ep's own left array.
  QBEvalStatus evalRight(QBExecPoint& ep, QBExecPoint& value, double x, bool leftArray);
  // evalRight once the right operand's value is in value.
  QBEvalStatus rightValue(QBExecPoint& ep, QBExecPoint& value, double x, bool leftArray);
  // Both operands are numbers: the result, or the range or division error.
  [[gnu::always_inline]] inline QBEvalStatus evalNumbers(QBExecPoint& ep, double x, double y);
  bool combine(double x, double y, double& result);
  // combine for the operators that can divide or need the library.
  bool combineOther(double x, double y, double& result);
  // leftArray: ep holds its own copy of the left array, worked with the right
  // operand value. Otherwise value holds the right array and x the left number.
  QBEvalStatus evalArray(QBExecPoint& ep, QBExecPoint& value, double x, bool leftArray);

  const QBArithmeticRule& rule_;  // static table row; its operator id kept at hand in operator_id_
  Shape shape_ = Shape::kOperands;
  // kVariableWritten gives x * factor_ + addend_ for the variable's number x: the
  // written number as the factor and -0 (which changes no sum, not even a zero's
  // sign) for "*", or 1 and the number (negated for "-": the same sum in every
  // rounding) for "+" and "-". The product with 1 is exact, so that the one
  // rounding is the operator's own.
  double factor_ = 1;
  double addend_ = -0.0;
  QBScratchPoint scratch_;        // the right operand's value beside the left one
};

class QBPow final : public QBArithmetic {
 public:
  QBPow();
};

class QBTimes final : public QBArithmetic {
 public:
  QBTimes();
};

class QBOver final : public QBArithmetic {
 public:
  QBOver();
};

class QBDiv final : public QBArithmetic {
 public:
  QBDiv();
};

class QBMod final : public QBArithmetic {
 public:
  QBMod();
};

class QBPlus final : public QBArithmetic {
 public:
  QBPlus();
};

class QBMinus final : public QBArithmetic {
 public:
  QBMinus();
};
