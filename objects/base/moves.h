// QBMoves: the objects being moved along paths of points (the move command). Each
// pass of the pending-message loop steps them toward the next point at their speed;
// the object's rectangle stays centred on the path, and "moveStopped" goes to the
// object when it reaches the last point. While lockMoves is set nothing moves and
// the moves' clocks stand still.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"
#include "core/graphics/geometry.h"

class QBExecPoint;
class QBObject;

// One move: the path and where the object is on it.
struct QBMoveRecord : QBListNode {
  QBObject* object = nullptr;  // borrowed: objects stop their moves when they go
  QBPoint* path = nullptr;     // owned engine array of segments + 1 points
  uint16_t segments = 0;
  uint16_t segment = 0;        // the current one, from 0
  int16_t target_x = 0;        // rectangle position at the end of the current segment
  int16_t target_y = 0;
  double dx = 0;               // the current segment's end point minus its start point
  double dy = 0;
  double start = 0;            // seconds: when the current segment began
  double duration = 0;         // seconds the current segment takes
  double speed = 0;            // pixels per second along the path
  bool quiet = false;          // no "moveStopped" at the end
  QBMoveRecord* finished_next = nullptr;  // borrowed: next in the list of ended moves

  ~QBMoveRecord() override;
};

class QBMoves {
 public:
  QBMoves() = default;
  QBMoves(const QBMoves&) = delete;
  QBMoves& operator=(const QBMoves&) = delete;
  ~QBMoves() { clear(); }

  // Starts moving the object along the path (engine-allocated; taken in every case)
  // of `count` points, replacing a move it already has, and puts its centre on the
  // first point. A duration of 0 moves at moveSpeed and gives back the time the path
  // takes. False, with nothing started, for fewer than two points or when memory ran
  // out.
  bool addMove(QBObject* object, QBPoint* path, uint16_t count, double& duration, bool quiet);
  // Ends the object's move without "moveStopped"; with `jump` the object is first
  // centred on the path's last point.
  void stopMove(QBObject* object, bool jump);
  // The movingControls text: the long id of every moving object, one per line.
  bool listMoves(QBExecPoint& ep) const;
  // Advances every move to `now`; next is lowered to when the moves want the next
  // step (syncRate milliseconds on). Moves that reached their end get "moveStopped".
  void stepMoves(double& now, double& next);
  bool empty() const { return ring_ == nullptr; }
  // Drops every move without messages.
  void clear();

 private:
  // Steps one move; true when it reached the end of its last segment.
  bool step(QBMoveRecord& move, double now, bool& moved);
  // Sets the current segment's delta, duration and target.
  void beginSegment(QBMoveRecord& move, double now, double used);

  QBMoveRecord* ring_ = nullptr;      // owned ring of the moves, oldest first
  QBMoveRecord* finished_ = nullptr;  // owned: moves ended in this step, awaiting "moveStopped"
};
