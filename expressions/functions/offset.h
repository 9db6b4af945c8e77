// offset, itemOffset, lineOffset and wordOffset: where a text first occurs in
// another, as a character, item, line or word number, optionally after skipping a
// number of chunks (the result then counts from the first chunk after them).
#pragma once

#include <cstdint>

#include "core/values/scratchpoint.h"
#include "expressions/functions/function.h"

// The chunk-type code of a character, as the chunk keywords code it.
inline constexpr uint16_t QB_CHUNK_CHARACTER = 61;

// W "(" searched-for "," searched-in ["," skip] ")": the base of the four, and
// offset itself (the character type).
class QBOffset : public QBFunction {
 public:
  explicit QBOffset(uint16_t chunkType = QB_CHUNK_CHARACTER) : chunk_type_(chunkType) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  uint16_t chunk_type_;
  Param needle_;
  Param haystack_;
  Param skip_;  // null when not given
  QBScratchPoint scratch_;  // the text searched in, beside the text searched for
};

class QBItemoffset final : public QBOffset { public: QBItemoffset(); };
class QBLineoffset final : public QBOffset { public: QBLineoffset(); };
class QBWordoffset final : public QBOffset { public: QBWordoffset(); };
