// The array arithmetic functions: matrixMultiply(a, b) and transpose(a), whose
// parameters name array variables; the result is a new array the exec point owns.
#pragma once

#include "expressions/functions/function.h"

class QBMatrixmultiply final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param left_;
  Param right_;
};

class QBTranspose final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param source_;
};
