/*
 * Passes the function code given at construction to the matching QBDate call, which writes the
 * value into the exec point; a failed call becomes an out-of-memory error at the function's place.
 */
#include "expressions/functions/datetime.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/date.h"
#include "core/values/execpoint.h"


QBEvalStatus QBDateFunction::eval(QBExecPoint& ep) {
  bool done;
  switch (function_) {
    case QB_FN_DATE: done = QBDate::currentDate(0, ep); break;
    case QB_FN_TIME: done = QBDate::currentTime(0, ep); break;
    case QB_FN_DATEFORMAT: done = QBDate::dateFormat(0, ep); break;
    case QB_FN_MONTHNAMES: done = QBDate::monthNames(0, ep); break;
    // A code with no case above gives the weekday names.
    default: done = QBDate::weekdayNames(0, ep); break;
  }
  if (!done) QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
  return done ? QBEvalStatus::kOk : QBEvalStatus::kError;
}
