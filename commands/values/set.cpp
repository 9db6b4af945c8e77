#include "commands/values/set.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

int QBSet::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  const int read = sp.next(cls);
  if (read == QB_SCAN_ERROR) {
    QBparseerrors.addParse(373, sp);
    return 0;
  }
  bool the = false;
  if (read == QB_SCAN_OK) {
    const QBKeyword* row = nullptr;
    the = cls == QB_TOKEN_IDENTIFIER && sp.lookup(QB_TABLE_MAIN, row) == QB_SCAN_OK && row->type == QB_KT_THE;
    if (!the) sp.backup();
  }
  property_.reset(new QBProperty);
  if (property_ == nullptr || !property_->parse(sp, the)) {
    QBparseerrors.addParse(372, sp);
    return 0;
  }
  if (sp.next(cls) != QB_SCAN_OK) {
    QBparseerrors.addParse(374, sp);
    return 0;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_MAIN, row) != QB_SCAN_OK || row->type != QB_KT_TO) {
    QBparseerrors.addParse(374, sp);
    return 0;
  }
  if (!sp.parseExpression(false, true, value_) || value_ == nullptr) {
    QBparseerrors.addParse(371, sp);
    return 0;
  }
  return 1;
}

QBExecStatus QBSet::exec(QBExecPoint& ep) {
  if (QBresult != nullptr) QBresult->clear(true);
  if (!value_->eval(ep)) {
    QBexecerrors.addExec(533, line_, column_);
    return QB_EXEC_ERROR;
  }
  if (!property_->set(ep)) {
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    const bool has_text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH;
    QBexecerrors.add(534, line_, column_, has_text ? ep.getString() : QBString("", 0));
    return QB_EXEC_ERROR;
  }
  return QB_EXEC_NORMAL;
}
