/*
 * Runs "undo" through QBundos; a statement built as redo parses alike and does nothing.
 */
#include "commands/editing/undo.h"

#include "core/script/scriptpoint.h"
#include "objects/stack/undo.h"

QBParseResult QBUndo::parse(QBScriptPoint& sp) {
  initPoint(sp);
  return QBParseResult::kOk;
}

QBExecStatus QBUndo::exec(QBExecPoint& ep) {
  (void)ep;
  if (!redo_) QBundos.undo();
  return QBExecStatus::kNormal;
}
