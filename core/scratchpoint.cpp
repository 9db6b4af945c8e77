#include "core/scratchpoint.h"

namespace {

// A buffer up to this size stays with the node for the next evaluation; a larger one
// (a long text went through the operand) is freed, so that a node does not keep it.
constexpr uint32_t kKeptBuffer = 16384;

}  // namespace

QBScratchLease::QBScratchLease(QBScratchPoint& scratch, const QBExecPoint& from) {
  if (!scratch.busy_) {
    scratch.busy_ = true;
    scratch_ = &scratch;
    point_ = &scratch.point_;
    point_->reuseFrom(from);
  } else {
    scratch_ = nullptr;
    point_ = new (static_cast<void*>(own_)) QBExecPoint;
    point_->copyFrom(from);
  }
}

QBScratchLease::~QBScratchLease() {
  if (scratch_ == nullptr) {
    point_->~QBExecPoint();
    return;
  }
  point_->release(kKeptBuffer);
  scratch_->busy_ = false;
}
