// "delete" (also "clear"): a variable or an element of one ("delete local x[2]"), a
// file, an empty folder, a URL (local files directly, others through "deleteURL"),
// objects and pieces of text ("delete button 1 and line 2 of field 1"), or without
// targets the selected objects.
#pragma once

#include <cstdint>
#include <memory>

#include "commands/editing/targets.h"
#include "core/script/expression.h"
#include "core/script/statement.h"
#include "core/script/varref.h"

class QBExecPoint;
class QBScriptPoint;

class QBDelete : public QBStatement {
 public:
  QBDelete() = default;
  // 1, or 0 after parse error 78 (no variable of the name) or 77 (the name of a
  // file, folder or URL).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 143 (file access is disabled), 146 (the name) and 144 (a target
  // that cannot be deleted). A file or folder that cannot be deleted leaves "can't
  // delete that file" in the result.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  enum class Form : uint8_t { kTargets, kVariable, kFile, kFolder, kUrl };
  QBExecStatus deletePath(QBExecPoint& ep);

  Form form_ = Form::kTargets;
  std::unique_ptr<QBVarRef> variable_;
  std::unique_ptr<QBExpression> name_;
  QBTargetList targets_;
};
