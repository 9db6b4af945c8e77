// QBScratchPoint: the second exec point of an operator node, which it keeps between
// evaluations. An operator evaluates its right operand beside the left value, in an
// exec point with the same settings; keeping that exec point in the node means its
// buffer is made once instead of at every evaluation. The exec point is made at the
// node's first evaluation, so that the many nodes of a long script that never run,
// or run once, hold a pointer rather than a whole exec point. QBScratchLease is one
// use of it.
#pragma once

#include <cstdint>

#include "core/values/execpoint.h"

class QBScratchPoint : public QBAllocated {
 public:
  QBScratchPoint() = default;
  QBScratchPoint(const QBScratchPoint&) = delete;
  QBScratchPoint& operator=(const QBScratchPoint&) = delete;
  ~QBScratchPoint() { delete made_; }

 private:
  friend class QBScratchLease;

  // The exec point and whether a lease holds it, made together so that a node holds
  // one pointer.
  struct Made : QBAllocated {
    QBExecPoint point;
    bool busy = false;
  };

  // Makes the exec point; false when memory ran out.
  bool make();

  Made* made_ = nullptr;  // owned: made by the first lease
};

// One use of a node's scratch point, for the time of one evaluation: the exec point
// starts as copyFrom would make it (the settings and value of `from`, its text
// borrowed) but keeps its buffer, and is emptied again on every way out (an owned
// array goes, a large buffer too). When the node runs again inside that evaluation,
// through a handler call in its operand, the inner lease finds the scratch point
// busy and works in an exec point of its own.
class QBScratchLease {
 public:
  // Inline: every operator evaluation takes one.
  QBScratchLease(QBScratchPoint& scratch, const QBExecPoint& from) {
    // Without memory for the node's exec point the lease works in its own.
    if ((scratch.made_ == nullptr && !scratch.make()) || scratch.made_->busy) {
      useOwn(from);
      return;
    }
    scratch.made_->busy = true;
    scratch_ = &scratch;
    point_ = &scratch.made_->point;
    point_->reuseFrom(from);
  }
  ~QBScratchLease() {
    if (scratch_ == nullptr) {
      point_->~QBExecPoint();
      return;
    }
    point_->release(kKeptBuffer);
    scratch_->made_->busy = false;
  }
  QBScratchLease(const QBScratchLease&) = delete;
  QBScratchLease& operator=(const QBScratchLease&) = delete;

  QBExecPoint& point() { return *point_; }

 private:
  // A buffer up to this size stays with the node for the next evaluation; a larger
  // one (a long text went through the operand) is freed, so that the node does not
  // keep it.
  static constexpr uint32_t kKeptBuffer = 16384;

  // The scratch point is busy: the lease works in an exec point built in own_.
  void useOwn(const QBExecPoint& from);

  QBScratchPoint* scratch_;  // borrowed from the node; null when own_ is used
  QBExecPoint* point_;       // the scratch's exec point, or the one built in own_
  alignas(QBExecPoint) unsigned char own_[sizeof(QBExecPoint)];
};
