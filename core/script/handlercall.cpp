#include "core/script/handlercall.h"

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

QBParameter* QBHandlerCall::evalParameters(QBParameter* list, QBExecPoint& ep) {
  for (QBParameter* p = list; p != nullptr; p = p->next) {
    // A variable is read when the handler binds it (by value) or bound itself.
    if (p->variableRef) {
      p->kind = QB_PARAM_EXPRESSION;
      continue;
    }
    // Number operators over plain numbers need no exec point; they never stand for
    // a variable.
    double number;
    const bool operation = p->expression != nullptr && p->expression->numberIsValue();
    const QBFastPath plain = operation ? p->expression->evalNumber(number) : QBFastPath::kNotDone;
    if (plain == QBFastPath::kDone) {
      p->setNumber(number);
      continue;
    }
    if (plain == QBFastPath::kError) {
      QBexecerrors.addExec(QB_EE_PARAMETER_EVAL, p->line, p->column);
      return p;
    }
    p->kind = QB_PARAM_EXPRESSION;
    if (p->eval(ep) == QBEvalStatus::kError || !p->setValue(ep)) return p;
  }
  return nullptr;
}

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
  QBSavedGlobal<bool> dynamic_path(QBdynamicpath, QBdynamiccard != nullptr);
  if (status == QBMessageStatus::kPassed || status == QBMessageStatus::kNotHandled) {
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

// Flattened: evaluating the parameters belongs to every call of a recursive function.
[[gnu::flatten]] QBEvalStatus QBHandlerCall::eval(QBExecPoint& ep) {
  if (call_interrupted()) [[unlikely]] {
    QBexecerrors.addExec(QB_EE_INTERRUPTED, 0, 0);
    return QBEvalStatus::kError;
  }
  QBabortall = false;
  QBCallArguments arguments(parameters_);
  QBParameter* failed = arguments.ready() ? evalParameters(parameters_, ep) : nullptr;
  if (!arguments.ready() ||
      (failed != nullptr && !retryParameters(failed, ep, QB_EE_FUNCTION_PARAMETER, getLine(), getColumn()))) {
    QBexecerrors.addExec(QB_EE_FUNCTION_PARAMETER, getLine(), getColumn());
    return QBEvalStatus::kError;
  }
  const QBMessageStatus status = object_ != nullptr
                                     ? object_->receiveCall(ep, QB_HANDLER_FUNCTION, name_, parameters_, &cache_)
                                     : send(ep, nullptr, QB_HANDLER_FUNCTION, name_, parameters_, &cache_);
  if (status != QBMessageStatus::kHandled && status != QBMessageStatus::kPassed) {
    QBexecerrors.add(QB_EE_FUNCTION_NOT_HANDLED, getLine(), getColumn(), name_);
    return QBEvalStatus::kError;
  }
  QBresult->fetch(ep, false);
  // The result variable may change before the caller uses the text.
  if ((ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH) && !ep.grabString()) return QBEvalStatus::kError;
  return QBEvalStatus::kOk;
}
