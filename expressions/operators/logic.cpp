/*
 * Computes "not", "and" and "or": each eval leaves "true" or "false" in the caller's exec point,
 * or records an error at the operator's position and returns kError. The left operand is evaluated
 * in the caller's point and the right one in the node's scratch point, so the two values do not
 * overwrite each other.
 */
#include "expressions/operators/logic.h"

#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "expressions/base/operands.h"

namespace {


// The right operand's truth, evaluated into the node's scratch point with ep's
// settings.
bool eval_right(QBExpression* right, QBScratchPoint& scratch, QBExecPoint& ep, bool& truth) {
  QBScratchLease value(scratch, ep);
  if (right == nullptr || right->eval(value.point()) == QBEvalStatus::kError) return false;
  truth = operand_is_true(value.point());
  return true;
}

}  // namespace

QBEvalStatus QBNot::eval(QBExecPoint& ep) {
  if (right_ == nullptr || right_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_NOT_OPERAND, line_, column_);
    return QBEvalStatus::kError;
  }
  set_boolean_result(ep, !operand_is_true(ep));
  return QBEvalStatus::kOk;
}

QBEvalStatus QBAnd::eval(QBExecPoint& ep) {
  if (left_ == nullptr || left_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_AND_LEFT, line_, column_);
    return QBEvalStatus::kError;
  }
  // Stays false when the left operand is not true; otherwise eval_right replaces it with the right
  // operand's truth.
  bool truth = false;
  if (operand_is_true(ep) && !eval_right(right_, scratch_, ep, truth)) {
    QBexecerrors.addExec(QB_EE_AND_RIGHT, line_, column_);
    return QBEvalStatus::kError;
  }
  set_boolean_result(ep, truth);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBOr::eval(QBExecPoint& ep) {
  if (left_ == nullptr || left_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_OR_LEFT, line_, column_);
    return QBEvalStatus::kError;
  }
  // Preset for a left operand that is true; a left one that is not leaves the result to
  // eval_right.
  bool truth = true;
  if (!operand_is_true(ep) && !eval_right(right_, scratch_, ep, truth)) {
    QBexecerrors.addExec(QB_EE_OR_RIGHT, line_, column_);
    return QBEvalStatus::kError;
  }
  set_boolean_result(ep, truth);
  return QBEvalStatus::kOk;
}
