#include "commands/values/return.h"

#include "core/script/controlstructures.h"
#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "expressions/functions/function.h"
#include "core/script/varref.h"

namespace {

// The main-table codes of the words that may follow "with".
constexpr uint16_t kUrlChunk = 29;           // "url"

// The key of a store into the result's own value: none, made once.
constexpr QBString kNoKey;


}  // namespace

QBParseResult QBReturn::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, value_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_RETURN_VALUE, sp);
    return QBParseResult::kFailed;
  }
  if (value_->namesVariable()) variable_ = static_cast<const QBVarRef*>(value_.get());
  const QBScanResult with = sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, QB_REPEAT_WITH);
  if (with == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_RETURN_VALUE, sp);
    return QBParseResult::kFailed;
  }
  if (with != QBScanResult::kOk) return QBParseResult::kOk;
  with_ = true;
  return parseWith(sp);
}

QBParseResult QBReturn::parseWith(QBScriptPoint& sp) {
  QBHandler* handler = sp.getHandler();
  if (handler != nullptr) {
    const QBScriptPoint saved(sp);
    // "url" may also begin a URL expression: only a variable name after it makes
    // the variable form.
    const QBScanResult url = sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, kUrlChunk);
    QBTokenClass cls;
    QBVarLocation found;
    if (url != QBScanResult::kError && sp.next(cls) == QBScanResult::kOk && cls == QB_TOKEN_IDENTIFIER &&
        handler->lookupVar(sp.getToken(), found) == QBLookupResult::kFound) {
      url_variable_.reset(new QBVarRef(found));
      if (url_variable_ == nullptr) {
        QBparseerrors.addParse(QB_PE_RETURN_VALUE, sp);
        return QBParseResult::kFailed;
      }
      url_variable_->initPoint(sp);
      return url_variable_->parseIndex(sp);
    }
    if (!sp.restore(saved)) {
      QBparseerrors.addParse(QB_PE_RETURN_VALUE, sp);
      return QBParseResult::kFailed;
    }
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_FUNCTION, QB_FN_CACHEDURL) == QBScanResult::kError ||
      sp.parseExpression(false, true, second_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_RETURN_VALUE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBReturn::exec(QBExecPoint& ep) {
  // A variable of a running call is fetched as its eval would, without the call.
  QBVariable* variable = variable_ != nullptr ? variable_->unindexedVariable() : nullptr;
  if (variable != nullptr) {
    variable->fetch(ep, false);
  } else if (value_ == nullptr || value_->eval(ep) == QBEvalStatus::kError) {
    return valueError();
  }
  if (with_) return execWith(ep);
  if (!QBresult->store(ep, kNoKey, false, false)) return valueError();
  return QBExecStatus::kExitHandler;
}

QBExecStatus QBReturn::valueError() const {
  QBexecerrors.addExec(QB_EE_RETURN_VALUE, line_, column_);
  return QBExecStatus::kError;
}

QBExecStatus QBReturn::execWith(QBExecPoint& ep) {
  // Both values are taken before either is stored: the second may call a function,
  // whose call empties the result, and may change what the first value's text
  // points into.
  if ((ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH) && !ep.grabString()) {
    QBexecerrors.addExec(QB_EE_RETURN_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  QBExecPoint url;
  url.settingsFrom(ep);
  QBExpression* source = second_ != nullptr ? second_.get() : url_variable_.get();
  if (source->eval(url) == QBEvalStatus::kError || !QBresult->store(ep, QBString(), false, false) ||
      !QBurlresult->store(url, QBString(), false, false)) {
    QBexecerrors.addExec(QB_EE_RETURN_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  // The URL result has its own copy now; the variable's storage goes at once.
  if (url_variable_ != nullptr && url_variable_->remove(url) == 0) {
    QBexecerrors.addExec(QB_EE_RETURN_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kExitHandler;
}
