// "undo": the last edit is taken back (a second undo redoes it). "redo" does
// nothing: undoing the undo is the redo.
#pragma once

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBUndo : public QBStatement {
 public:
  explicit QBUndo(bool redo) : redo_(redo) {}
  // Reads no words.
  QBParseResult parse(QBScriptPoint& sp) override;
  // kNormal whether or not there was anything to undo.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  bool redo_;
};
