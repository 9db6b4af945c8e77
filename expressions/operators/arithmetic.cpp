#include "expressions/operators/arithmetic.h"

#include <cmath>

#include "core/script/varref.h"
#include "core/values/arrayops.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/variable.h"
#include "expressions/base/operands.h"
#include "platform/os.h"

namespace {

constexpr uint16_t kPowerId = QB_OPERATOR_POWER;

// Operator id; errors: left, right, array on the right, division by zero, range,
// element-wise operation; rank.
constexpr QBArithmeticRule kPow{kPowerId, QB_EE_POWER_LEFT, QB_EE_POWER_RIGHT, QB_EE_NONE, QB_EE_NONE, QB_EE_POWER_RANGE, QB_EE_NONE, QB_RANK_POWER};
constexpr QBArithmeticRule kTimes{QB_OPERATOR_MULTIPLY, QB_EE_TIMES_LEFT, QB_EE_TIMES_RIGHT, QB_EE_NONE, QB_EE_NONE, QB_EE_TIMES_RANGE, QB_EE_TIMES_ARRAYS, QB_RANK_MULTIPLY};
constexpr QBArithmeticRule kOver{QB_OPERATOR_DIVIDE, QB_EE_OVER_LEFT, QB_EE_OVER_RIGHT, QB_EE_OVER_ARRAY_RIGHT, QB_EE_OVER_BY_ZERO, QB_EE_OVER_RANGE, QB_EE_OVER_ARRAYS, QB_RANK_MULTIPLY};
constexpr QBArithmeticRule kDiv{QB_OPERATOR_DIV, QB_EE_DIV_LEFT, QB_EE_DIV_RIGHT, QB_EE_DIV_ARRAY_RIGHT, QB_EE_DIV_BY_ZERO, QB_EE_DIV_RANGE, QB_EE_DIV_ARRAYS, QB_RANK_MULTIPLY};
constexpr QBArithmeticRule kMod{QB_OPERATOR_MOD, QB_EE_MOD_LEFT, QB_EE_MOD_RIGHT, QB_EE_MOD_ARRAY_RIGHT, QB_EE_MOD_BY_ZERO, QB_EE_MOD_RANGE, QB_EE_MOD_ARRAYS, QB_RANK_MULTIPLY};
constexpr QBArithmeticRule kPlus{QB_OPERATOR_ADD, QB_EE_PLUS_LEFT, QB_EE_PLUS_RIGHT, QB_EE_NONE, QB_EE_NONE, QB_EE_PLUS_RANGE, QB_EE_ADD_ARRAYS, QB_RANK_ADD};
constexpr QBArithmeticRule kMinus{QB_OPERATOR_SUBTRACT, QB_EE_MINUS_LEFT, QB_EE_MINUS_RIGHT, QB_EE_MINUS_ARRAY_RIGHT, QB_EE_NONE, QB_EE_MINUS_RANGE, QB_EE_MINUS_ARRAYS, QB_RANK_ADD};


}  // namespace

inline QBFastPath QBArithmetic::variableNumber(double& value) const {
  double x;
  if (static_cast<const QBVarRef*>(left_)->numberInPlace(x) != QBFastPath::kDone) return QBFastPath::kNotDone;
  const double result = x * factor_ + addend_;
  if (!std::isfinite(result)) return QBFastPath::kNotDone;
  value = result;
  return QBFastPath::kDone;
}

QBFastPath QBArithmetic::evalNumber(double& value) {
  // "n - 1": the shape, known since parse, spares the operand checks and the
  // operator's switch, and the short way keeps no registers of its own. The
  // operator's errors come from the full way, which a result out of range takes.
  if (shape_ != Shape::kOperands && variableNumber(value) == QBFastPath::kDone) return QBFastPath::kDone;
  return numberOfOperands(value);
}

QBEvalStatus QBArithmetic::eval(QBExecPoint& ep) {
  double result;
  if (shape_ != Shape::kOperands && !ep.ownsArray && variableNumber(result) == QBFastPath::kDone) {
    ep.number = result;
    ep.kind = QB_VALUE_NUMBER;
    return QBEvalStatus::kOk;
  }
  return evalOperands(ep);
}

