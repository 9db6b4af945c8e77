#include "commands/values/get.h"

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/scriptpoint.h"
#include "core/script/varref.h"
#include "core/values/variable.h"

int QBGet::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, value_) == 0) {
    QBparseerrors.addParse(QB_PE_GET_VALUE, sp);
    return 0;
  }
  // A variable reference; null when there is no scope or memory ran out.
  itVariable(sp, it_);
  if (it_ == nullptr) {
    QBparseerrors.addParse(QB_PE_GET_VALUE, sp);
    return 0;
  }
  return 1;
}

QBExecStatus QBGet::exec(QBExecPoint& ep) {
  // 'get it & x' appends to it in place.
  if (value_ != nullptr && value_->mayAppend()) {
    QBVariable* it = it_->getVariable();
    const int appended = it != nullptr ? value_->appendTo(ep, *it) : -1;
    if (appended == 1) return QB_EXEC_NORMAL;
    if (appended == 0) {
      QBexecerrors.addExec(QB_EE_GET_VALUE, line_, column_);
      return QB_EXEC_ERROR;
    }
  }
  // A number operator over plain numbers ('get it + 1') is worked without the exec
  // point, which then holds its number alone, as the operator would leave it.
  double number;
  const int got = value_ != nullptr && value_->numberIsValue() ? value_->evalNumber(number) : -1;
  if (got > 0) {
    if (ep.ownsArray) ep.clear();
    ep.number = number;
    ep.kind = QB_VALUE_NUMBER;
  } else if (got == 0 || value_ == nullptr || value_->eval(ep) == 0) {
    QBexecerrors.addExec(QB_EE_GET_VALUE, line_, column_);
    return QB_EXEC_ERROR;
  }
  if (it_->store(ep, false) == 0) {
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    const bool has_text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH;
    QBexecerrors.add(QB_EE_GET_STORE, line_, column_, has_text ? ep.getString() : ""_qb);
    return QB_EXEC_ERROR;
  }
  return QB_EXEC_NORMAL;
}
