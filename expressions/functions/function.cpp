/*
 * Supplies the shared parts of the function nodes: reading a call without parameters, reporting a
 * failed parse, and turning a parameter into a number. Parsing records the node's position first,
 * because evalReal later reports its errors at that line and column.
 */
#include "expressions/functions/function.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"

QBParseResult QBFunction::parse(QBScriptPoint& sp, bool the) { return parse_no_params(sp, the); }

QBEvalStatus QBFunction::eval(QBExecPoint& ep) {
  (void)ep;
  return QBEvalStatus::kError;
}

QBParseResult QBFunction::parse_no_params(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (the) return QBParseResult::kOk;
  QBScanResult result = sp.skip(QB_TABLE_MAIN, QB_KT_OPEN_PAREN);
  if (result == QBScanResult::kOk) result = sp.skip(QB_TABLE_MAIN, QB_KT_CLOSE_PAREN);
  if (result == QBScanResult::kOk) return QBParseResult::kOk;
  // A scan that ended in kError adds nothing here; the parameter error is for a token that is
  // merely not the expected parenthesis.
  if (result != QBScanResult::kError) QBparseerrors.addParse(QB_PE_FUNCTION_NO_PARAMS, sp);
  return QBParseResult::kFailed;
}

QBParseResult QBFunction::parseFailed(QBScriptPoint& sp, QBParseError code) {
  QBparseerrors.addParse(code, sp);
  return QBParseResult::kFailed;
}

bool QBFunction::evalReal(QBExpression& param, QBExecPoint& ep, double& value, QBExecError code) {
  // A number written in the script or a variable holding one needs no exec point.
  const QBFastPath direct = param.evalNumber(value);
  if (direct == QBFastPath::kDone) return true;
  // Only kNotDone leads to a full evaluation; any other answer from the fast path fails at once.
  bool ok = direct == QBFastPath::kNotDone && param.eval(ep) != QBEvalStatus::kError;
  if (ok) {
    switch (ep.kind) {
      case QB_VALUE_NUMBER:
      // A value holding both forms already has its number, so its text is not read again.
      case QB_VALUE_BOTH: value = ep.number; break;
      case QB_VALUE_STRING:
        ok = ep.stringToNumber();
        value = ep.number;
        break;
      case QB_VALUE_UNDEFINED: value = 0; break;
      case QB_VALUE_ARRAY: ok = false; break;
    }
  }
  if (!ok) QBexecerrors.addExec(code, line_, column_);
  return ok;
}
