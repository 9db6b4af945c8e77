// The steps every operator node shares: reading an operand's value as a number, a
// text or a boolean, setting a number or boolean result, and copying an array value
// so that element-wise arithmetic works on a value of its own.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "core/values/execpoint.h"

// The value as a number: a text is converted (a failure adds 618 and then code with
// the text); an empty or undefined value is 0; an array adds code alone.
bool operand_convert_number(QBExecPoint& ep, double& value, uint32_t line, uint32_t column,
                            QBExecError code);
// The value as a number, as operand_convert_number; inline for the common case of a
// value that is a number already.
inline bool operand_number(QBExecPoint& ep, double& value, uint32_t line, uint32_t column,
                           QBExecError code) {
  if (ep.kind == QB_VALUE_NUMBER || ep.kind == QB_VALUE_BOTH) {
    value = ep.number;
    return true;
  }
  return operand_convert_number(ep, value, line, column, code);
}
// As operand_number, then rounded half away from zero and taken modulo 2^32 (a
// negative number as its unsigned 32-bit pattern); infinity and NaN add code.
bool operand_bits(QBExecPoint& ep, uint32_t& value, uint32_t line, uint32_t column,
                  QBExecError code);
// The value as a text of its own: a number is formatted, an undefined value or an
// array reads as empty, and a text borrowed from elsewhere is copied into the exec
// point's buffer, so that evaluating a second operand cannot pull it away. False
// when memory ran out.
bool operand_own_text(QBExecPoint& ep);
// The value as a text that may stay borrowed; false when memory ran out.
bool operand_text(QBExecPoint& ep);
// The value as a number, where the empty text and nothing are 0 (the number items of
// format strings); false for an array or a text that is no number.
bool operand_number_or_zero(QBExecPoint& ep, double& number);
// The value is the text "true" in any case.
bool operand_is_true(const QBExecPoint& ep);

// Results: a number only, or the static text "true" or "false". An array the exec
// point owned is freed.
inline void set_number_result(QBExecPoint& ep, double value) {
  if (ep.ownsArray) ep.clear();
  ep.number = value;
  ep.kind = QB_VALUE_NUMBER;
}
void set_boolean_result(QBExecPoint& ep, bool value);
// A text that outlives the exec point (a literal or a constant table's entry).
void set_static_text(QBExecPoint& ep, const QBString& text);

// The exec point's array becomes one it owns: a borrowed array is copied, an owned
// one (an intermediate result) is kept. False when memory ran out.
bool own_array(QBExecPoint& ep);
