// The vocabulary of the script language: 31 static keyword tables, each sorted by
// lower-case name in byte order and searched by number, and the table of built-in
// constants. A row's code is what the rest of the engine works with (a statement id,
// function id, operator id, property id, chunk or object type code, or a clause mode).
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

enum QBKeywordType : uint32_t {
  QB_KT_PLAIN = 0,         // the code alone matters
  QB_KT_HANDLER = 3,       // "on" 1, "function" 2, "getprop" 3, "setprop" 4
  QB_KT_COMMAND = 4,       // the code is the statement id
  QB_KT_CASE = 5,
  QB_KT_CATCH = 6,
  QB_KT_DEFAULT = 7,
  QB_KT_THEN = 8,
  QB_KT_ELSE = 9,
  QB_KT_END = 10,          // "end"; also "tool" among the tools
  QB_KT_THE = 12,
  QB_KT_CHUNK = 13,        // chunk or object word, or a mode word of a clause table
  QB_KT_FINALLY = 14,
  QB_KT_FUNCTION = 15,     // the code is the function id
  QB_KT_TOOL = 16,         // the code is the tool number
  QB_KT_UNARY = 17,        // the code is the operator id
  QB_KT_BINARY = 18,       // the code is the operator id
  QB_KT_PLUS_MINUS = 19,   // "+" or "-": unary or binary by position
  QB_KT_OPEN_PAREN = 20,
  QB_KT_CLOSE_PAREN = 21,
  QB_KT_PROPERTY = 22,     // the code is the property id
  QB_KT_PREPOSITION = 23,  // "after", "as", "at", "before", "by", "into", "onto", "without"
  QB_KT_OF = 24,           // "of", "on"
  QB_KT_IN = 25,
  QB_KT_TO = 26,           // "to", "rel", "relative"
  QB_KT_FROM = 27,
  QB_KT_PLURAL = 28,       // the code is the type code of the singular
  QB_KT_DECLARATION = 29,  // the code is the statement id of the declaring command
  QB_KT_VISUAL = 30,       // visual-effect word
};

// The tables by number.
enum QBKeywordTableId : uint16_t {
  QB_TABLE_ACCEPT = 0,         // accept
  QB_TABLE_REQUEST = 1,        // Apple event keys of request
  QB_TABLE_DIALOG = 2,         // dialog kinds of answer and ask
  QB_TABLE_COMMAND = 3,        // commands and structure words
  QB_TABLE_CONVERT = 4,        // date and time forms of convert
  QB_TABLE_EXIT = 5,           // targets of exit and next
  QB_TABLE_FORMAT = 6,         // formats of import and export
  QB_TABLE_MAIN = 7,           // every word that may begin or join an expression
  QB_TABLE_FIND = 8,           // modes of find
  QB_TABLE_FLIP = 9,           // directions of flip
  QB_TABLE_GO = 10,            // destinations of go
  QB_TABLE_HANDLER = 11,       // handler and declaration words
  QB_TABLE_SCRIPT_LAYER = 12,  // front and back of insert and remove
  QB_TABLE_LOCK = 13,          // targets of lock and unlock
  QB_TABLE_MARK = 14,          // words of mark and unmark
  QB_TABLE_OPEN_MODE = 15,     // modes of open
  QB_TABLE_WAIT = 16,          // "messages" and "waiting"
  QB_TABLE_STREAM = 17,        // kinds of open, close, read, write, seek and kill
  QB_TABLE_PLAY = 18,          // words of play
  QB_TABLE_RECORD = 19,        // words of record
  QB_TABLE_REPEAT = 20,        // repeat forms and the clause words for, with, until, while
  QB_TABLE_RESET = 21,         // targets of reset
  QB_TABLE_SHOW = 22,          // targets of show, hide and print
  QB_TABLE_SORT = 23,          // words of sort
  QB_TABLE_START = 24,         // objects of start and stop
  QB_TABLE_CLAUSE = 25,        // clause words of several commands
  QB_TABLE_THERE = 26,         // kinds of 'there is', create, delete, rename, record
  QB_TABLE_TOOL = 27,          // tools of choose
  QB_TABLE_UNIT = 28,          // data units of read, write and 'repeat for each'
  QB_TABLE_IS = 29,            // types of 'is a' and 'is among'
  QB_TABLE_VISUAL = 30,        // words of visual effect
  QB_TABLE_COUNT = 31,
};

struct QBKeyword {
  const char* name;  // static, lower case, NUL-terminated
  QBKeywordType type;
  uint16_t code;
};

// A built-in constant: its text (static; "null" is one NUL byte) and its number, or
// QBnonumber when it has only a text form.
struct QBConstant {
  const char* name;
  QBString text;
  double number;
};

inline constexpr uint16_t QB_CONSTANT_COUNT = 55;

extern const QBKeyword* const keywordtables[QB_TABLE_COUNT];
extern const uint16_t keywordtablesizes[QB_TABLE_COUNT];
extern const QBConstant constanttable[QB_CONSTANT_COUNT];

// Binary search of table `table` for `key` (case-folded; NUL bytes compare like any
// other byte). Null when the key is empty, not there, or the table number is unknown.
const QBKeyword* keyword_lookup(uint16_t table, const char* key, uint32_t length);
// The same search over the constants.
const QBConstant* constant_lookup(const char* key, uint32_t length);

// The names of the rows of `table` that have keyword type `type`, in table order,
// separated by line feeds. `list` becomes a NUL-terminated engine block owned by the
// caller, or null when no row matches; false when memory ran out.
bool keyword_names(uint16_t table, QBKeywordType type, char*& list, uint32_t& length);
// The names of all constants in table order, one per line, as above.
bool constant_names(char*& list, uint32_t& length);