void QBArithmetic::operandsChanged() {
  shape_ = Shape::kOperands;
  factor_ = 1;
  addend_ = -0.0;
  double number;
  if (left_ == nullptr || !left_->isPlainVarRef() || !right_written_ || !right_->writtenNumber(number)) return;
  switch (operator_id_) {
    case QB_OPERATOR_ADD:
      shape_ = Shape::kVariableWritten;
      addend_ = number;
      break;
    case QB_OPERATOR_SUBTRACT:
      shape_ = Shape::kVariableWritten;
      addend_ = -number;
      break;
    case QB_OPERATOR_MULTIPLY:
      shape_ = Shape::kVariableWritten;
      factor_ = number;
      break;
    default:
      break;
  }
}

QBFastPath QBArithmetic::numberOfOperands(double& value) {
  double x = 0;
  double y;
  // A unary operator has 0 on the left.
  if (left_ != nullptr) {
    const QBFastPath left = evalLeftNumber(x);
    if (left != QBFastPath::kDone) {
      if (left == QBFastPath::kError) QBexecerrors.addExec(rule_.leftError, line_, column_);
      return left;
    }
  }
  const QBFastPath right = evalRightNumber(y);
  if (right != QBFastPath::kDone) {
    if (right == QBFastPath::kError) QBexecerrors.addExec(rule_.rightError, line_, column_);
    return right;
  }
  return combine(x, y, value) ? QBFastPath::kDone : QBFastPath::kError;
}

QBEvalStatus QBArithmetic::evalOperands(QBExecPoint& ep) {
  double x = 0;
  double y;
  // Operands that are plain numbers (a number in the script, a variable holding one,
  // number operators over those) are worked without exec points.
  if (left_ != nullptr) {
    const QBFastPath left = evalLeftNumber(x);
    if (left == QBFastPath::kError) {
      QBexecerrors.addExec(rule_.leftError, line_, column_);
      return QBEvalStatus::kError;
    }
    if (left == QBFastPath::kNotDone) {
      if (left_->eval(ep) == QBEvalStatus::kError) {
        QBexecerrors.addExec(rule_.leftError, line_, column_);
        return QBEvalStatus::kError;
      }
      if (ep.kind == QB_VALUE_ARRAY && rule_.arrayError != 0) {
        // Copied before the right operand runs: a handler it calls could change the
        // variable the array belongs to.
        if (!own_array(ep)) {
          QBexecerrors.addExec(rule_.arrayError, line_, column_);
          return QBEvalStatus::kError;
        }
        QBScratchLease right(scratch_, ep);
        return evalRight(ep, right.point(), x, true);
      }
      if (!operand_number(ep, x, line_, column_, rule_.leftError)) return QBEvalStatus::kError;
    }
  }
  const QBFastPath right = evalRightNumber(y);
  if (right == QBFastPath::kError) {
    QBexecerrors.addExec(rule_.rightError, line_, column_);
    return QBEvalStatus::kError;
  }
  if (right == QBFastPath::kDone) return evalNumbers(ep, x, y);
  // The left number is held here, so the right operand can use ep itself; a number
  // there (a function's result) is combined at once.
  if (right_ == nullptr || right_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(rule_.rightError, line_, column_);
    return QBEvalStatus::kError;
  }
  if (ep.kind == QB_VALUE_NUMBER || ep.kind == QB_VALUE_BOTH) return evalNumbers(ep, x, ep.number);
  return rightValue(ep, ep, x, false);
}

QBEvalStatus QBArithmetic::evalRight(QBExecPoint& ep, QBExecPoint& value, double x, bool leftArray) {
  if (right_ == nullptr || right_->eval(value) == QBEvalStatus::kError) {
    QBexecerrors.addExec(rule_.rightError, line_, column_);
    return QBEvalStatus::kError;
  }
  return rightValue(ep, value, x, leftArray);
}

QBEvalStatus QBArithmetic::rightValue(QBExecPoint& ep, QBExecPoint& value, double x, bool leftArray) {
  if (value.kind == QB_VALUE_ARRAY && rule_.arrayError != 0) {
    if (rule_.arrayRightError != 0) {
      QBexecerrors.addExec(rule_.arrayRightError, line_, column_);
      return QBEvalStatus::kError;
    }
    return evalArray(ep, value, x, leftArray);
  }
  double y;
  if (!operand_number(value, y, line_, column_, rule_.rightError)) return QBEvalStatus::kError;
  if (leftArray) return evalArray(ep, value, x, true);
  return evalNumbers(ep, x, y);
}

