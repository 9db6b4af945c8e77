// "reset": the display's cursors, the painting settings, or a template object back
// to a fresh one ("reset templateCard"), and the print settings ("reset printing").
#pragma once

#include <cstdint>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBReset : public QBStatement {
 public:
  QBReset() = default;
  // An optional "the", then a word of the reset table: parse error 33 at the end of
  // the statement, 348 for any other word.
  QBParseResult parse(QBScriptPoint& sp) override;
  // The template of a control class that is not built does not exist: execution
  // error 92, as for a template reached in a chunk.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  uint16_t which_ = 0;  // the code of the word in the reset table
};
