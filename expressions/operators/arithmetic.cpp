#include "expressions/operators/arithmetic.h"

#include <cmath>

#include "core/values/arrayops.h"
#include "core/base/globals.h"
#include "core/values/variable.h"
#include "expressions/operators/operands.h"
#include "platform/os.h"

namespace {

constexpr uint16_t kPowerId = QB_OPERATOR_POWER;

// Operator id; errors: left, right, array on the right, division by zero, range,
// element-wise operation; rank.
constexpr QBArithmeticRule kPow{kPowerId, 399, 400, 0, 0, 401, 0, QB_RANK_POWER};
constexpr QBArithmeticRule kTimes{QB_OPERATOR_MULTIPLY, 593, 594, 0, 0, 595, 592, QB_RANK_MULTIPLY};
constexpr QBArithmeticRule kOver{QB_OPERATOR_DIVIDE, 374, 375, 376, 378, 377, 373, QB_RANK_MULTIPLY};
constexpr QBArithmeticRule kDiv{QB_OPERATOR_DIV, 155, 156, 157, 159, 158, 154, QB_RANK_MULTIPLY};
constexpr QBArithmeticRule kMod{QB_OPERATOR_MOD, 317, 318, 319, 321, 320, 316, QB_RANK_MULTIPLY};
constexpr QBArithmeticRule kPlus{QB_OPERATOR_ADD, 393, 394, 0, 0, 395, 8, QB_RANK_ADD};
constexpr QBArithmeticRule kMinus{QB_OPERATOR_SUBTRACT, 311, 312, 313, 0, 314, 310, QB_RANK_ADD};


}  // namespace

int QBArithmetic::eval(QBExecPoint& ep) {
  // A unary operator evaluates its operand in place, with 0 on the left.
  if (left_ == nullptr) return evalRight(ep, ep, 0, false);
  if (!left_->eval(ep)) {
    QBexecerrors.addExec(rule_.leftError, line_, column_);
    return 0;
  }
  double x = 0;
  bool leftArray = false;
  if (ep.kind == QB_VALUE_ARRAY && rule_.arrayError != 0) {
    // Copied before the right operand runs: a handler it calls could change the
    // variable the array belongs to.
    if (!own_array(ep)) {
      QBexecerrors.addExec(rule_.arrayError, line_, column_);
      return 0;
    }
    leftArray = true;
  } else if (!operand_number(ep, x, line_, column_, rule_.leftError)) {
    return 0;
  }
  QBScratchLease right(scratch_, ep);
  return evalRight(ep, right.point(), x, leftArray);
}

int QBArithmetic::evalRight(QBExecPoint& ep, QBExecPoint& value, double x, bool leftArray) {
  if (right_ == nullptr || !right_->eval(value)) {
    QBexecerrors.addExec(rule_.rightError, line_, column_);
    return 0;
  }
  if (value.kind == QB_VALUE_ARRAY && rule_.arrayError != 0) {
    if (rule_.arrayRightError != 0) {
      QBexecerrors.addExec(rule_.arrayRightError, line_, column_);
      return 0;
    }
    return evalArray(ep, value, x, leftArray);
  }
  double y;
  if (!operand_number(value, y, line_, column_, rule_.rightError)) return 0;
  if (leftArray) return evalArray(ep, value, x, true);
  return evalNumbers(ep, x, y);
}

int QBArithmetic::evalNumbers(QBExecPoint& ep, double x, double y) {
  if (rule_.zeroError != 0 && y == 0) {
    QBexecerrors.addExec(rule_.zeroError, line_, column_);
    return 0;
  }
  double result;
  if (!util_combine_numbers(rule_.operatorId, x, y, result)) {
    QBexecerrors.addExec(rule_.rangeError, line_, column_);
    return 0;
  }
  set_number_result(ep, result);
  return 1;
}

int QBArithmetic::evalArray(QBExecPoint& ep, QBExecPoint& value, double x, bool leftArray) {
  if (leftArray) {
    // ep owns its copy of the left array; value is the right number or array.
    if (!ep.array->applyOperator(value, rule_.operatorId)) {
      QBexecerrors.addExec(rule_.arrayError, line_, column_);
      return 0;
    }
    return 1;
  }
  // A number on the left and an array on the right: only "*" and "+" come here, and
  // both commute, so the copy of the right array is worked with the left number.
  if (!own_array(value)) {
    QBexecerrors.addExec(rule_.arrayError, line_, column_);
    return 0;
  }
  QBVariable* result = value.array;
  value.ownsArray = false;  // handed over to ep below
  QBExecPoint number;
  number.number = x;
  number.kind = QB_VALUE_NUMBER;
  ep.setArray(result, true);
  if (!result->applyOperator(number, rule_.operatorId)) {
    QBexecerrors.addExec(rule_.arrayError, line_, column_);
    return 0;
  }
  return 1;
}

QBPow::QBPow() : QBArithmetic(kPow) {}
QBTimes::QBTimes() : QBArithmetic(kTimes) {}
QBOver::QBOver() : QBArithmetic(kOver) {}
QBDiv::QBDiv() : QBArithmetic(kDiv) {}
QBMod::QBMod() : QBArithmetic(kMod) {}
QBPlus::QBPlus() : QBArithmetic(kPlus) {}
QBMinus::QBMinus() : QBArithmetic(kMinus) {}
