// QBChunkCount: "the number of <plural> of <container>", the count of the lines,
// items, words, tokens or chars of a text ("the number of words of line 2 of v") or
// of the objects of a kind ("the number of card buttons of card 2").
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/expression.h"
#include "expressions/chunks/chunk.h"

class QBChunkCount : public QBExpression {
 public:
  QBChunkCount() = default;

  // Reads from the word after "number": "of", an optional "card" or "background",
  // the plural word, then "of", "on" or "in" and the container. 1, or 0 after parse error
  // 292 (a text kind without a container), 297 (no "of" after one) or 289 (the
  // container does not parse).
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  // The count as a number; 0 after execution error 417 (behind the chunk's own).
  QBEvalStatus eval(QBExecPoint& ep) override;

  // Whether the words at the scanner's position, after "the number", are a plural
  // form: "of", an optional "card" or "background" and a plural word. The position is
  // left as it was.
  static bool follows(QBScriptPoint& sp);

 private:
  std::unique_ptr<QBChunk> target_;  // null: the default stack (object kinds only)
  int32_t kind_ = 0;
  uint32_t written_kind_ = 0;
};
