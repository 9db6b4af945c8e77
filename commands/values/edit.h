// "edit the script of button 1": asks the script editor to open an object's script,
// by sending "editScript" with the object's long id to the current card.
#pragma once

#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBEdit : public QBStatement {
 public:
  QBEdit() = default;
  // An optional "the", a property word (any: "edit the name of" opens the script
  // too), "of" and the object. 1, or 0 after parse error 94 (no property word), 93
  // (no "of") or 95 (the object).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kError after execution error 179 (no such object).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;
};
