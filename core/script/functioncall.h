// The steps of a user function call that every receiver shares: the interrupt check,
// the arguments, and the handler's value taken into the caller's exec point. They are
// inline so that a receiver that runs a handler of its own script itself (the object
// model's short ways) makes the whole call in one frame. For the receivers' sources.
#pragma once

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlercall.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

inline QBParameter* QBHandlerCall::evalParameters(QBParameter* list, QBExecPoint& ep) {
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

template <class Journey>
QBEvalStatus QBHandlerCall::callWith(QBExecPoint& ep, Journey&& journey) {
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
  const QBMessageStatus status = journey(name_, parameters_, &cache_);
  if (status != QBMessageStatus::kHandled && status != QBMessageStatus::kPassed) {
    QBexecerrors.add(QB_EE_FUNCTION_NOT_HANDLED, getLine(), getColumn(), name_);
    return QBEvalStatus::kError;
  }
  QBresult->fetch(ep, false);
  // The result variable may change before the caller uses the text.
  if ((ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH) && !ep.grabString()) return QBEvalStatus::kError;
  return QBEvalStatus::kOk;
}
