// The bit operators "bitand", "bitxor", "bitor" and the prefix "bitnot". Each
// operand is rounded half away from zero to 32 bits; the result is the unsigned
// 32-bit and, exclusive or, or, or complement (0 to 4294967295).
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "core/script/expression.h"
#include "core/values/scratchpoint.h"

class QBBitOperator : public QBOperator {
 public:
  // leftError 0: a prefix operator with its operand on the right.
  QBBitOperator(QBExecError leftError, QBExecError rightError, int32_t rank)
      : left_error_(leftError), right_error_(rightError) {
    setRank(rank);
  }
  QBEvalStatus eval(QBExecPoint& ep) override;

 protected:
  virtual uint32_t combine(uint32_t x, uint32_t y) const = 0;

 private:
  // Evaluates the right operand into value (ep itself for the prefix form) and sets
  // the result combined with the left bits x.
  QBEvalStatus evalRight(QBExecPoint& ep, QBExecPoint& value, uint32_t x);

  QBExecError left_error_;
  QBExecError right_error_;
  QBScratchPoint scratch_;  // the right operand's value beside the left one
};

class QBBitNot final : public QBBitOperator {
 public:
  QBBitNot();

 protected:
  uint32_t combine(uint32_t x, uint32_t y) const override;
};

class QBBitAnd final : public QBBitOperator {
 public:
  QBBitAnd();

 protected:
  uint32_t combine(uint32_t x, uint32_t y) const override;
};

class QBBitXor final : public QBBitOperator {
 public:
  QBBitXor();

 protected:
  uint32_t combine(uint32_t x, uint32_t y) const override;
};

class QBBitOr final : public QBBitOperator {
 public:
  QBBitOr();

 protected:
  uint32_t combine(uint32_t x, uint32_t y) const override;
};
