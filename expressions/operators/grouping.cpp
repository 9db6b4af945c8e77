#include "expressions/operators/grouping.h"

#include "core/base/error.h"
#include "core/base/globals.h"

namespace {

constexpr uint16_t kGroupingError = 238;

}  // namespace

int QBGrouping::eval(QBExecPoint& ep) {
  if (right_ == nullptr || !right_->eval(ep)) {
    QBexecerrors.addExec(kGroupingError, line_, column_);
    return 0;
  }
  return 1;
}
