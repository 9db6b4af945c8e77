/*
 * Parses the optional button and modifier clauses of statements, and evaluates a button number, a
 * text or a point when they run. An absent clause is no error: the parsers leave the caller's
 * variable as it was, and the button evaluation then keeps the caller's preset number. A point is
 * first evaluated as text in the caller's value, so a failed parse can quote that text in its
 * error.
 */
#include "commands/events/userinput.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/script/statement.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"

namespace {

constexpr uint16_t kWith = 7;           // "with" of the repeat table
constexpr uint16_t kButtonWord = 47;    // "button" of the main table

}  // namespace

QBParseResult input_parse_button(QBScriptPoint& sp, std::unique_ptr<QBExpression>& button, QBParseError code) {
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kError) {
    QBparseerrors.addParse(code, sp);
    return QBParseResult::kFailed;
  }
  const QBScanResult found = sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, kButtonWord);
  if (found == QBScanResult::kError) {
    QBparseerrors.addParse(code, sp);
    return QBParseResult::kFailed;
  }
  if (found != QBScanResult::kOk) return QBParseResult::kOk;
  if (sp.parseExpression(false, false, button) == QBScanResult::kError) {
    QBparseerrors.addParse(code, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBParseResult input_parse_modifiers(QBStatement& statement, QBScriptPoint& sp, uint8_t& modifiers) {
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) != QBScanResult::kOk) return QBParseResult::kOk;
  return statement.parseModifiers(sp, modifiers);
}

bool input_eval_button(QBExpression* expression, QBExecPoint& ep, uint16_t& button, QBExecError code, uint32_t line,
                       uint32_t column) {
  if (expression == nullptr) return true;
  if (expression->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(code, line, column);
    return false;
  }
  uint16_t number = 0;
  // The conversion is handed the error code and position, so a failure adds no second error here.
  if (!ep.getUInt16(number, line, column, code)) return false;
  // The button state has one bit per button: a number beyond it names none.
  if (number < 1 || number > QB_MAX_MOUSE_BUTTON) {
    // With the limit at 8, the numbers 0 and 9 end here while 1 and 8 pass. The assignment comes
    // after this check, so a bad number leaves the caller's preset alone.
    QBexecerrors.addExec(code, line, column);
    return false;
  }
  button = number;
  return true;
}

// Adds no execution error itself, so the caller must report a false return with its own code.
bool input_eval_text(QBExpression& expression, QBExecPoint& ep, QBExecPoint& value) {
  value.settingsFrom(ep);
  if (expression.eval(value) == QBEvalStatus::kError) return false;
  if (value.kind == QB_VALUE_NUMBER) return value.numberToString();
  // An array or an undefined value counts as empty text, not as a failure.
  if (value.kind == QB_VALUE_ARRAY || value.kind == QB_VALUE_UNDEFINED) {
    value.clear();
    return true;
  }
  return value.grabString();
}

bool input_eval_point(QBExpression& expression, QBExecPoint& ep, QBExecPoint& value, int16_t& x, int16_t& y,
                      QBExecError code, QBExecError not_point, uint32_t line, uint32_t column) {
  if (!input_eval_text(expression, ep, value)) {
    QBexecerrors.addExec(code, line, column);
    return false;
  }
  if (!util_parse_point(value.getString(), x, y)) {
    QBexecerrors.add(not_point, line, column, value.getString());
    return false;
  }
  return true;
}
