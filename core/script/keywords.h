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
// Operator ids: the codes of the operator rows of the main keyword table.
enum QBOperatorId : uint16_t {
  QB_OP_GROUPING = 1,   // "("
  QB_OP_NOT = 2,        // "not", "no"
  QB_OP_BITNOT = 3,
  QB_OP_POW = 4,        // "^"
  QB_OP_THERE = 5,      // 'there is'
  QB_OP_TIMES = 6,
  QB_OP_OVER = 7,       // "/"
  QB_OP_DIV = 8,
  QB_OP_MOD = 9,
  QB_OP_PLUS = 10,
  QB_OP_MINUS = 11,
  QB_OP_CONCAT = 12,        // "&"
  QB_OP_CONCAT_SPACE = 13,  // "&&"
  QB_OP_LESS = 14,
  QB_OP_LESS_EQUAL = 15,
  QB_OP_GREATER_EQUAL = 16,
  QB_OP_GREATER = 17,
  QB_OP_CONTAINS = 18,
  QB_OP_NOT_EQUAL = 19,
  QB_OP_EQUAL = 20,
  QB_OP_IS = 21,
  QB_OP_BITAND = 22,
  QB_OP_BITXOR = 23,
  QB_OP_BITOR = 24,
  QB_OP_AND = 25,
  QB_OP_OR = 26,
  QB_OP_LAST = QB_OP_OR,
};

// Command ids: the codes of the command rows of the main keyword table (synonyms
// share one); the statement factory makes a statement of each.
enum QBCommandId : uint16_t {
  QB_CMD_ACCEPT = 1,
  QB_CMD_ADD = 2,
  QB_CMD_ANSWER = 3,
  QB_CMD_ASK = 4,
  QB_CMD_BEEP = 5,
  QB_CMD_BREAK = 6,
  QB_CMD_BREAKPOINT = 7,
  QB_CMD_CALL = 8,
  QB_CMD_CANCEL = 9,
  QB_CMD_CHOOSE = 10,
  QB_CMD_CLICK = 11,
  QB_CMD_CLONE = 12,
  QB_CMD_CLOSE = 13,
  QB_CMD_COMBINE = 14,
  QB_CMD_COMPACT = 15,
  QB_CMD_CONSTANT = 16,
  QB_CMD_CONVERT = 17,
  QB_CMD_COPY = 18,
  QB_CMD_CREATE = 19,  // "new"
  QB_CMD_CROP = 20,
  QB_CMD_CUT = 21,
  QB_CMD_DEBUGDO = 22,
  QB_CMD_DEFINE = 23,
  QB_CMD_DELETE = 24,  // "clear"
  QB_CMD_DISABLE = 25,
  QB_CMD_DIVIDE = 26,
  QB_CMD_DO = 27,
  QB_CMD_DOMENU = 28,
  QB_CMD_DRAG = 29,
  QB_CMD_EDIT = 30,
  QB_CMD_ENABLE = 31,
  QB_CMD_EXIT = 32,
  QB_CMD_EXPORT = 33,
  QB_CMD_FILTER = 34,
  QB_CMD_FIND = 35,
  QB_CMD_FLIP = 36,
  QB_CMD_FOCUS = 37,
  QB_CMD_GET = 38,
  QB_CMD_GLOBAL = 39,
  QB_CMD_GO = 40,
  QB_CMD_GRAB = 41,
  QB_CMD_GROUP = 42,
  QB_CMD_HIDE = 43,
  QB_CMD_HILITE = 44,
  QB_CMD_IF = 45,
  QB_CMD_IMPORT = 46,
  QB_CMD_INSERT = 47,
  QB_CMD_INTERSECT = 48,
  QB_CMD_KILL = 49,
  QB_CMD_LAUNCH = 50,
  QB_CMD_LIBRARY = 51,
  QB_CMD_LOCAL = 52,
  QB_CMD_LOAD = 53,
  QB_CMD_LOCK = 54,
  QB_CMD_MARK = 55,
  QB_CMD_MODAL = 56,
  QB_CMD_MODELESS = 57,
  QB_CMD_MOVE = 58,
  QB_CMD_MULTIPLY = 59,
  QB_CMD_NEXT = 60,
  QB_CMD_OPEN = 61,
  QB_CMD_OPTION = 62,
  QB_CMD_PALETTE = 63,
  QB_CMD_PASS = 64,
  QB_CMD_PASTE = 65,
  QB_CMD_PLACE = 66,
  QB_CMD_PLAY = 67,
  QB_CMD_POP = 68,
  QB_CMD_POPUP = 69,
  QB_CMD_POST = 70,
  QB_CMD_PREPARE = 71,
  QB_CMD_PRINT = 72,
  QB_CMD_PULLDOWN = 73,
  QB_CMD_PUSH = 74,
  QB_CMD_PUT = 75,
  QB_CMD_QUIT = 76,
  QB_CMD_READ = 77,
  QB_CMD_RECORD = 78,
  QB_CMD_REDO = 79,
  QB_CMD_REMOVE = 81,
  QB_CMD_RENAME = 82,
  QB_CMD_REPEAT = 83,
  QB_CMD_REPLACE = 84,
  QB_CMD_REPLY = 85,
  QB_CMD_REQUEST = 86,
  QB_CMD_RESET = 87,
  QB_CMD_RETURN = 88,
  QB_CMD_REVERT = 89,
  QB_CMD_ROTATE = 90,
  QB_CMD_SAVE = 91,
  QB_CMD_SEEK = 92,
  QB_CMD_SELECT = 93,
  QB_CMD_SEND = 94,
  QB_CMD_SET = 95,
  QB_CMD_SHOW = 96,
  QB_CMD_SORT = 97,
  QB_CMD_SPLIT = 98,
  QB_CMD_START = 99,
  QB_CMD_STOP = 100,  // "release"
  QB_CMD_SUBTRACT = 101,
  QB_CMD_SWITCH = 102,
  QB_CMD_THROW = 103,
  QB_CMD_TOPLEVEL = 104,
  QB_CMD_TRY = 106,
  QB_CMD_TYPE = 107,
  QB_CMD_UNDEFINE = 108,
  QB_CMD_UNDO = 109,
  QB_CMD_UNGROUP = 110,
  QB_CMD_UNHILITE = 111,  // "dehilite"
  QB_CMD_UNION = 112,
  QB_CMD_UNLOAD = 113,
  QB_CMD_UNLOCK = 114,
  QB_CMD_UNMARK = 115,
  QB_CMD_VISUAL = 116,
  QB_CMD_WAIT = 117,
  QB_CMD_WRITE = 118,
};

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
