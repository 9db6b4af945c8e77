// "select": objects ("select button 1 and field 2"), the whole text of a field or a
// place in it ("select text of field 1", "select after text of field 1"), or
// nothing ("select empty").
#pragma once

#include <cstdint>

#include "commands/editing/targets.h"
#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBSelect : public QBStatement {
 public:
  QBSelect() = default;
  // 1, or 0 after parse error 363 (nothing follows) or 365 (the targets).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution error 523 for a target that names nothing that can be selected (a
  // piece of text smaller than a field's whole text is among them).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBTargetList targets_;
  uint16_t preposition_ = 0;  // 1 after, 4 before, 0 the targets themselves
  bool text_ = false;
};
