/*
 * Parses a property, the word "to" and a value, then stores the value into the property. The exec
 * point links the two halves of exec: evaluation leaves the value in it, and the property takes it
 * from there.
 */
#include "commands/values/set.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

QBParseResult QBSet::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  const QBScanResult read = sp.next(cls);
  if (read == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_SET_SCANNER, sp);
    return QBParseResult::kFailed;
  }
  bool the = false;
  if (read == QBScanResult::kOk) {
    const QBKeyword* row = nullptr;
    the = cls == QB_TOKEN_IDENTIFIER && sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk && row->type == QB_KT_THE;
    // The token may be the property's own first word, so it is put back for QBProperty to read. At
    // the end of the statement there is nothing to put back, and the property's parse is left to
    // fail.
    if (!the) sp.backup();
  }
  property_.reset(new QBProperty);
  if (property_ == nullptr || property_->parse(sp, the) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_SET_PROPERTY, sp);
    return QBParseResult::kFailed;
  }
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_SET_NO_TO, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk || row->type != QB_KT_TO) {
    QBparseerrors.addParse(QB_PE_SET_NO_TO, sp);
    return QBParseResult::kFailed;
  }
  if (sp.parseExpression(false, true, value_) == QBScanResult::kError || value_ == nullptr) {
    QBparseerrors.addParse(QB_PE_SET_VALUE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBSet::exec(QBExecPoint& ep) {
  if (QBresult != nullptr) QBresult->clear(true);
  if (value_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_SET_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  if (property_->set(ep) == QBEvalStatus::kError) {
    // The error entry carries text, so a refused number is turned into its digits first; a value
    // that still has no text, such as an array, is reported with an empty one.
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    const bool has_text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH;
    QBexecerrors.add(QB_EE_SET_FAILED, line_, column_, has_text ? ep.getString() : ""_qb);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
