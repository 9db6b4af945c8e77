#include "commands/values/wait.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/base/qbstring.h"

namespace {

constexpr uint16_t kMessages = 1;  // "messages" of the wait table
constexpr uint16_t kWith = 7;      // "with" of the repeat table
constexpr double kMessageWait = 60;     // the longest wait for a message
constexpr double kConditionPoll = 0.25;  // a condition is checked at least this often
// A wait sleeps in steps no longer than this, so that the user can interrupt a long
// wait and a huge time given by a script stays a finite sleep of the system's.
constexpr double kLongestStep = 0.25;

bool text_is(const QBExecPoint& ep, const char* word, uint32_t n) {
  return (ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH) && ep.length == n &&
         util_compare_nocase(ep.text, word, n) == 0;
}

}  // namespace

QBParseResult QBWait::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_WAIT_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_REPEAT, row) == QBScanResult::kOk) {
    form_ = row->code;
  } else {
    sp.backup();
  }
  if (form_ == kForever) {
    if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk) {
      messages_ = true;
      sp.skip(QB_TABLE_WAIT, QB_KT_PLAIN, kMessages);
    }
    return QBParseResult::kOk;
  }
  const QBScanResult messages = sp.skip(QB_TABLE_WAIT, QB_KT_PLAIN, kMessages);
  if (messages == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_WAIT_TIME, sp);
    return QBParseResult::kFailed;
  }
  if (messages == QBScanResult::kOk) {
    messages_ = true;
    return QBParseResult::kOk;
  }
  if (sp.parseExpression(false, true, value_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_WAIT_TIME, sp);
    return QBParseResult::kFailed;
  }
  if (form_ == kFor) parseTimeUnit(sp, unit_);
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk) {
    messages_ = true;
    sp.skip(QB_TABLE_WAIT, QB_KT_PLAIN, kMessages);
  }
  return QBParseResult::kOk;
}

bool QBWait::waitFor(double seconds, bool returnOnMessage) const {
  const double end = QBpending.now() + seconds;
  for (bool first = true;; first = false) {
    const double now = QBpending.now();
    const double left = end - now;
    // A wait of no time still delivers what is already due.
    if (!(left > 0)) return !(first && messages_ && QBpending.wait(0, true, false));
    if (script_interrupted()) return false;
    const double step = std::min(left, kLongestStep);
    if (QBpending.wait(step, messages_, returnOnMessage)) return false;
    // A step that ended early delivered a message.
    if (returnOnMessage && QBpending.now() < now + step) return true;
  }
}

QBExecStatus QBWait::exec(QBExecPoint& ep) {
  if (form_ == kForever) {
    while (waitFor(kMessageWait, false)) {
    }
    if (QBquit) {
      // Quitting stops the handlers still running, this one too.
      QBabortall = true;
      return QBExecStatus::kNormal;
    }
    QBexecerrors.addExec(QB_EE_LOW_MEMORY, line_, column_);
    return QBExecStatus::kError;
  }
  if (value_ == nullptr) {
    // Without a user interface only queued messages can come; with none queued,
    // waiting for one would wait for nothing.
    if (QBnoui && QBpending.count() == 0) return QBExecStatus::kNormal;
    if (!waitFor(kMessageWait, true) || QBlowmemory) {
      QBexecerrors.addExec(QB_EE_LOW_MEMORY, line_, column_);
      return QBExecStatus::kError;
    }
    return QBExecStatus::kNormal;
  }
  switch (form_) {
    case kFor: {
      if (value_->eval(ep) == QBEvalStatus::kError) {
        QBexecerrors.addExec(QB_EE_WAIT_TIME, line_, column_);
        return QBExecStatus::kError;
      }
      double seconds;
      if (!ep.getReal(seconds, line_, column_, QB_EE_WAIT_NOT_A_NUMBER)) return QBExecStatus::kError;
      if (unit_ == QB_UNIT_MILLISECONDS) seconds *= 0.001;
      if (unit_ == QB_UNIT_TICKS) seconds *= 1.0 / 60.0;
      if (!waitFor(seconds, false)) {
        QBexecerrors.addExec(QB_EE_LOW_MEMORY, line_, column_);
        return QBExecStatus::kError;
      }
      return QBExecStatus::kNormal;
    }
    case kUntil:
    case kWhile:
      return waitForCondition(ep);
    default:
      QBexecerrors.addExec(QB_EE_WAIT_TIME, line_, column_);
      return QBExecStatus::kError;
  }
}

QBExecStatus QBWait::waitForCondition(QBExecPoint& ep) {
  for (;;) {
    if (value_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_WAIT_TIME, line_, column_);
      return QBExecStatus::kError;
    }
    if (form_ == kUntil ? text_is(ep, "true", 4) : text_is(ep, "false", 5)) return QBExecStatus::kNormal;
    if (!waitFor(kConditionPoll, true)) {
      QBexecerrors.addExec(QB_EE_LOW_MEMORY, line_, column_);
      return QBExecStatus::kError;
    }
  }
}
