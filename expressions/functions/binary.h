// binaryEncode and binaryDecode: script values packed into bytes and unpacked into
// variables by a format of one-letter items, each with an optional count (digits, or
// "*" for all).
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

class QBParameter;

// One item of a format: a letter and its count.
struct QBBinaryItem {
  char letter = 0;
  bool all = false;    // "*"
  uint64_t count = 1;  // when not all; no digits mean 1
};

// Reads the item at `at` (before `end`) and moves past it: false when none is left,
// and with `overflow` set when its digits pass 32 bits.
bool binary_format_item(const char*& at, const char* end, QBBinaryItem& item, bool& overflow);

// binaryEncode(format, value 1, value 2, ...): the bytes.
class QBBinaryencode final : public QBFunction {
 public:
  ~QBBinaryencode() override;
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  // Fails after adding its error.
  bool encode(QBExecPoint& ep);

  QBParameter* params_ = nullptr;  // owned list: the format, then the values
};

// binaryDecode(format, data, variable 1, variable 2, ...): the number of values stored.
class QBBinarydecode final : public QBFunction {
 public:
  ~QBBinarydecode() override;
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBParameter* params_ = nullptr;  // owned list: the format, the data, then the variables
};
