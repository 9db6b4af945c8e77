/*
 * Reads and replaces the value an exec point holds, going by its kind; QB_VALUE_BOTH counts as a
 * number and as a text. Numeric operands pass through operand_number, whose slow path is
 * operand_convert_number, and operand_bits builds on it. Those report failures in QBexecerrors,
 * while the other functions only return false and leave the report to the caller.
 */
#include "expressions/base/operands.h"

#include <cmath>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"
#include "core/values/variable.h"

namespace {

// Execution error for a text that is no number; the operator's own code follows it.

bool has_text(const QBExecPoint& ep) {
  return ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH;
}

}  // namespace

bool operand_convert_number(QBExecPoint& ep, double& value, uint32_t line, uint32_t column,
                            QBExecError code) {
  switch (ep.kind) {
    case QB_VALUE_NUMBER:
    case QB_VALUE_BOTH:
      value = ep.number;
      return true;
    case QB_VALUE_ARRAY:
      QBexecerrors.addExec(code, line, column);
      return false;
    case QB_VALUE_UNDEFINED:
      // Only the switch ends here: the cleared value goes on to stringToNumber like an empty text
      // and comes out as 0.
      ep.clear();
      break;
    case QB_VALUE_STRING:
      break;
  }
  if (!ep.stringToNumber()) {
    QBexecerrors.add(QB_EE_NOT_A_NUMBER, line, column, ep.getString());
    QBexecerrors.add(code, line, column, ep.getString());
    return false;
  }
  value = ep.number;
  return true;
}

bool operand_bits(QBExecPoint& ep, uint32_t& value, uint32_t line, uint32_t column,
                  QBExecError code) {
  double number;
  if (!operand_number(ep, number, line, column, code)) return false;
  // Adding half away from zero before cutting the fraction turns 2.5 into 3 and -2.5 into -3.
  const double rounded = std::trunc(number < 0 ? number - 0.5 : number + 0.5);
  // A number beyond 32 bits wraps modulo 2^32; infinity and NaN have no bits.
  if (!std::isfinite(rounded)) {
    QBexecerrors.addExec(code, line, column);
    return false;
  }
  constexpr double kWord = 4294967296.0;
  // Wrapping comes before the cast because converting a double outside the range of uint32_t is
  // undefined. fmod keeps the sign, so -1 stays -1 and becomes 4294967295 below, while 4294967298
  // becomes 2.
  double wrapped = std::fmod(rounded, kWord);
  if (wrapped < 0) wrapped += kWord;
  value = static_cast<uint32_t>(wrapped);
  return true;
}

bool operand_text(QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER) return ep.numberToString();
  if (!has_text(ep)) ep.clear();
  return true;
}

bool operand_number_or_zero(QBExecPoint& ep, double& number) {
  switch (ep.kind) {
    case QB_VALUE_NUMBER:
    case QB_VALUE_BOTH:
      number = ep.number;
      return true;
    case QB_VALUE_UNDEFINED:
      number = 0;
      return true;
    case QB_VALUE_STRING:
      if (ep.length == 0) {
        number = 0;
        return true;
      }
      // The result goes straight to number and no error is added, unlike in
      // operand_convert_number.
      return util_strtonum(ep.getString(), number, ep.convertOctals);
    case QB_VALUE_ARRAY:
      return false;
  }
  return false;
}

bool operand_own_text(QBExecPoint& ep) {
  if (!operand_text(ep)) return false;
  // Only a non-empty text outside the exec point's own buffer still has to be copied.
  if (ep.length == 0 || ep.textInBuffer()) return true;
  return ep.grabString();
}

bool operand_is_true(const QBExecPoint& ep) {
  return has_text(ep) && util_equal_nocase(ep.getString(), QBtruestring);
}

// Borrows the characters of the global constant without a copy; the kind is set to string alone,
// so an old number isn't read.
void set_boolean_result(QBExecPoint& ep, bool value) {
  if (ep.ownsArray) ep.clear();
  const QBString& text = value ? QBtruestring : QBfalsestring;
  ep.text = text.sptr;
  ep.length = text.length;
  ep.kind = QB_VALUE_STRING;
}

void set_static_text(QBExecPoint& ep, const QBString& text) {
  ep.clear();
  ep.text = text.sptr;
  ep.length = text.length;
  ep.kind = QB_VALUE_STRING;
}

bool own_array(QBExecPoint& ep) {
  if (ep.ownsArray) return true;
  if (ep.array == nullptr) return false;
  QBVariable* copy = new QBVariable;
  if (copy == nullptr) return false;
  if (!copy->copyCtor(*ep.array)) {
    // The exec point hasn't been touched yet, so after a failed copy it still holds the borrowed
    // array.
    delete copy;
    return false;
  }
  ep.setArray(copy, true);
  return true;
}
