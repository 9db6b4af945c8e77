#include "core/values/scratchpoint.h"

void QBScratchLease::useOwn(const QBExecPoint& from) {
  scratch_ = nullptr;
  point_ = new (static_cast<void*>(own_)) QBExecPoint;
  point_->copyFrom(from);
}
