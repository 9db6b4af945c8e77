#include "commands/values/get.h"

#include "commands/values/destination.h"
#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/scriptpoint.h"
#include "core/script/varref.h"
#include "core/values/variable.h"

QBParseResult QBGet::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, value_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_GET_VALUE, sp);
    return QBParseResult::kFailed;
  }
  // A variable reference; null when there is no scope or memory ran out.
  itVariable(sp, it_);
  if (it_ == nullptr) {
    QBparseerrors.addParse(QB_PE_GET_VALUE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBGet::exec(QBExecPoint& ep) {
  // 'get it & x' appends to it in place.
  if (value_ != nullptr && value_->mayAppend()) {
    QBVariable* it = it_->getVariable();
    const QBFastPath appended = it != nullptr ? value_->appendTo(ep, *it) : QBFastPath::kNotDone;
    if (appended == QBFastPath::kDone) return QBExecStatus::kNormal;
    if (appended == QBFastPath::kError) {
      QBexecerrors.addExec(QB_EE_GET_VALUE, line_, column_);
      return QBExecStatus::kError;
    }
  }
  // A number operator over plain numbers ('get it + 1') is worked without the exec
  // point, which then holds its number alone, as the operator would leave it.
  double number;
  const QBFastPath got = value_ != nullptr && value_->numberIsValue() ? value_->evalNumber(number) : QBFastPath::kNotDone;
  if (got == QBFastPath::kDone) {
    if (ep.ownsArray) ep.clear();
    ep.number = number;
    ep.kind = QB_VALUE_NUMBER;
  } else if (got == QBFastPath::kError || value_ == nullptr || value_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_GET_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  if (!store_into(*it_, ep)) {
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    const bool has_text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH;
    QBexecerrors.add(QB_EE_GET_STORE, line_, column_, has_text ? ep.getString() : ""_qb);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
