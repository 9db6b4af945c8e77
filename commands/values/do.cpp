/*
 * Evaluates a text and runs it as statements through QBHandler::doScript. parse remembers the
 * handler being parsed, so that exec can run the text in that handler's scope. With a language
 * given, exec evaluates both expressions but runs nothing and reports through the result. The
 * debug form goes through execHeld when a debug context other than the current exec point exists.
 */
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

QBParseResult QBDo::parse(QBScriptPoint& sp) {
  initPoint(sp);
  handler_ = sp.getHandler();
  if (sp.parseExpression(false, true, script_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_DO_SCRIPT, sp);
    return QBParseResult::kFailed;
  }
  const QBScanResult as = sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAs);
  if (as == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_DO_SCRIPT, sp);
    return QBParseResult::kFailed;
  }
  if (as != QBScanResult::kOk) return QBParseResult::kOk;
  if (sp.parseExpression(false, true, language_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_DO_LANGUAGE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBDo::exec(QBExecPoint& ep) {
  // The language is evaluated before the script, so when both would fail, the language error is
  // the one reported. The script's value is not used in this form, but a failure in it still stops
  // the statement.
  if (language_ != nullptr) {
    if (language_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_DO_LANGUAGE, line_, column_);
      return QBExecStatus::kError;
    }
    if (script_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_DO_SCRIPT, line_, column_);
      return QBExecStatus::kError;
    }
    // No other script language is known here.
    if (QBresult != nullptr && !QBresult->setString(QBString(kNoLanguage, sizeof(kNoLanguage) - 1))) {
      QBexecerrors.addExec(QB_EE_DO_SCRIPT, line_, column_);
      return QBExecStatus::kError;
    }
    return QBExecStatus::kNormal;
  }
  if (script_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_DO_SCRIPT, line_, column_);
    return QBExecStatus::kError;
  }
  // When the debug context is this very exec point, the text already runs in the right place and
  // takes the ordinary path below.
  if (debug_ && QBdebugcontext != nullptr && QBdebugcontext != &ep) return execHeld(ep);
  // The text runs in the scope of the handler that holds the command.
  QBSavedGlobal<QBHandler*> scope(ep.handler, handler_ != nullptr ? handler_ : ep.handler);
  return QBHandler::doScript(ep, line_, column_) ? QBExecStatus::kNormal : QBExecStatus::kError;
}

// Runs the text on a second exec point with the debug context's settings; ep stays intact and
// serves as the debug point meanwhile.
QBExecStatus QBDo::execHeld(QBExecPoint& ep) {
  QBExecPoint run;
  run.settingsFrom(*QBdebugcontext);
  // A number is turned into text first. A value without text, such as an array, is copied with
  // length 0 and so runs as an empty script.
  if ((ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) ||
      !run.copyString(ep.text, ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH ? ep.length : 0)) {
    QBexecerrors.addExec(QB_EE_DO_SCRIPT, line_, column_);
    return QBExecStatus::kError;
  }
  // Parsing the text clears the debug point.
  QBdebugpoint = &ep;
  const bool ran = QBHandler::doScript(run, line_, column_);
  // Reset whether or not the text ran well, so that the global does not keep pointing at ep after
  // this statement.
  QBdebugpoint = nullptr;
  return ran ? QBExecStatus::kNormal : QBExecStatus::kError;
}
