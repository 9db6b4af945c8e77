// The functions of one object: "exists(button 2 of card 3)", "the exists of field
// "x"" ("true" when the chunk names an object that is there, else "false"; no error is
// reported for one that is missing) and textHeightSum, the height its text takes.
#pragma once

#include <memory>

#include "expressions/chunks/chunk.h"
#include "expressions/functions/function.h"

// A function whose parameter is an object: W "(" chunk ")" or "the" W "of" chunk.
class QBObjectFunction : public QBFunction {
 public:
  // 1, or 0 after parse error 124 (no "(" or "of"), 141 (the chunk) or 125 (no ")").
  QBParseResult parse(QBScriptPoint& sp, bool the) override;

 protected:
  std::unique_ptr<QBChunk> object_;
};

class QBExists final : public QBObjectFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};

// textHeightSum(field): the formattedHeight of the object.
class QBTextheightsum final : public QBObjectFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};
