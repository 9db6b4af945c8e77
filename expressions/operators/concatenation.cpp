#include "expressions/operators/concatenation.h"

#include "core/base/globals.h"
#include "core/values/globals.h"
#include "expressions/operators/operands.h"

int QBConcatenation::eval(QBExecPoint& ep) {
  // The left text becomes the exec point's own before the right operand runs: a
  // handler that operand calls could change the variable the text lies in.
  if (left_ == nullptr || !left_->eval(ep) || !operand_own_text(ep)) {
    QBexecerrors.addExec(left_error_, line_, column_);
    return 0;
  }
  QBScratchLease right(scratch_, ep);
  QBExecPoint& rightValue = right.point();
  QBString piece = QBemptystring;
  if (right_ != nullptr) {
    if (!right_->eval(rightValue) || !operand_text(rightValue)) {
      QBexecerrors.addExec(right_error_, line_, column_);
      return 0;
    }
    piece = rightValue.getString();
  }
  if (!ep.appendWithSeparator(piece, separator_, false)) {
    QBexecerrors.addExec(right_error_, line_, column_);
    return 0;
  }
  return 1;
}
