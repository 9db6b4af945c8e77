/*
 * Parses and runs the statement that sends an object along a path of points. The parse step keeps
 * the object, the optional start, the destination and the optional time as expressions and settles
 * the flags, and exec evaluates those expressions afresh on each run. It turns them into an array
 * of points and a duration, hands both to QBmoves, and then either returns at once or waits in
 * QBpending for the end. The operands are all read before the move is added, so a failing one
 * leaves the object where it was.
 */
#include "commands/events/move.h"

#include "commands/events/userinput.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/globals.h"
#include "objects/base/moves.h"
#include "objects/base/object.h"
#include "objects/base/objecthandle.h"

namespace {

constexpr uint16_t kRelative = 10;  // "relative", "rel" among the "to" words
constexpr uint16_t kWithout = 12;   // "without" of the clause table
constexpr uint16_t kMessages = 1;   // "messages" of the wait table

// Points that come from engine_new have to go back through engine_delete, which the default
// deleter would not call.
struct PathFree {
  void operator()(QBPoint* points) const { engine_delete(points); }
};
using Path = std::unique_ptr<QBPoint, PathFree>;

// Null when the memory cannot be had. The points hold no values yet, so a caller fills them all
// before handing the path on.
Path new_path(uint16_t count) {
  return Path(static_cast<QBPoint*>(engine_new(static_cast<size_t>(count) * sizeof(QBPoint))));
}

}  // namespace

QBParseResult QBMove::parse(QBScriptPoint& sp) {
  initPoint(sp);
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_MOVE_OBJECT, sp);
    return QBParseResult::kFailed;
  }
  // Without "from" the second half is not run and start_ stays null, which tells exec that the
  // destination alone gives the path.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_FROM) == QBScanResult::kOk &&
      sp.parseExpression(false, true, start_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_MOVE_START, sp);
    return QBParseResult::kFailed;
  }
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk ||
      row->type != QB_KT_TO) {
    QBparseerrors.addParse(QB_PE_MOVE_NO_TO, sp);
    return QBParseResult::kFailed;
  }
  // "to" and "relative" are rows of the same type, so only the code tells them apart.
  relative_ = row->code == kRelative;
  if (sp.parseExpression(false, true, destination_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_MOVE_DESTINATION, sp);
    return QBParseResult::kFailed;
  }
  if (parseInTime(sp, time_, unit_) == QBParseResult::kFailed) return QBParseResult::kFailed;
  if (sp.skip(QB_TABLE_CLAUSE, QB_KT_PREPOSITION, kWithout) != QBScanResult::kOk) return QBParseResult::kOk;
  const QBKeyword* word = nullptr;
  if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_WAIT, word) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_MOVE_WITHOUT, sp);
    return QBParseResult::kFailed;
  }
  // A row of the wait table other than "messages" counts as "waiting".
  if (word->code == kMessages) {
    messages_ = false;
  } else {
    waiting_ = false;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBMove::exec(QBExecPoint& ep) {
  QBObject* object = nullptr;
  {
    uint32_t part = 0;
    QBTextTermsGuard guard(*object_);
    if (!object_->resolveObject(ep, object, part, true)) object = nullptr;
  }
  if (object == nullptr) {
    QBexecerrors.addExec(QB_EE_MOVE_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  QBExecPoint destination;
  if (!input_eval_text(*destination_, ep, destination)) {
    QBexecerrors.addExec(QB_EE_MOVE_DESTINATION, line_, column_);
    return QBExecStatus::kError;
  }
  // Once the branches below are through, count is at least 2: an empty list returns early and a
  // single point is widened to two.
  Path path;
  uint16_t count = 0;
  if (start_ != nullptr) {
    path = new_path(2);
    if (path == nullptr) {
      QBexecerrors.addExec(QB_EE_MOVE_OBJECT, line_, column_);
      return QBExecStatus::kError;
    }
    count = 2;
    if (!util_parse_point(destination.getString(), path.get()[1].x, path.get()[1].y)) {
      QBexecerrors.add(QB_EE_MOVE_NOT_A_PATH, line_, column_, destination.getString());
      return QBExecStatus::kError;
    }
    QBExecPoint start;
    if (!input_eval_point(*start_, ep, start, path.get()[0].x, path.get()[0].y, QB_EE_MOVE_START, QB_EE_MOVE_START_NOT_A_POINT, line_, column_)) {
      return QBExecStatus::kError;
    }
  } else {
    QBPoint* points = nullptr;
    const bool parsed = util_parse_points(points, count, destination.getString());
    // Taken over before the outcome is looked at, so that the array is freed on the error return
    // too.
    path.reset(points);
    if (!parsed) {
      QBexecerrors.add(QB_EE_MOVE_NOT_A_PATH, line_, column_, destination.getString());
      return QBExecStatus::kError;
    }
    if (count == 0) return QBExecStatus::kNormal;
    if (count == 1) {
      // From the object's centre to the point (or by the point, relative).
      const QBRectangle& rect = object->getRect();
      // The halves are cut to whole numbers: x 10 and width 25 give 10 + 12 = 22.
      const QBPoint centre{static_cast<int16_t>(rect.x + rect.width / 2),
                           static_cast<int16_t>(rect.y + rect.height / 2)};
      Path two = new_path(2);
      if (two == nullptr) {
        QBexecerrors.addExec(QB_EE_MOVE_OBJECT, line_, column_);
        return QBExecStatus::kError;
      }
      two.get()[0] = centre;
      two.get()[1] = path.get()[0];
      if (relative_) {
        // With the centre at 22,40 the text "10,-5" gives the end point 32,35.
        two.get()[1].x = static_cast<int16_t>(centre.x + path.get()[0].x);
        two.get()[1].y = static_cast<int16_t>(centre.y + path.get()[0].y);
      }
      path = std::move(two);
      count = 2;
    }
  }
  double duration = 0;
  if (time_ != nullptr) {
    if (time_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_MOVE_TIME, line_, column_);
      return QBExecStatus::kError;
    }
    if (!ep.getReal(duration, line_, column_, QB_EE_MOVE_TIME_NOT_A_NUMBER)) return QBExecStatus::kError;
    // The duration goes on in seconds: 500 milliseconds and 30 ticks both become 0.5, and another
    // unit is left as it stands.
    if (unit_ == QB_UNIT_MILLISECONDS) duration *= 0.001;
    if (unit_ == QB_UNIT_TICKS) duration /= 60.0;
  }
  // A waited move ends with the statement, which needs no "moveStopped".
  if (!QBmoves.addMove(object, path.release(), count, duration, waiting_)) {
    QBexecerrors.addExec(QB_EE_MOVE_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  if (!waiting_) return QBExecStatus::kNormal;
  // Handlers run during the wait may delete the object.
  QBObjectHandle moving(object);
  if (QBpending.wait(duration, messages_, false)) {
    QBexecerrors.addExec(QB_EE_MOVE_INTERRUPTED, line_, column_);
    return QBExecStatus::kError;
  }
  // After the wait only the handle may be asked for the object, since it gives null once the
  // object is gone.
  if (moving.get() != nullptr) QBmoves.stopMove(moving.get(), true);
  return QBExecStatus::kNormal;
}
