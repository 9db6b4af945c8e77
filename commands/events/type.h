// "type TEXT [with MODIFIERS]": the default stack receives the text key by key as if
// the user typed it, typingRate milliseconds apart, with the modifier keys held.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBType : public QBStatement {
 public:
  QBType() = default;
  // 1, or 0 after parse error 428 (the text) or an error of the modifier list.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal once every character is typed; QBExecStatus::kError after execution
  // error 604 (the text) or 603 (the wait between keys was cut short, or the stack
  // went away while typing). The modifier state is restored in every case.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> text_;
  uint8_t modifiers_ = 0;
};
