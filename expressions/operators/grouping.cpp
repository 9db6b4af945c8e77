#include "expressions/operators/grouping.h"

#include "core/base/error.h"
#include "core/base/globals.h"


int QBGrouping::eval(QBExecPoint& ep) {
  if (right_ == nullptr || !right_->eval(ep)) {
    QBexecerrors.addExec(QB_EE_GROUPING, line_, column_);
    return 0;
  }
  return 1;
}
