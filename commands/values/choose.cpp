/*
 * Reads and runs "choose": parse leaves either a tool number or an expression, and exec evaluates
 * the expression into ep, if there is one, before util_set_tool receives both ep and the number.
 */
#include "commands/values/choose.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/stack/tool.h"

QBParseResult QBChoose::parse(QBScriptPoint& sp) {
  initPoint(sp);
  sp.skip(QB_TABLE_MAIN, QB_KT_THE);
  QBTokenClass cls;
  const QBScanResult read = sp.next(cls);
  if (read != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_NO_TARGET_WORD, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  // Code 0 is refused because a zero tool_ marks the expression form; such a word is read again as
  // an expression.
  if (cls == QB_TOKEN_IDENTIFIER && sp.lookup(QB_TABLE_TOOL, row) == QBScanResult::kOk &&
      row->type == QB_KT_TOOL &&
      row->code != 0) {
    tool_ = row->code;
    // The words after the first belong to the name: "round rect", "spray can".
    while (sp.skip(QB_TABLE_TOOL, QB_KT_TOOL) == QBScanResult::kOk) {
    }
  } else {
    // Gives back the token taken by next, so that the expression starts with it.
    sp.backup();
    if (sp.parseExpression(false, true, expression_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_CHOOSE_TOOL, sp);
      return QBParseResult::kFailed;
    }
  }
  sp.skip(QB_TABLE_TOOL, QB_KT_END);
  return QBParseResult::kOk;
}

QBExecStatus QBChoose::exec(QBExecPoint& ep) {
  if (expression_ != nullptr && expression_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CHOOSE_TOOL, line_, column_);
    return QBExecStatus::kError;
  }
  return util_set_tool(ep, tool_, line_, column_) ? QBExecStatus::kNormal : QBExecStatus::kError;
}
