// "add", "subtract", "multiply" and "divide": change the number in a container (a
// variable, an element of one, a chunk of a variable or an object's text) by an
// amount. A variable that holds an array is changed element by element.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/errorcodes.h"
#include "core/script/statement.h"
#include "core/script/varref.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBArithmeticCommand : public QBStatement {
 public:
  enum Mode : uint8_t { kAdd, kSubtract, kMultiply, kDivide };

  explicit QBArithmeticCommand(Mode mode) : mode_(mode) {}
  // add amount [to] destination, subtract amount [from] destination, multiply
  // destination [by] amount, divide destination [by] amount. 1, or 0 after the
  // mode's parse error for the amount, the linking word or the destination.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after the mode's execution error (the amount,
  // the array operation, an array amount for a plain destination, the destination's
  // value, the store, an overflow, a division by zero); the destination then keeps
  // its value.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBParseResult parseAmount(QBScriptPoint& sp);
  QBParseResult parseDestination(QBScriptPoint& sp);
  // The destination's value as a number in `value`; false when it is none.
  bool destinationNumber(QBExecPoint& ep, double& value);
  QBExecStatus fail(QBExecError code);

  std::unique_ptr<QBExpression> amount_;
  // The destination: a chunk, or a whole variable or element kept without its chunk.
  std::unique_ptr<QBChunk> container_;
  std::unique_ptr<QBVarRef> variable_;
  Mode mode_;
};
