// "revert": the stack on top (its main stack, for a substack) is read again from its
// file and opened in its place. The home stack cannot be reverted; a stack without a
// file, or whose file is gone or damaged, stays as it is with the reason in the result.
#pragma once

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBRevert : public QBStatement {
 public:
  // Reads no words.
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution error 511 for the home stack; nothing without a stack on top.
  QBExecStatus exec(QBExecPoint& ep) override;
};
