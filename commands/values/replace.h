// "replace": replaces every occurrence of a text in a container (a variable, a chunk of
// one, a field or any other container put writes into) by another text.
// Matches do not overlap: scanning goes on after each one.
#pragma once

#include <memory>

#include "commands/values/container.h"
#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBReplace : public QBStatement {
 public:
  QBReplace() = default;
  // 1, or 0 after parse error 340 (the search or replacement text) or 339 (the
  // container).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 497 (the search text
  // fails or is empty), 498 (the replacement), 499 (the container) or 496 (the new
  // text cannot be stored).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> search_;
  std::unique_ptr<QBExpression> replacement_;
  QBContainer container_;
};
