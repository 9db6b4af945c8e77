// What the file, process and stream commands share: the kinds of the stream word
// table, the data units, the result texts and the handling of positions.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/qbstring.h"
#include "core/script/statement.h"

class QBExecPoint;
class QBExpression;
class QBScriptPoint;
struct QBStream;

// The codes of the stream word table.
enum QBStreamKind : uint32_t {
  QB_KIND_NONE = 0,
  QB_KIND_DIRECTORY = 1,
  QB_KIND_DRIVER = 2,
  QB_KIND_FILE = 3,
  QB_KIND_PRINTING = 5,
  QB_KIND_PROCESS = 6,
  QB_KIND_SOCKET = 7,
  QB_KIND_STDERR = 8,
  QB_KIND_STDIN = 9,
  QB_KIND_STDOUT = 10,
};

// The codes of the data unit table.
enum QBDataUnit : uint32_t {
  QB_UNIT_CHAR = 1,
  QB_UNIT_INT1 = 2,
  QB_UNIT_INT2 = 3,
  QB_UNIT_INT4 = 4,
  QB_UNIT_INT8 = 5,
  QB_UNIT_ITEM = 6,
  QB_UNIT_LINE = 7,
  QB_UNIT_REAL4 = 8,
  QB_UNIT_REAL8 = 9,
  QB_UNIT_TOKEN = 10,
  QB_UNIT_WORD = 11,
  QB_UNIT_UINT1 = 12,
  QB_UNIT_UINT2 = 13,
  QB_UNIT_UINT4 = 14,
  QB_UNIT_UINT8 = 15,
  QB_UNIT_ELEMENT = 16,
};

// The end-of-file character: as the first character of a position it means the end,
// as the first of a delimiter it reads to the end.
inline constexpr char kEofChar = 0x04;

// Bytes of one value of a binary unit; 1 for the units that are read as bytes.
uint32_t unit_size(uint32_t unit);
// The unit is a number form (int, uint, real).
bool unit_is_number(uint32_t unit);

// The result texts.
extern const char kFileNotOpen[];
extern const char kProcessNotOpen[];
extern const char kWriteError[];
extern const char kSeekError[];
extern const char kEndOfFile[];

// Sets the result variable to `text` (null: empty).
void set_io_result(const char* text);

// The current token is `word` in any case.
bool token_is(const QBScriptPoint& sp, const char* word);

// A position text meaning the end of the data: its first character is the
// end-of-file character, or it is "eof" in any case.
bool position_is_end(const QBString& text);
// The evaluated value as a whole number of bytes; false when it is none (or too large
// for a file offset).
bool position_number(QBExecPoint& ep, int64_t& value);

// The value in `ep` as a name for the lookups without a copy, as name_copy would
// give it: a number is formatted first, an array is the empty name, and a zero byte
// ends the name. Valid while ep's value stays; false when memory ran out.
bool name_text(QBExecPoint& ep, QBString& name);
// The value in `ep` as a NUL-terminated text copy (engine allocator, caller owns); a
// number is formatted first. Null when memory ran out. A name holding a NUL byte
// ends there for the lookups.
char* name_copy(QBExecPoint& ep);

// "with" and an optional clause word ("message", "callback", ...), then an
// expression. 1 when there is no "with", 0 when the expression does not parse.
int parse_message_clause(QBScriptPoint& sp, std::unique_ptr<QBExpression>& message);

// What follows "for" or "until" in a read of a file, process or socket: the count or
// delimiter ("no" or "not" gives none, and a socket clause word may follow it), for
// a count its unit, then an optional "in" time and its unit. 1, or 0 after parse error
// 305 (the count or delimiter) or 448 (the time).
int parse_read_amount(QBScriptPoint& sp, bool counted, std::unique_ptr<QBExpression>& amount,
                      uint32_t& unit, std::unique_ptr<QBExpression>& time, QBTimeUnit& time_unit);
