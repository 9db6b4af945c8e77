// QBScratchPoint: the second exec point of an operator node, which it keeps between
// evaluations. An operator evaluates its right operand beside the left value, in an
// exec point with the same settings; keeping that exec point in the node means its
// buffer is made once instead of at every evaluation. QBScratchLease is one use of it.
#pragma once

#include <cstdint>

#include "core/execpoint.h"

class QBScratchPoint : public QBAllocated {
 public:
  QBScratchPoint() = default;
  QBScratchPoint(const QBScratchPoint&) = delete;
  QBScratchPoint& operator=(const QBScratchPoint&) = delete;

 private:
  friend class QBScratchLease;

  QBExecPoint point_;
  bool busy_ = false;  // a lease holds point_
};

// One use of a node's scratch point, for the time of one evaluation: the exec point
// starts as copyFrom would make it (the settings and value of `from`, its text
// borrowed) but keeps its buffer, and is emptied again on every way out (an owned
// array goes, a large buffer too). When the node runs again inside that evaluation,
// through a handler call in its operand, the inner lease finds the scratch point
// busy and works in an exec point of its own.
class QBScratchLease {
 public:
  QBScratchLease(QBScratchPoint& scratch, const QBExecPoint& from);
  ~QBScratchLease();
  QBScratchLease(const QBScratchLease&) = delete;
  QBScratchLease& operator=(const QBScratchLease&) = delete;

  QBExecPoint& point() { return *point_; }

 private:
  QBScratchPoint* scratch_;  // borrowed from the node; null when own_ is used
  QBExecPoint* point_;       // the scratch's exec point, or the one built in own_
  alignas(QBExecPoint) unsigned char own_[sizeof(QBExecPoint)];
};
