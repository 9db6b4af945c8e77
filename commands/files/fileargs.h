// What the file commands (import, export, launch, rename) share: a word of a keyword
// table, a name evaluated to a C text, and the result they leave.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"

class QBExecPoint;
class QBExpression;
class QBScriptPoint;
struct QBKeyword;

// Reads the next token when it is a word of `table`: true with its row, or false with
// nothing read.
bool next_in_table(QBScriptPoint& sp, uint16_t table, const QBKeyword*& row);

// The expression's text ended by a zero byte (so it ends at its first zero byte); an
// array or nothing gives the empty text. Null after execution error `code`.
QBOwnedText eval_c_text(QBExpression& expression, QBExecPoint& ep, QBExecError code, uint32_t line,
                        uint32_t column);

// The result the command leaves: the text, or empty.
void set_result_text(const QBString& text);
