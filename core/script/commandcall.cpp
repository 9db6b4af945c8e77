/*
 * Runs a statement that calls a handler by name: parse reads the parameters, and exec evaluates
 * them, sends the message and turns the outcome into a statement status. The parameter list
 * belongs to the node and is evaluated anew at each run, before the message goes out.
 */
#include "core/script/commandcall.h"

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/functioncall.h"
#include "core/script/handlercall.h"
#include "core/script/handlerlist.h"
#include "core/script/messagetarget.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"

QBCommandCall::~QBCommandCall() { QBParameter::deleteList(parameters_); }

QBParseResult QBCommandCall::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (parseParameters(sp, parameters_) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_COMMAND_USER_PARAMETERS, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBCommandCall::exec(QBExecPoint& ep) {
  if (call_interrupted()) [[unlikely]] {
    QBexecerrors.addExec(QB_EE_INTERRUPTED, 0, 0);
    return QBExecStatus::kError;
  }
  QBCallArguments arguments(parameters_);
  // When the arguments are not ready, nothing is evaluated and failed stays null; the test below
  // then reports the same error as for a failed parameter.
  QBParameter* failed = arguments.ready() ? QBHandlerCall::evalParameters(parameters_, ep) : nullptr;
  if (!arguments.ready() ||
      (failed != nullptr &&
       !QBHandlerCall::retryParameters(failed, ep, QB_EE_COMMAND_PARAMETER, getLine(), getColumn()))) {
    QBexecerrors.addExec(QB_EE_COMMAND_PARAMETER, getLine(), getColumn());
    return QBExecStatus::kError;
  }
  const QBMessageStatus status =
      ep.object != nullptr ? ep.object->receiveCall(ep, QB_HANDLER_MESSAGE, name_, parameters_, &cache_)
                           : QBHandlerCall::send(ep, nullptr, QB_HANDLER_MESSAGE, name_, parameters_, &cache_);
  switch (status) {
    case QBMessageStatus::kError:
    // A handler that failed and a message nobody took end alike, with an execution error that
    // carries the name.
    case QBMessageStatus::kNotHandled:
      QBexecerrors.add(QB_EE_COMMAND_NOT_HANDLED, getLine(), getColumn(), name_);
      return QBExecStatus::kError;
    // A pass counts as handled here, so the caller's list goes on.
    case QBMessageStatus::kHandled:
    case QBMessageStatus::kPassed:
      return QBExecStatus::kNormal;
    case QBMessageStatus::kPassAll:
      return QBExecStatus::kPassAll;
  }
  return QBExecStatus::kError;
}
