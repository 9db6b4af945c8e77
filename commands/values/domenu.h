// "domenu": does what an item of the standard menus does, by running that item's
// script in the context of the running object ("doMenu "Paste"", any letter case).
#pragma once

#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBDoMenu : public QBStatement {
 public:
  QBDoMenu() = default;
  // 1, or 0 after parse error 85.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (an unknown item leaves 'doMenu "<item>" not implemented' in the
  // result), or QBExecStatus::kError after execution error 169 (the item).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> item_;
};
