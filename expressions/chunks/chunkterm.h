// QBChunkTerm: one term of a chunk expression, a kind word with its selector
// ("line 3", "card id 1004", "the first button", "char 2 to 5"). The codes of kinds
// and modes are those of the chunk words of the main keyword table.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/memory.h"
#include "core/base/nodememory.h"
#include "core/script/expression.h"

class QBVariable;

// The chunk words: object kinds share the object type codes, text kinds follow.
enum QBChunkKind : int32_t {
  QB_CHUNK_URL = 29,
  QB_CHUNK_URLHEADER = 30,
  QB_CHUNK_ALIAS = 31,
  QB_CHUNK_STACK = 39,
  QB_CHUNK_AUDIOCLIP = 40,
  QB_CHUNK_VIDEOCLIP = 41,
  QB_CHUNK_BACKGROUND = 42,
  QB_CHUNK_CARD = 43,
  QB_CHUNK_MARKED = 44,  // "marked cards": only counted
  QB_CHUNK_GROUP = 45,
  QB_CHUNK_CONTROL = 46,  // any control
  QB_CHUNK_BUTTON = 47,
  QB_CHUNK_MENU = 48,
  QB_CHUNK_SCROLLBAR = 49,
  QB_CHUNK_PLAYER = 50,
  QB_CHUNK_IMAGE = 51,
  QB_CHUNK_GRAPHIC = 52,
  QB_CHUNK_EPS = 53,
  QB_CHUNK_MAGNIFIER = 54,
  QB_CHUNK_COLORPALETTE = 55,
  QB_CHUNK_FIELD = 56,
  QB_CHUNK_LINE = 57,
  QB_CHUNK_ITEM = 58,
  QB_CHUNK_WORD = 59,
  QB_CHUNK_TOKEN = 60,
  QB_CHUNK_CHAR = 61,
};

// How a term selects: an ordinal word (7 to 24), by id, by the value of its start
// expression (a number or a name), or a range from start to end.
enum QBChunkMode : int32_t {
  QB_CHUNK_MODE_NONE = 0,  // only while the term is being built
  QB_CHUNK_ORDINAL_FIRST_CODE = 7,
  QB_CHUNK_RECENT = 8,
  QB_CHUNK_THIS = 9,
  QB_CHUNK_FIRST = 10,
  QB_CHUNK_TENTH = 19,
  QB_CHUNK_LAST = 20,
  QB_CHUNK_NEXT = 21,
  QB_CHUNK_PREV = 22,
  QB_CHUNK_MIDDLE = 23,
  QB_CHUNK_ANY = 24,
  QB_CHUNK_BY_ID = 26,
  QB_CHUNK_BY_EXPRESSION = 27,
  QB_CHUNK_RANGE = 28,
  // A text term's selector written as a number in the script: kept in the term as
  // the rounded number (literalNumber), without a start.
  QB_CHUNK_BY_NUMBER = 29,
};

inline bool qb_chunk_is_text_kind(int32_t kind) {
  return kind >= QB_CHUNK_LINE && kind <= QB_CHUNK_CHAR;
}
inline bool qb_chunk_is_ordinal(int32_t mode) {
  return mode >= QB_CHUNK_ORDINAL_FIRST_CODE && mode <= QB_CHUNK_ANY;
}

// Where the last read of a term stopped in a variable's text: the start offset of
// the chunk with that index inside that range. Valid while the variable's stamp and
// the text's place and length stay as they were, so that reading line i, then line
// i + 1, of an unchanged text goes on from there instead of from the start.
struct QBChunkPosition : QBNodeAllocated {
  const QBVariable* variable = nullptr;  // borrowed; only compared, never followed
  uint64_t stamp = 0;                    // 0: nothing kept
  const char* text = nullptr;            // borrowed; only compared
  uint32_t length = 0;
  uint32_t rangeStart = 0;
  uint32_t rangeEnd = 0;
  char delimiter = 0;
  uint32_t index = 0;   // chunks skipped from the range start ...
  uint32_t offset = 0;  // ... to reach this offset
  uint32_t count = UINT32_MAX;  // the chunks of the range, when counted
};

class QBChunkTerm : public QBNodeAllocated {
 public:
  QBChunkTerm() = default;
  QBChunkTerm(const QBChunkTerm&) = delete;
  QBChunkTerm& operator=(const QBChunkTerm&) = delete;

  // The small fields come first and fill one word, so that a term is five words.
  uint8_t mode = QB_CHUNK_MODE_NONE;  // a QBChunkMode
  uint8_t kind = 0;                  // a QBChunkKind
  // QB_CHUNK_BACKGROUND or QB_CHUNK_CARD when written "background field", "card
  // button" and the like; else 0.
  uint8_t writtenKind = 0;
  // A selector written as a number in the script ("card 2", "card id 1004") is read
  // once, on first use: literalRead tells it was, literalNumber holds it when
  // literalIsNumber. A text term's ("char 2") is read when parsed, kept as a 32-bit
  // signed number, and has no start (QB_CHUNK_BY_NUMBER).
  bool literalRead : 1 = false;
  bool literalIsNumber : 1 = false;
  uint32_t literalNumber = 0;
  std::unique_ptr<QBExpression> start;  // the selector (by id, by expression, range), or null
  std::unique_ptr<QBExpression> end;    // the end of a range
  std::unique_ptr<QBChunkTerm> next;    // the next term of a stack or group list
  // Text terms: where the last read of a variable's text stopped, made at the first
  // such read, so that a term that never runs holds only a pointer.
  std::unique_ptr<QBChunkPosition> position;
};
