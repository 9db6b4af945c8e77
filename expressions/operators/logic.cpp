#include "expressions/operators/logic.h"

#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "expressions/operators/operands.h"

namespace {

constexpr uint16_t kNotError = 338;
constexpr uint16_t kAndLeftError = 14;
constexpr uint16_t kAndRightError = 15;
constexpr uint16_t kOrLeftError = 369;
constexpr uint16_t kOrRightError = 370;

// The right operand's truth, evaluated into the node's scratch point with ep's
// settings.
bool eval_right(QBExpression* right, QBScratchPoint& scratch, QBExecPoint& ep, bool& truth) {
  QBScratchLease value(scratch, ep);
  if (right == nullptr || !right->eval(value.point())) return false;
  truth = operand_is_true(value.point());
  return true;
}

}  // namespace

int QBNot::eval(QBExecPoint& ep) {
  if (right_ == nullptr || !right_->eval(ep)) {
    QBexecerrors.addExec(kNotError, line_, column_);
    return 0;
  }
  set_boolean_result(ep, !operand_is_true(ep));
  return 1;
}

int QBAnd::eval(QBExecPoint& ep) {
  if (left_ == nullptr || !left_->eval(ep)) {
    QBexecerrors.addExec(kAndLeftError, line_, column_);
    return 0;
  }
  bool truth = false;
  if (operand_is_true(ep) && !eval_right(right_, scratch_, ep, truth)) {
    QBexecerrors.addExec(kAndRightError, line_, column_);
    return 0;
  }
  set_boolean_result(ep, truth);
  return 1;
}

int QBOr::eval(QBExecPoint& ep) {
  if (left_ == nullptr || !left_->eval(ep)) {
    QBexecerrors.addExec(kOrLeftError, line_, column_);
    return 0;
  }
  bool truth = true;
  if (!operand_is_true(ep) && !eval_right(right_, scratch_, ep, truth)) {
    QBexecerrors.addExec(kOrRightError, line_, column_);
    return 0;
  }
  set_boolean_result(ep, truth);
  return 1;
}
