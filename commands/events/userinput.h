// What click, drag and type share: the clauses that name a mouse button and the
// modifier keys, and the evaluation of a button number and of a point.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/errorcodes.h"
#include "core/script/expression.h"

class QBExecPoint;
class QBScriptPoint;
class QBStatement;

// The highest button number the button state has a bit for.
inline constexpr uint16_t QB_MAX_MOUSE_BUTTON = 8;

// ["with"] ["button" BUTTON]: kOk (button stays null without the word), kFailed after
// parse error `code`.
QBParseResult input_parse_button(QBScriptPoint& sp, std::unique_ptr<QBExpression>& button, QBParseError code);
// ["with" MODIFIERS]: kFailed after the modifier list's own parse error.
QBParseResult input_parse_modifiers(QBStatement& statement, QBScriptPoint& sp, uint8_t& modifiers);
// BUTTON as a number, rounded, into `button` (unchanged without an expression); a
// value that is no number or names no button (1 to QB_MAX_MOUSE_BUTTON) adds
// execution error `code`.
bool input_eval_button(QBExpression* expression, QBExecPoint& ep, uint16_t& button, QBExecError code, uint32_t line,
                       uint32_t column);
// The expression as text (left in `value`) parsed as a point: execution error `code`
// when it cannot be evaluated, `not_point` with the text when it is no point.
bool input_eval_point(QBExpression& expression, QBExecPoint& ep, QBExecPoint& value, int16_t& x, int16_t& y,
                      QBExecError code, QBExecError not_point, uint32_t line, uint32_t column);
// The expression as text in `value`'s own buffer, so that handlers run afterwards
// cannot change it; false when it cannot be evaluated.
bool input_eval_text(QBExpression& expression, QBExecPoint& ep, QBExecPoint& value);
