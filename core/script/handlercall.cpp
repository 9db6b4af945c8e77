/*
 * Carries a call of a named function handler from its parsed parameter list to the message path.
 * With an object, eval goes through that object's callFunction, which comes back by way of
 * callWith and receiveCall to send; without one, eval passes send a null receiver. send tries the
 * front scripts, then the receiver, and holds the call's context in globals meanwhile.
 */
#include "core/script/handlercall.h"

#include "core/script/functioncall.h"

#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/debug.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/messagetarget.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/script/statement.h"
#include "core/values/variable.h"

QBHandlerCall::~QBHandlerCall() { QBParameter::deleteList(parameters_); }

QBParseResult QBHandlerCall::parse(QBScriptPoint& sp, bool) {
  object_ = sp.getObject();
  initPoint(sp);
  if (getParamList(sp, parameters_) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_HANDLER_CALL_PARAMS, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

// Evaluation resumes at the parameter that failed, so the ones before it are not run a second
// time. A null `failed` gives true at once; false means debug_trace_error declined the failure.
bool QBHandlerCall::retryParameters(QBParameter* failed, QBExecPoint& ep, QBExecError code, uint32_t line,
                                    uint32_t column) {
  while (failed != nullptr) {
    if (!debug_trace_error(ep, line, column, code)) return false;
    failed = evalParameters(failed, ep);
  }
  return true;
}

QBMessageStatus QBHandlerCall::send(QBExecPoint& ep, QBMessageTarget* receiver, uint16_t kind, const QBString& name,
                        QBParameter* params, QBHandlerCache* cache) {
  QBSavedGlobal<QBExecPoint*> call_point(QBcallpoint, &ep);
  QBSavedGlobal<QBHandlerCache*> call_cache(QBcallcache, cache);
  QBMessageStatus status = offer_front_scripts(kind, name, params);
  // QBdynamiccard is read only after the front scripts have run, so they still see the caller's
  // flag and the receiver sees the card's state after them.
  QBSavedGlobal<bool> dynamic_path(QBdynamicpath, QBdynamiccard != nullptr);
  if (status == QBMessageStatus::kPassed || status == QBMessageStatus::kNotHandled) {
    // A null receiver turns even a kPassed from the front scripts into kNotHandled.
    status = receiver == nullptr
                 ? QBMessageStatus::kNotHandled
                 : receiver->handleMessage(kind, name, params, true, receiver->visitsBackgrounds());
  }
  return status;
}

QBMessageStatus QBMessageTarget::receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                                 QBHandlerCache* cache) {
  return QBHandlerCall::send(ep, this, kind, name, params, cache);
}

QBEvalStatus QBHandlerCall::eval(QBExecPoint& ep) {
  if (object_ != nullptr) return object_->callFunction(*this, ep);
  return callWith(ep, [&ep](const QBString& name, QBParameter* params, QBHandlerCache* cache) {
    return send(ep, nullptr, QB_HANDLER_FUNCTION, name, params, cache);
  });
}

// Flattened: evaluating the parameters belongs to every call of a recursive function.
[[gnu::flatten]] QBEvalStatus QBMessageTarget::callFunction(QBHandlerCall& call, QBExecPoint& ep) {
  return call.callWith(ep, [this, &ep](const QBString& name, QBParameter* params, QBHandlerCache* cache) {
    return receiveCall(ep, QB_HANDLER_FUNCTION, name, params, cache);
  });
}
