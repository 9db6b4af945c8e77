// "create" (also "new"): a control, card, background, group, menu or stack made from
// its template ("create invisible button "OK" in group 1", "create stack "S" with
// background 1"), a folder, or an alias of a file. "it" gets the new object's long
// id.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/expression.h"
#include "core/script/statement.h"
#include "core/script/varref.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBObject;
class QBScriptPoint;

class QBCreate : public QBStatement {
 public:
  QBCreate() = default;
  // 1, or 0 after parse error 71 (nothing after create), 70 (no object word), 67 (an
  // object that cannot be created), 69 (a folder or alias without a name), 68 ("to"
  // of an alias), 66 (the alias target) or 65 (the container).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 131 (the container is no group, or "with" names neither a
  // group nor a stack), 132 (the name or the folder), 133 (the alias) and 134 (the
  // default stack cannot be modified). A folder or alias that the system refuses
  // sets the result.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBExecStatus createFolder(QBExecPoint& ep);
  QBExecStatus createAlias(QBExecPoint& ep);
  QBExecStatus createStack(QBExecPoint& ep, QBObject*& made);
  QBExecStatus createControl(QBExecPoint& ep, QBObject*& made);

  uint16_t type_ = 0;
  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBExpression> alias_target_;
  std::unique_ptr<QBChunk> container_;  // "in" a group, or a stack's "with"
  std::unique_ptr<QBVarRef> it_;
  bool folder_ = false;
  bool visible_ = true;
  bool alias_ = false;
};
