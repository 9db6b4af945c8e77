/*
 * Makes the exec points that leases work in, on the heap or in place.
 */
#include "core/values/scratchpoint.h"

bool QBScratchPoint::make() {
  made_ = new Made;
  return made_ != nullptr;
}

void QBScratchLease::useOwn(const QBExecPoint& from) {
  scratch_ = nullptr;
  point_ = new (static_cast<void*>(own_)) QBExecPoint;
  point_->copyFrom(from);
}
