#include "commands/values/do.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

namespace {

constexpr uint16_t kAs = 2;  // the preposition "as"
constexpr char kNoLanguage[] = "alternate language not found";

}  // namespace

int QBDo::parse(QBScriptPoint& sp) {
  initPoint(sp);
  handler_ = sp.getHandler();
  if (sp.parseExpression(false, true, script_) == 0) {
    QBparseerrors.addParse(QB_PE_DO_SCRIPT, sp);
    return 0;
  }
  const int as = sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAs);
  if (as == QB_SCAN_ERROR) {
    QBparseerrors.addParse(QB_PE_DO_SCRIPT, sp);
    return 0;
  }
  if (as != QB_SCAN_OK) return 1;
  if (sp.parseExpression(false, true, language_) == 0) {
    QBparseerrors.addParse(QB_PE_DO_LANGUAGE, sp);
    return 0;
  }
  return 1;
}

QBExecStatus QBDo::exec(QBExecPoint& ep) {
  if (language_ != nullptr) {
    if (language_->eval(ep) == 0) {
      QBexecerrors.addExec(QB_EE_DO_LANGUAGE, line_, column_);
      return QB_EXEC_ERROR;
    }
    if (script_->eval(ep) == 0) {
      QBexecerrors.addExec(QB_EE_DO_SCRIPT, line_, column_);
      return QB_EXEC_ERROR;
    }
    // No other script language is known here.
    if (QBresult != nullptr && !QBresult->setString(QBString(kNoLanguage, sizeof(kNoLanguage) - 1))) {
      QBexecerrors.addExec(QB_EE_DO_SCRIPT, line_, column_);
      return QB_EXEC_ERROR;
    }
    return QB_EXEC_NORMAL;
  }
  if (script_->eval(ep) == 0) {
    QBexecerrors.addExec(QB_EE_DO_SCRIPT, line_, column_);
    return QB_EXEC_ERROR;
  }
  if (debug_ && QBdebugcontext != nullptr && QBdebugcontext != &ep) return execHeld(ep);
  // The text runs in the scope of the handler that holds the command.
  QBSavedGlobal<QBHandler*> scope(ep.handler, handler_ != nullptr ? handler_ : ep.handler);
  const int status = QBHandler::doScript(ep, line_, column_);
  return status == 0 ? QB_EXEC_ERROR : QB_EXEC_NORMAL;
}

QBExecStatus QBDo::execHeld(QBExecPoint& ep) {
  QBExecPoint run;
  run.settingsFrom(*QBdebugcontext);
  if ((ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) ||
      !run.copyString(ep.text, ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH ? ep.length : 0)) {
    QBexecerrors.addExec(QB_EE_DO_SCRIPT, line_, column_);
    return QB_EXEC_ERROR;
  }
  // Parsing the text clears the debug point.
  QBdebugpoint = &ep;
  const int status = QBHandler::doScript(run, line_, column_);
  QBdebugpoint = nullptr;
  return status == 0 ? QB_EXEC_ERROR : QB_EXEC_NORMAL;
}
