// "print": cards of a stack (all, marked, a number of them, one card or an area of
// it, into a rectangle of the page) and page breaks. The cards would be placed on
// the page by QBprintpage; this engine reaches no printer, so a print that passes
// its checks ends with "no default printer" in the result and prints nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/expression.h"
#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBPrint : public QBStatement {
 public:
  QBPrint() = default;
  // 1, or 0 after parse error 284 (the reference, or "cards" missing), 285 and 288
  // (the points), 287 ("to") or 286 (the rectangle).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 402 and 407 (the points), 404 and 408 (the rectangle), 403 (the
  // count), 411 (all or marked cards of something that is no stack), 409 (neither a
  // card nor a stack) and 410 (the stack is not open).
  QBExecStatus exec(QBExecPoint& ep) override;

  enum Mode : uint8_t { kAll = 1, kBreak = 2, kOne = 3, kMarked = 4, kCount = 5 };

 private:
  std::unique_ptr<QBChunk> object_;
  std::unique_ptr<QBExpression> count_;
  std::unique_ptr<QBExpression> from_;
  std::unique_ptr<QBExpression> to_;
  std::unique_ptr<QBExpression> into_;
  Mode mode_ = kOne;
};
