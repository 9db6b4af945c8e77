/*
 * Moves objects along their paths, with one record per moving object in a ring. addMove works out
 * a speed, puts the object on the first point, begins the first segment and gives step_all to
 * QBpending as the stepper; from then on stepMoves walks the ring and step places each object for
 * the current time, going on to the next segment when one is done. A record whose path is finished
 * leaves the ring for the finished_ list, and its message goes out after the walk. stopMove
 * therefore has to look in both lists, and a record frees its path when it is deleted.
 */
#include "objects/base/moves.h"

#include <cmath>

#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"

namespace {

constexpr QBString kMoveStopped{"moveStopped", 11};

// Reads the point after the segment's own, so segment has to be below the number of segments.
double segment_length(const QBPoint* path, uint16_t segment) {
  const double dx = path[segment + 1].x - path[segment].x;
  const double dy = path[segment + 1].y - path[segment].y;
  return std::sqrt(dx * dx + dy * dy);
}

// Seconds a segment takes at the move's speed; a move without speed is at once at
// each point.
double segment_time(const QBMoveRecord& move, uint16_t segment) {
  return move.speed > 0 ? segment_length(move.path, segment) / move.speed : 0;
}

// Limits the value before the cast, because converting a double that does not fit in int16_t is
// undefined. Within the range the fraction is dropped toward zero.
int16_t clamp16(double value) {
  if (value < INT16_MIN) return INT16_MIN;
  if (value > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(value);
}

// Puts the object's rectangle at x, y; true when it moved.
bool place(QBObject& object, int16_t x, int16_t y) {
  QBRectangle rect = object.getRect();
  if (rect.x == x && rect.y == y) return false;
  rect.x = x;
  rect.y = y;
  object.setRect(rect);
  return true;
}

// Centres the object on the point.
bool centre_on(QBObject& object, const QBPoint& point) {
  const QBRectangle& rect = object.getRect();
  // The same sum as for the targets in beginSegment, so an object centred on a segment's end point
  // is exactly at that segment's target.
  return place(object, clamp16(point.x - rect.width / 2), clamp16(point.y - rect.height / 2));
}

// With no moves left, next stays as it was and the stepper asks for no further pass.
void step_all(double& now, double& next) {
  if (!QBmoves.empty()) QBmoves.stepMoves(now, next);
}

}  // namespace

QBMoveRecord::~QBMoveRecord() { engine_delete(path); }

// used is the part of the segment's time that has already gone by at now. The object still covers
// the whole segment, but in what is left: 2 seconds with 0.5 used gives a duration of 1.5, so the
// segment ends when it was due. The result may be zero or negative, which step takes as a finished
// segment.
void QBMoves::beginSegment(QBMoveRecord& move, double now, double used) {
  const QBPoint& from = move.path[move.segment];
  const QBPoint& to = move.path[move.segment + 1];
  move.dx = to.x - from.x;
  move.dy = to.y - from.y;
  const QBRectangle& rect = move.object->getRect();
  move.target_x = clamp16(to.x - rect.width / 2);
  move.target_y = clamp16(to.y - rect.height / 2);
  move.start = now;
  move.duration = segment_time(move, move.segment) - used;
}

bool QBMoves::addMove(QBObject* object, QBPoint* path, uint16_t count, double& duration, bool quiet) {
  // Comes before the checks, so a call that is then refused has still ended the object's earlier
  // move.
  stopMove(object, false);
  if (count < 2) {
    engine_delete(path);
    return false;
  }
  QBMoveRecord* move = new QBMoveRecord;
  if (move == nullptr) {
    engine_delete(path);
    return false;
  }
  move->object = object;
  move->path = path;
  move->segments = count - 1;
  move->quiet = quiet;
  double length = 0;
  for (uint16_t i = 0; i < move->segments; ++i) length += segment_length(path, i);
  // A path of 300 pixels with a duration of 2 gets speed 150. A negative duration gives speed 0,
  // which makes every segment take no time. With duration 0 and a QBmovespeed of 150, the caller
  // gets 2 back in duration.
  if (duration != 0) {
    move->speed = duration > 0 ? length / duration : 0;
  } else {
    // moveSpeed 0 cannot move anything: the object goes to the end at once.
    move->speed = QBmovespeed;
    duration = QBmovespeed != 0 ? length / QBmovespeed : 0;
  }
  centre_on(*object, path[0]);
  beginSegment(*move, QBpending.now(), 0);
  // The list calls change the head through a QBListNode reference, which ring_ cannot bind to, so
  // the head goes through a local variable and is stored back.
  QBListNode* head = ring_;
  move->appendTo(head);
  ring_ = static_cast<QBMoveRecord*>(head);
  QBpending.setStepper(step_all);
  return true;
}

void QBMoves::stopMove(QBObject* object, bool jump) {
  // A move that ended in this step keeps its record until its message: it only
  // forgets the object.
  for (QBMoveRecord* m = finished_; m != nullptr; m = m->finished_next) {
    if (m->object == object) m->object = nullptr;
  }
  // One match is enough: addMove stops an object's old move first, so the ring holds at most one
  // record for each object.
  QBMoveRecord* move = ring_;
  if (move == nullptr) return;
  while (move->object != object) {
    move = qb_next(move);
    if (move == ring_) return;
  }
  QBListNode* head = ring_;
  move->removeFrom(head);
  ring_ = static_cast<QBMoveRecord*>(head);
  // segments is also the index of the last point. The path is still needed here, so the record is
  // deleted afterwards.
  if (jump) centre_on(*object, move->path[move->segments]);
  delete move;
}

bool QBMoves::listMoves(QBExecPoint& ep) const {
  ep.clear();
  QBMoveRecord* move = ring_;
  if (move == nullptr) return true;
  do {
    if (move != ring_ && !ep.appendWithSeparator("\n"_qb, QB_SEPARATOR_NONE, false)) return false;
    if (!move->object->appendLongId(ep)) return false;
    move = qb_next(move);
  } while (move != ring_);
  return true;
}

// Each round either places the object inside the current segment and returns false, or finishes
// the segment and goes on to a later one with the same now.
bool QBMoves::step(QBMoveRecord& move, double now, bool& moved) {
  for (;;) {
    QBObject& object = *move.object;
    const QBRectangle& rect = object.getRect();
    // An object that already stands at the target ends the segment early, as with a segment of no
    // length.
    const bool at_target = rect.x == move.target_x && rect.y == move.target_y;
    if (move.duration > 0 && move.start + move.duration > now && !at_target) {
      // With start 10, duration 2 and now 10.5, part is 0.25, and a dx of 100 puts the centre 25
      // pixels on. trunc rounds toward zero, so moves to the left and to the right advance alike.
      const double part = (now - move.start) / move.duration;
      const QBPoint& from = move.path[move.segment];
      const double x = from.x + std::trunc(part * move.dx) - rect.width / 2;
      const double y = from.y + std::trunc(part * move.dy) - rect.height / 2;
      if (place(object, clamp16(x), clamp16(y))) moved = true;
      return false;
    }
    if (place(object, move.target_x, move.target_y)) moved = true;
    if (move.segment + 1 >= move.segments) return true;
    // On to the segment that `now` falls in: a late step passes short segments at once.
    double overrun = now - (move.start + move.duration);
    ++move.segment;
    double time = segment_time(move, move.segment);
    // With an overrun of 0.4 and segments of 0.25 and 1 second ahead, the first is skipped and
    // 0.15 is used of the second, leaving it 0.85. The last segment is not skipped: if it is
    // overrun too, the next round puts the object on its end.
    while (overrun > time && move.segment + 1 < move.segments) {
      overrun -= time;
      ++move.segment;
      time = segment_time(move, move.segment);
    }
    // The overrun is negative when the segment ended early at its target; the next one then gets
    // its full time.
    beginSegment(move, now, overrun > 0 ? overrun : 0);
  }
}

void QBMoves::stepMoves(double& now, double& next) {
  // Done before the lock is looked at, so that passes keep coming while the moves are locked and
  // the end of the lock is noticed.
  const double step_due = now + QBsyncrate / 1000.0;
  if (step_due < next) next = step_due;
  if (ring_ == nullptr) return;
  if (QBlockmoves) {
    // The moves' clocks stand still for as long as the lock holds.
    if (QBmovelocktime != 0) {
      QBMoveRecord* move = ring_;
      do {
        // Locked passes at 5.0, 5.1 and 5.3 shift each start by 0.1 and then 0.2; the first one
        // only notes the time. After the lock each object goes on from where it stood.
        move->start += now - QBmovelocktime;
        move = qb_next(move);
      } while (move != ring_);
    }
    QBmovelocktime = now;
    return;
  }
  QBmovelocktime = 0;
  bool moved = false;
  QBMoveRecord* move = ring_;
  QBMoveRecord* finished_tail = nullptr;
  while (move != nullptr) {
    // Both are read before the record can leave the ring, since removing it changes its links and
    // may change ring_.
    QBMoveRecord* after = qb_next(move);
    const bool last = after == ring_;
    if (step(*move, now, moved)) {
      QBListNode* head = ring_;
      move->removeFrom(head);
      ring_ = static_cast<QBMoveRecord*>(head);
      move->finished_next = nullptr;
      if (finished_tail == nullptr) {
        finished_ = move;
      } else {
        finished_tail->finished_next = move;
      }
      finished_tail = move;
    }
    move = last || ring_ == nullptr ? nullptr : after;
  }
  if (moved && QBscreen != nullptr) QBscreen->sync();
  // The messages go out once every move has stepped, so that a handler that starts or
  // stops moves changes nothing under the walk.
  while (finished_ != nullptr) {
    // Taken off the list before the message is sent, so that a handler which ends up in stopMove
    // or clear does not meet this record, which is deleted below.
    QBMoveRecord* done = finished_;
    finished_ = done->finished_next;
    // object is null when stopMove was called for it while the record waited, perhaps by the
    // handler of a move that finished before it.
    if (done->object != nullptr && !done->quiet) {
      QBObject* object = done->object;
      done->object = nullptr;
      object->sendMessage(kMoveStopped, nullptr, true, false);
    }
    delete done;
  }
}

void QBMoves::clear() {
  while (ring_ != nullptr) {
    QBMoveRecord* move = ring_;
    QBListNode* head = ring_;
    move->removeFrom(head);
    ring_ = static_cast<QBMoveRecord*>(head);
    delete move;
  }
  while (finished_ != nullptr) {
    QBMoveRecord* done = finished_;
    finished_ = done->finished_next;
    delete done;
  }
}
