// QBExists: "exists(button 2 of card 3)", "the exists of field "x"": "true" when the
// chunk names an object that is there, else "false"; no error is reported for one
// that is missing.
#pragma once

#include <memory>

#include "expressions/chunks/chunk.h"
#include "expressions/functions/function.h"

class QBExists : public QBFunction {
 public:
  // W "(" chunk ")" or "the" W "of" chunk. 1, or 0 after parse error 124 (no "(" or
  // "of"), 141 (the chunk) or 125 (no ")").
  int parse(QBScriptPoint& sp, bool the) override;
  int eval(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;
};
