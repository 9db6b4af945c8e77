// The date and time functions without parameters: "the date", "time()", "the
// dateFormat", "the monthNames", "the weekdayNames", in their forms without a
// modifier (the modifier forms are properties).
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

class QBDateFunction final : public QBFunction {
 public:
  explicit QBDateFunction(uint16_t function) : function_(function) {}
  // The value of the date unit; 0 after execution error 1 when it cannot be written.
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  uint16_t function_;  // QB_FN_DATE, QB_FN_TIME, QB_FN_DATEFORMAT, QB_FN_MONTHNAMES, QB_FN_WEEKDAYNAMES
};
