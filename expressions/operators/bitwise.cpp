/*
 * One eval serves all four operators: it reduces the operands to 32-bit values, left before right,
 * and the subclass's combine joins them. A left error code of 0 selects the prefix form, which
 * never looks at the left operand.
 */
#include "expressions/operators/bitwise.h"

#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "expressions/base/operands.h"

QBEvalStatus QBBitOperator::eval(QBExecPoint& ep) {
  // The prefix form evaluates its operand in place.
  if (left_error_ == 0) return evalRight(ep, ep, 0);
  if (left_ == nullptr || left_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(left_error_, line_, column_);
    return QBEvalStatus::kError;
  }
  uint32_t x;
  // No error is added here, since operand_bits receives the code and position for it.
  if (!operand_bits(ep, x, line_, column_, left_error_)) return QBEvalStatus::kError;
  QBScratchLease right(scratch_, ep);
  return evalRight(ep, right.point(), x);
}

QBEvalStatus QBBitOperator::evalRight(QBExecPoint& ep, QBExecPoint& value, uint32_t x) {
  uint32_t y;
  if (right_ == nullptr || right_->eval(value) == QBEvalStatus::kError) {
    QBexecerrors.addExec(right_error_, line_, column_);
    return QBEvalStatus::kError;
  }
  if (!operand_bits(value, y, line_, column_, right_error_)) return QBEvalStatus::kError;
  // The bits stay unsigned up to the result, so a set top bit gives 2147483648 or more, not a
  // negative number.
  set_number_result(ep, combine(x, y));
  return QBEvalStatus::kOk;
}

// QB_EE_NONE as the left error is what makes eval take the prefix way.
QBBitNot::QBBitNot() : QBBitOperator(QB_EE_NONE, QB_EE_BITNOT_OPERAND, QB_RANK_UNARY) {}
// The left bits arrive as 0 and are ignored: 5 gives 4294967290.
uint32_t QBBitNot::combine(uint32_t, uint32_t y) const { return ~y; }

QBBitAnd::QBBitAnd() : QBBitOperator(QB_EE_BITAND_LEFT, QB_EE_BITAND_RIGHT, QB_RANK_BITAND) {}
uint32_t QBBitAnd::combine(uint32_t x, uint32_t y) const { return x & y; }

QBBitXor::QBBitXor() : QBBitOperator(QB_EE_BITXOR_LEFT, QB_EE_BITXOR_RIGHT, QB_RANK_BITXOR) {}
uint32_t QBBitXor::combine(uint32_t x, uint32_t y) const { return x ^ y; }

QBBitOr::QBBitOr() : QBBitOperator(QB_EE_BITOR_LEFT, QB_EE_BITOR_RIGHT, QB_RANK_BITOR) {}
uint32_t QBBitOr::combine(uint32_t x, uint32_t y) const { return x | y; }
