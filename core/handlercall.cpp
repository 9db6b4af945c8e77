/*
 * Parses a handler call's parameter list and fills the parameters with values before the call.
 */
#include "core/handlercall.h"

#include "core/execpoint.h"
#include "core/globals.h"
#include "core/parameter.h"
#include "core/scriptpoint.h"

QBHandlerCall::~QBHandlerCall() { QBParameter::deleteList(parameters_); }

int QBHandlerCall::parse(QBScriptPoint& sp, bool) {
  object_ = sp.getObject();
  initPoint(sp);
  if (getParamList(sp, parameters_) == 0) {
    QBparseerrors.addParse(142, sp);
    return 0;
  }
  return 1;
}

int QBHandlerCall::evalParameters(QBParameter* list, QBExecPoint& ep) {
  for (QBParameter* p = list; p != nullptr; p = p->next) {
    // A parameter standing for a variable is left unevaluated; the first one that fails ends the
    // walk with 0.
    if (p->getVariable() != nullptr) continue;
    p->kind = QB_PARAM_EXPRESSION;
    if (p->eval(ep) == 0 || !p->setValue(ep)) return 0;
  }
  return 1;
}
