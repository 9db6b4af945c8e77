/*
 * Both functions are answered by script handlers: ask_scripts empties the shared QBresult, sends
 * the message to the exec point's object and reads QBresult back into the same exec point. With no
 * handler the value is therefore empty and not an error.
 */
#include "expressions/functions/urls.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/messagetarget.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/base/operands.h"

namespace {

// Sends the message to the object the script runs in and takes the result it left.
bool ask_scripts(QBExecPoint& ep, const QBString& message, QBParameter* params) {
  QBMessageTarget* target = ep.object;
  // Cleared before the send, or an earlier command's result would pass for the answer when no
  // handler sets one.
  if (QBresult != nullptr) QBresult->clear(false);
  if (target != nullptr) target->sendUnlocked(message, params, false);
  ep.clear();
  if (QBresult == nullptr) return true;
  QBresult->fetch(ep, false);
  // The result changes with the next command: the value keeps its own copy.
  return ep.kind == QB_VALUE_NUMBER || ep.kind == QB_VALUE_ARRAY || ep.length == 0 || ep.grabString();
}

}  // namespace

QBParseResult QBUrlstatus::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, url_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_URLSTATUS_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBUrlstatus::eval(QBExecPoint& ep) {
  if (url_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(QB_EE_URLSTATUS_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  QBParameter url;
  // The parameter takes the URL first, because ask_scripts clears ep and reuses it for the answer.
  if (!url.setValue(ep) || !ask_scripts(ep, "getURLStatus"_qb, &url)) {
    QBexecerrors.addExec(QB_EE_URLSTATUS_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBCachedurls::eval(QBExecPoint& ep) {
  // A null target or QBresult is no failure; only a text answer that cannot be copied is.
  if (!ask_scripts(ep, "getCachedURLs"_qb, nullptr)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
