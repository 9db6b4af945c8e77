/*
 * Evaluates the inner expression directly in the caller's exec point, with no scratch point.
 */
#include "expressions/operators/grouping.h"

#include "core/base/error.h"
#include "core/base/globals.h"


QBEvalStatus QBGrouping::eval(QBExecPoint& ep) {
  // A missing operand gives the same error as a failed one.
  if (right_ == nullptr || right_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_GROUPING, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
