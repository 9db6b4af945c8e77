// "enable", "disable", "hilite" and "unhilite" (also "dehilite"): set the disabled
// or hilite property of each target ("disable button 1 and button 2").
#pragma once

#include <cstdint>

#include "commands/editing/targets.h"
#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBEnable : public QBStatement {
 public:
  enum Kind : uint8_t { kEnable, kDisable, kHilite, kUnhilite };
  explicit QBEnable(Kind kind) : kind_(kind) {}
  // 1, or 0 after parse error 79 (the targets).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Each target in turn; one that names no object (execution error 77) or refuses
  // the property stops the list.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBTargetList targets_;
  Kind kind_;
};
