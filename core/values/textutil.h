// Small text operations shared by the whole engine. Letters, white space and case
// folding are those of the engine's character table.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

class QBExecPoint;

// "true" or "false" in any case and of exact length; value gets which.
bool util_parse_boolean(const QBString& text, bool& value);
// "true" sets and "false" clears mask in flags (any case); changed tells whether the
// word changed. Any other text: false, flags untouched.
bool util_parse_flag(const QBString& text, uint32_t& flags, uint32_t mask, bool& changed);
// "down" for true, "up" for false.
QBString util_down_up(bool down);

// Copy text into destination with the letters folded. The table is Windows-1252, so
// pairs such as S caron (0x8A/0x9A) fold correctly though they are not 32 apart.
// destination may be the text itself or lie before it.
void util_lower_copy(char* destination, const QBString& text);
void util_upper_copy(char* destination, const QBString& text);

// The first occurrence of needle in haystack; false when either is empty or the
// needle is longer.
bool util_find_substring(const QBString& needle, const QBString& haystack, uint32_t& offset,
                         bool caseSensitive);

// One needle looked for again and again in a text (replace goes on after each match):
// what the search needs of the needle is worked out once.
class QBSubstringFinder {
 public:
  QBSubstringFinder(const QBString& needle, bool caseSensitive);
  // The first occurrence in text that starts at or after `from`, as an offset from
  // the text's start; false when there is none or the needle is empty.
  bool find(const QBString& text, uint32_t from, uint32_t& offset) const;

 private:
  QBString needle_;  // borrowed from the caller, who keeps it while the finder is used
  bool caseSensitive_;
  bool foldEach_ = false;  // more than two bytes fold to the first: every byte is folded
  unsigned char first_ = 0;  // the needle's first byte, folded unless caseSensitive_
  unsigned char other_ = 0;  // the other case of first_, or first_ itself
};

// Chunk kinds as the chunk keywords code them.
inline constexpr uint16_t QB_CHUNK_LINE = 57;
inline constexpr uint16_t QB_CHUNK_ITEM = 58;
inline constexpr uint16_t QB_CHUNK_WORD = 59;

// The exec point's value (the needle) becomes the number of the word, line or item
// of haystack that holds it, 0 when none; any other chunk kind counts items. The
// exec point's caseSensitive flag and delimiters apply. False, with the value left
// as it was, when a number needle's text cannot be made (memory ran out).
bool util_chunk_offset(QBExecPoint& ep, const QBString& haystack, bool wholeMatches,
                       uint16_t chunkType);

// Appends text to the NUL-terminated list buffer (null stands for the empty list),
// preceded by a line feed (line) or a comma (item) unless first. length is the
// buffer's text length and is kept up to date. False when memory ran out; the list
// is then unchanged.
bool util_add_line(char*& list, uint32_t& length, const QBString& text, bool first);
bool util_add_item(char*& list, uint32_t& length, const QBString& text, bool first);

// Splits a NUL-terminated text (may be null) at line feeds into lines that point into
// it; a final line feed adds no empty line. The old array is freed. False, with no
// array and count 0, when memory ran out or the text has more than 65,535 lines.
bool util_split_lines(const char* text, QBString*& lines, uint16_t& count);

// strtok-like over the caller's cursor, which starts at the text: the text up to the
// first character of delimiters, which is overwritten with NUL, and the cursor moves
// past it. Consecutive delimiters give empty tokens; null (and a null cursor) when the
// text is used up.
char* util_strtok(char*& cursor, const char* delimiters);

// True when text names the object: its name itself, or the type word of the object
// type code followed (anywhere later) by the name in double quotes. Letters compare
// without case. A null name never matches.
bool util_match_object_name(const QBString& text, uint16_t type, const char* name);