namespace {

// The integer form of an operand of "div" and "mod": integral and inside the signed
// 32-bit range (its lowest value left out, so that no quotient overflows), where the
// integer operations give exactly what the floating-point ones give.
bool small_integer(double value, int32_t& integer) {
  if (!(value >= -2147483647.0 && value <= 2147483647.0)) return false;  // NaN too
  integer = static_cast<int32_t>(value);
  return static_cast<double>(integer) == value;
}

}  // namespace

inline QBEvalStatus QBArithmetic::evalNumbers(QBExecPoint& ep, double x, double y) {
  double result;
  if (!combine(x, y, result)) return QBEvalStatus::kError;
  set_number_result(ep, result);
  return QBEvalStatus::kOk;
}

inline bool QBArithmetic::combine(double x, double y, double& result) {
  // One correctly rounded step: it overflowed or became invalid exactly when the
  // result is not finite.
  switch (operator_id_) {
    case QB_OPERATOR_ADD:
      result = x + y;
      break;
    case QB_OPERATOR_SUBTRACT:
      result = x - y;
      break;
    case QB_OPERATOR_MULTIPLY:
      result = x * y;
      break;
    default:
      return combineOther(x, y, result);
  }
  if (std::isfinite(result)) return true;
  QBexecerrors.addExec(rule_.rangeError, line_, column_);
  return false;
}

bool QBArithmetic::combineOther(double x, double y, double& result) {
  if (rule_.zeroError != 0 && y == 0) {
    QBexecerrors.addExec(rule_.zeroError, line_, column_);
    return false;
  }
  bool finite;
  int32_t a, b;
  switch (operator_id_) {
    case QB_OPERATOR_MOD:
      if (small_integer(x, a) && small_integer(y, b)) {
        // fmod's zero keeps the sign of the dividend.
        const int32_t r = a % b;
        result = r != 0 ? static_cast<double>(r) : std::copysign(0.0, x);
        finite = true;
        break;
      }
      finite = util_combine_numbers(rule_.operatorId, x, y, result);
      break;
    case QB_OPERATOR_DIV:
      if (small_integer(x, a) && small_integer(y, b)) {
        // The truncated quotient's zero has the sign of the quotient.
        const int32_t q = a / b;
        result = q != 0 ? static_cast<double>(q)
                        : (std::signbit(x) != std::signbit(y) ? -0.0 : 0.0);
        finite = true;
        break;
      }
      finite = util_combine_numbers(rule_.operatorId, x, y, result);
      break;
    default:
      finite = util_combine_numbers(rule_.operatorId, x, y, result);
      break;
  }
  if (!finite) {
    QBexecerrors.addExec(rule_.rangeError, line_, column_);
    return false;
  }
  return true;
}

QBEvalStatus QBArithmetic::evalArray(QBExecPoint& ep, QBExecPoint& value, double x, bool leftArray) {
  if (leftArray) {
    // ep owns its copy of the left array; value is the right number or array.
    if (!ep.array->applyOperator(value, rule_.operatorId)) {
      QBexecerrors.addExec(rule_.arrayError, line_, column_);
      return QBEvalStatus::kError;
    }
    return QBEvalStatus::kOk;
  }
  // A number on the left and an array on the right: only "*" and "+" come here, and
  // both commute, so the copy of the right array is worked with the left number.
  if (!own_array(value)) {
    QBexecerrors.addExec(rule_.arrayError, line_, column_);
    return QBEvalStatus::kError;
  }
  QBVariable* result = value.array;
  value.ownsArray = false;  // handed over to ep below
  QBExecPoint number;
  number.number = x;
  number.kind = QB_VALUE_NUMBER;
  ep.setArray(result, true);
  if (!result->applyOperator(number, rule_.operatorId)) {
    QBexecerrors.addExec(rule_.arrayError, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBPow::QBPow() : QBArithmetic(kPow) {}
QBTimes::QBTimes() : QBArithmetic(kTimes) {}
QBOver::QBOver() : QBArithmetic(kOver) {}
QBDiv::QBDiv() : QBArithmetic(kDiv) {}
QBMod::QBMod() : QBArithmetic(kMod) {}
QBPlus::QBPlus() : QBArithmetic(kPlus) {}
QBMinus::QBMinus() : QBArithmetic(kMinus) {}
