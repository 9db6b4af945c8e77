/*
 * Sounds the display's beep a bounded number of times, once when no count is given. The parse step
 * tries what follows as a count and steps back if it is no expression; exec rounds and limits the
 * value before it starts to beep.
 */
#include "commands/events/beep.h"

#include <cmath>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"

namespace {

constexpr double kBeepPause = 0.5;

}  // namespace

QBParseResult QBBeep::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  const QBScanResult read = sp.next(cls);
  if (read != QBScanResult::kOk) return read == QBScanResult::kError ? QBParseResult::kFailed : QBParseResult::kOk;
  // "if c then beep else ...": the else is the if's.
  const bool alone = tokenIsElse(sp);
  sp.backup();
  if (alone) return QBParseResult::kOk;
  QBScriptPoint saved(sp);
  QBErrorSuppressor quiet;
  if (sp.parseExpression(false, true, count_) == QBScanResult::kError) {
    // exec evaluates any count that is not null, so a partly built one must not stay.
    count_.reset();
    sp.restore(saved);
  }
  return QBParseResult::kOk;
}

QBExecStatus QBBeep::exec(QBExecPoint& ep) {
  uint32_t count = 1;
  if (count_ != nullptr) {
    if (count_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_BEEP_COUNT, line_, column_);
      return QBExecStatus::kError;
    }
    double value;
    if (!ep.getReal(value, line_, column_, QB_EE_BEEP_COUNT)) return QBExecStatus::kError;
    // Rounds half away from zero: 2.5 gives 3 and 0.4 gives 0, which sounds nothing.
    const double rounded = std::trunc(value < 0 ? value - 0.5 : value + 0.5);
    if (!(rounded >= 1)) {
      count = 0;
    } else {
      // The limit is applied before the cast, as a huge double would not fit the integer.
      count = rounded > kMaxBeeps ? kMaxBeeps : static_cast<uint32_t>(rounded);
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (QBscreen != nullptr) QBscreen->beep();
    // The pause comes only while two or more beeps remain.
    if (count - i - 1 >= 2 && QBpending.wait(kBeepPause, false, false)) break;
  }
  return QBExecStatus::kNormal;
}
