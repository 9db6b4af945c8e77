// format(template, value 1, ...): a text built from a template in the manner of the C
// library's printf, with backslash escapes turned into bytes. Every conversion is
// formatted by the engine itself and sized from its width and precision.
#pragma once

#include "expressions/functions/function.h"

class QBParameter;

class QBFormat final : public QBFunction {
 public:
  ~QBFormat() override;
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBParameter* params_ = nullptr;  // owned list: the template, then the values
};
