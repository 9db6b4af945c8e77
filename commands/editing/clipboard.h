// The clipboard commands: "copy" (targets or the selection into the clipboard, or
// "copy T to D" straight into another card, group or stack), "cut" and "paste".
// "it" gets the long id of each copy and of what paste made.
#pragma once

#include <memory>

#include "commands/editing/targets.h"
#include "core/script/statement.h"
#include "core/script/varref.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBObject;
class QBScriptPoint;

class QBCopy : public QBStatement {
 public:
  QBCopy() = default;
  // 1, or 0 after parse error 63 (the destination after "to").
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 127 (a target names nothing), 125 (the destination), 124 (a card
  // needs a stack, a control a card or group) and 126 (a stack, or anything else that
  // cannot go there). A target in a password-protected stack stops the copy with a
  // result text.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBObject* copyInto(QBObject* target, QBObject* destination, QBExecPoint& ep, bool& failed);

  QBTargetList targets_;
  std::unique_ptr<QBChunk> destination_;
  std::unique_ptr<QBVarRef> it_;
};

class QBCut : public QBStatement {
 public:
  QBCut() = default;
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution error 139 for a target that names nothing or refuses.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBTargetList targets_;
};

class QBPaste : public QBStatement {
 public:
  QBPaste() = default;
  QBParseResult parse(QBScriptPoint& sp) override;
  // Nothing pasted leaves "can't paste (empty clipboard or locked destination)" in
  // the result, and the handler goes on.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBVarRef> it_;
};
