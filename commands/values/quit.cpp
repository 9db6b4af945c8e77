/*
 * Parses and runs a statement that ends the engine with an optional status. Parsing keeps the
 * status as an expression; running it asks the default stack first, then evaluates the status, and
 * raises the two engine flags last, so a refusal leaves both flags and QBexitcode untouched.
 */
#include "commands/values/quit.h"

#include <cmath>
#include <cstdint>

#include "core/base/error.h"
#include "core/engine/globals.h"
#include "core/script/globals.h"
#include "core/script/messagetarget.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"

namespace {

constexpr QBString kShutDownRequest{"shutDownRequest", 15};
constexpr QBString kShutDown{"shutDown", 8};

}  // namespace

QBParseResult QBQuit::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  const QBScanResult read = sp.next(cls);
  if (read != QBScanResult::kOk) return QBParseResult::kOk;
  sp.backup();
  const QBScriptPoint saved(sp);
  QBScanResult parsed;
  {
    QBErrorSuppressor quiet;
    parsed = sp.parseExpression(false, true, status_);
  }
  if (parsed == QBScanResult::kError && !sp.restore(saved)) return QBParseResult::kFailed;
  return QBParseResult::kOk;
}

QBExecStatus QBQuit::exec(QBExecPoint& ep) {
  if (QBdefaultstack != nullptr) {
    const QBMessageStatus asked = QBdefaultstack->sendMessage(kShutDownRequest, nullptr, true, false);
    // A handler that passes the message on counts as consent, like having no handler; any other
    // status ends the statement here.
    if (asked != QBMessageStatus::kPassed && asked != QBMessageStatus::kNotHandled) return QBExecStatus::kNormal;
    QBdefaultstack->sendMessage(kShutDown, nullptr, true, false);
  }
  if (status_ != nullptr) {
    QBErrorSuppressor quiet;
    double value;
    // A status that fails, is an array or undefined, or is not finite leaves QBexitcode alone, and
    // quitting goes on.
    if (status_->eval(ep) != QBEvalStatus::kError && ep.kind != QB_VALUE_ARRAY && ep.kind != QB_VALUE_UNDEFINED &&
        ep.getReal(value, line_, column_, QB_EE_NONE) && std::isfinite(value)) {
      // Half away from zero, and held inside the range of a status.
      const double rounded = std::trunc(value < 0 ? value - 0.5 : value + 0.5);
      // 2.5 gives 3, -2.5 gives -3 and 3e9 gives 2147483647; the range is tested on the double
      // because casting one out of range is undefined.
      QBexitcode = rounded < INT32_MIN ? INT32_MIN : rounded > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
    }
  }
  QBquit = true;
  QBabortall = true;
  return QBExecStatus::kNormal;
}
