/*
 * Searches, counts, splits, joins and folds short texts for the rest of the engine. The searches
 * meet in QBSubstringFinder: a one-off search builds a finder for a single call, and the chunk
 * lookup goes through that search unless it compares whole words. The chunk lookup takes its
 * needle from an exec point and leaves the resulting number there. Splitting and tokenizing copy
 * no characters: their results point into the caller's text, which must outlive them, and
 * tokenizing also writes into it.
 */
#include "core/values/textutil.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <new>

#include "core/base/chartable.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/base/memory.h"

namespace {

bool is_space(char c) { return qb_isspace(static_cast<unsigned char>(c)); }

// Both list builders end here. The 2 extra bytes are for the separator and the NUL: "ab" plus "cd"
// asks for 2 + 2 + 2 = 6 bytes and leaves "ab,cd" with length 5. The sum is taken in 64 bits so
// that it cannot wrap before the limit is checked, and list and length are written only once the
// new buffer exists.
bool add_with_separator(char*& list, uint32_t& length, const QBString& text, bool first, char sep) {
  uint64_t grown = static_cast<uint64_t>(length) + text.length + 2;
  if (grown > QB_MAX_ALLOCATION) return false;
  char* buffer = static_cast<char*>(engine_realloc(list, static_cast<size_t>(grown)));
  if (buffer == nullptr) return false;
  uint32_t at = length;
  if (!first) buffer[at++] = sep;
  if (text.length != 0) memcpy(buffer + at, text.sptr, text.length);
  at += text.length;
  buffer[at] = '\0';
  list = buffer;
  length = at;
  return true;
}

// Type words of the object type codes from 39 on; the codes without a word of their
// own (44, 46 any control, 48) fit every text.
constexpr uint16_t kFirstTypeCode = 39;
// Indexed by type code less 39, so the order is fixed: 39 is "stack", 47 "button" and 56 "field".
// An empty entry keeps the later words in their places.
constexpr const char* kTypeWords[] = {
    "stack",     "audioclip", "videoclip", "background", "card",         "",
    "group",     "",          "button",    "",           "scrollbar",    "player",
    "image",     "graphic",   "EPS",       "magnifier",  "colorPalette", "field",
};

QBString type_word(uint16_t type) {
  if (type < kFirstTypeCode || type - kFirstTypeCode >= static_cast<int>(std::size(kTypeWords)))
    return ""_qb;
  return QBString::fromCString(kTypeWords[type - kFirstTypeCode]);
}

bool same_text(const QBString& a, const QBString& b, bool caseSensitive) {
  if (a.length != b.length) return false;
  if (a.length == 0) return true;
  return caseSensitive ? memcmp(a.sptr, b.sptr, a.length) == 0
                       : util_compare_nocase(a.sptr, b.sptr, a.length) == 0;
}

// Words are separated by white space; a word that begins with a double quote runs to
// the closing quote, a line feed or the end.
uint32_t word_offset(const QBString& needle, const QBString& haystack, bool wholeMatches,
                     bool caseSensitive) {
  if (haystack.length == 0 || needle.length == 0) return 0;
  const char* p = haystack.sptr;
  const char* end = p + haystack.length;
  uint32_t count = 1;
  for (;;) {
    while (p < end && is_space(*p)) ++p;
    const char* start = p;
    if (p < end && *p == '"') {
      ++p;
      while (p < end && *p != '"' && *p != '\n') ++p;
      // The closing quote belongs to the word, so a whole match needs a needle with its quotes. A
      // line feed that ended the word is left for the next round.
      if (p < end && *p == '"') ++p;
    } else {
      while (p < end && !is_space(*p)) ++p;
    }
    QBString word(start, static_cast<uint32_t>(p - start));
    uint32_t at;
    bool match = wholeMatches ? same_text(word, needle, caseSensitive)
                              : util_find_substring(needle, word, at, caseSensitive);
    if (match) return count;
    // This is tested after the comparison, so that the last word is still compared. White space at
    // the end of the text yields one empty word here, which cannot match since the needle is not
    // empty.
    if (p == end) return 0;
    ++count;
  }
}

// Finds the occurrence first and only then counts the delimiters before it. For a whole match of
// "b" in "ab,b", the hit at 1 is rejected because "a" precedes it, the search resumes at the
// comma, and the hit at 3 has one delimiter before it, which gives 2.
uint32_t delimited_offset(const QBString& needle, const QBString& haystack, bool wholeMatches,
                          bool caseSensitive, char delimiter) {
  if (haystack.length == 0) return 0;
  const char* base = haystack.sptr;
  const uint32_t total = haystack.length;
  uint32_t from = 0;
  uint32_t match;
  for (;;) {
    uint32_t at;
    if (!util_find_substring(needle, QBString(base + from, total - from), at, caseSensitive))
      return 0;
    match = from + at;
    if (!wholeMatches) break;
    uint32_t after = match + needle.length;
    bool starts = match == 0 || base[match - 1] == delimiter;
    bool ends = after == total || base[after] == delimiter;
    if (starts && ends) break;
    // Go on from the delimiter that ends the chunk holding this occurrence.
    const void* next = memchr(base + match, static_cast<unsigned char>(delimiter), total - match);
    uint32_t stop = next ? static_cast<uint32_t>(static_cast<const char*>(next) - base) : total;
    // The search resumes at a delimiter, so a needle that begins with the delimiter can match
    // right there again. Without this exit the loop would repeat the same search for ever.
    if (stop == from) return 0;
    from = stop;
  }
  uint32_t count = 1;
  const char* p = base;
  const char* limit = base + match;
  while (p < limit) {
    const void* hit = memchr(p, static_cast<unsigned char>(delimiter), static_cast<size_t>(limit - p));
    if (hit == nullptr) break;
    ++count;
    p = static_cast<const char*>(hit) + 1;
  }
  return count;
}

}  // namespace

bool util_parse_boolean(const QBString& text, bool& value) {
  if (util_equal_nocase(text, QBtruestring)) {
    value = true;
    return true;
  }
  if (util_equal_nocase(text, QBfalsestring)) {
    value = false;
    return true;
  }
  return false;
}

bool util_parse_flag(const QBString& text, uint32_t& flags, uint32_t mask, bool& changed) {
  bool value;
  if (!util_parse_boolean(text, value)) return false;
  uint32_t updated = value ? flags | mask : flags & ~mask;
  // Compared before flags is overwritten; afterwards the old word is gone.
  changed = updated != flags;
  flags = updated;
  return true;
}

QBString util_down_up(bool down) { return down ? "down"_qb : "up"_qb; }

// Writes exactly text.length bytes and no NUL. Going from front to back lets the destination
// overlap the text from below, since each byte is read before it is overwritten.
void util_lower_copy(char* destination, const QBString& text) {
  for (uint32_t i = 0; i < text.length; ++i)
    destination[i] = static_cast<char>(qb_tolower(static_cast<unsigned char>(text.sptr[i])));
}

void util_upper_copy(char* destination, const QBString& text) {
  for (uint32_t i = 0; i < text.length; ++i)
    destination[i] = static_cast<char>(qb_toupper(static_cast<unsigned char>(text.sptr[i])));
}

namespace {

// For each folded byte, the one other byte that folds to it (or itself), and
// whether still more do, in which case the search compares every byte folded.
struct FoldPartners {
  unsigned char other[256];
  bool many[256];
};

FoldPartners build_fold_partners() {
  FoldPartners partners{};
  unsigned char count[256] = {};
  for (int c = 0; c < 256; ++c) partners.other[c] = static_cast<unsigned char>(c);
  for (int c = 0; c < 256; ++c) {
    const unsigned char folded = qb_fold(static_cast<unsigned char>(c));
    if (folded == c) continue;
    // Bytes that fold to themselves are not counted, so a second count means at least three bytes
    // share this fold. A single partner byte can then no longer stand for them all.
    if (++count[folded] > 1) partners.many[folded] = true;
    partners.other[folded] = static_cast<unsigned char>(c);
  }
  return partners;
}

// The first byte from p up to end that is a or b, eight bytes at a time, or null.
const char* find_either(const char* p, const char* end, unsigned char a, unsigned char b) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  // The multiplication repeats the byte in all eight places: 0x41 becomes 0x4141414141414141.
  // After the XOR below, a byte equal to it is zero.
  const uint64_t pattern_a = kOnes * a;
  const uint64_t pattern_b = kOnes * b;
  while (end - p >= 8) {
    uint64_t word;
    // Copied rather than read through a cast pointer, because p may have any alignment.
    memcpy(&word, p, sizeof word);
    const uint64_t xa = word ^ pattern_a;
    const uint64_t xb = word ^ pattern_b;
    // The lowest marked byte is the first that is a or b (a mark above it may be false).
    const uint64_t marks = (((xa - kOnes) & ~xa) | ((xb - kOnes) & ~xb)) & kHighs;
    if (marks != 0) {
      // On a little-endian machine the lowest byte of the word is the first in memory: a lowest
      // mark at bit 23 gives 23 >> 3 = 2, so p + 2. On others the loop below finds the byte.
      if constexpr (std::endian::native == std::endian::little) return p + (std::countr_zero(marks) >> 3);
      break;
    }
    p += 8;
  }
  for (; p < end; ++p) {
    if (static_cast<unsigned char>(*p) == a || static_cast<unsigned char>(*p) == b) return p;
  }
  return nullptr;
}

}  // namespace

bool util_find_substring(const QBString& needle, const QBString& haystack, uint32_t& offset,
                         bool caseSensitive) {
  return QBSubstringFinder(needle, caseSensitive).find(haystack, 0, offset);
}

QBSubstringFinder::QBSubstringFinder(const QBString& needle, bool caseSensitive)
    : needle_(needle), caseSensitive_(caseSensitive) {
  // An empty needle has no first byte to read; find refuses it before using the fields left at
  // their defaults.
  if (needle.length == 0) return;
  first_ = static_cast<unsigned char>(needle.sptr[0]);
  other_ = first_;
  if (caseSensitive) return;
  static const FoldPartners partners = build_fold_partners();
  // Folding comes first because the partner table is filled in only at folded bytes.
  first_ = qb_fold(first_);
  foldEach_ = partners.many[first_];
  other_ = partners.other[first_];
}

bool QBSubstringFinder::find(const QBString& text, uint32_t from, uint32_t& offset) const {
  // The test of from precedes the subtraction, which would wrap otherwise.
  if (needle_.length == 0 || from > text.length || text.length - from < needle_.length) return false;
  const char* h = text.sptr;
  const uint32_t rest = needle_.length - 1;
  // One past the last place where the needle still fits: for 10 characters and a needle of 3, stop
  // is h + 8 and the last start is 7. The comparisons of the remaining bytes therefore stay inside
  // the text.
  const char* stop = h + (text.length - rest);
  const char* tail = needle_.sptr + 1;
  if (caseSensitive_) {
    for (const char* p = h + from; p < stop; ++p) {
      p = static_cast<const char*>(memchr(p, first_, static_cast<size_t>(stop - p)));
      if (p == nullptr) return false;
      if (rest == 0 || memcmp(p + 1, tail, rest) == 0) {
        offset = static_cast<uint32_t>(p - h);
        return true;
      }
    }
    return false;
  }
  if (foldEach_) {
    for (const char* p = h + from; p < stop; ++p) {
      if (qb_fold(static_cast<unsigned char>(*p)) == first_ && util_compare_nocase(p + 1, tail, rest) == 0) {
        offset = static_cast<uint32_t>(p - h);
        return true;
      }
    }
    return false;
  }
  // Candidates are the places of either case of the first byte.
  for (const char* p = h + from; p < stop; ++p) {
    // A first byte without another case, such as a digit, needs only the plain memchr.
    p = other_ == first_ ? static_cast<const char*>(memchr(p, first_, static_cast<size_t>(stop - p)))
                         : find_either(p, stop, first_, other_);
    if (p == nullptr) return false;
    if (rest == 0 || util_compare_nocase(p + 1, tail, rest) == 0) {
      offset = static_cast<uint32_t>(p - h);
      return true;
    }
  }
  return false;
}

bool util_chunk_offset(QBExecPoint& ep, const QBString& haystack, bool wholeMatches,
                       uint16_t chunkType) {
  // The searches compare text, so a number gets its text first; failing here leaves the result
  // unwritten.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  QBString needle = ep.getString();
  uint32_t result;
  if (chunkType == QB_CHUNK_WORD)
    result = word_offset(needle, haystack, wholeMatches, ep.caseSensitive);
  else
    result = delimited_offset(needle, haystack, wholeMatches, ep.caseSensitive,
                              chunkType == QB_CHUNK_LINE ? ep.lineDelimiter : ep.itemDelimiter);
  ep.number = result;
  ep.kind = QB_VALUE_NUMBER;
  return true;
}

bool util_add_line(char*& list, uint32_t& length, const QBString& text, bool first) {
  return add_with_separator(list, length, text, first, '\n');
}

bool util_add_item(char*& list, uint32_t& length, const QBString& text, bool first) {
  return add_with_separator(list, length, text, first, ',');
}

bool util_split_lines(const char* text, QBString*& lines, uint16_t& count) {
  // The outputs are emptied before anything can fail. The caller must therefore pass null or an
  // array from an earlier call, not an uninitialized pointer.
  engine_delete(lines);
  lines = nullptr;
  count = 0;
  if (text == nullptr) return true;
  const char* end = text + strlen(text);
  // Counts the lines before allocating: "a\nb\n" gives 2, and an empty text gives 1 empty line.
  // The filling loop must treat the final line feed the same way, or it would write past the
  // array.
  uint64_t total = 1;
  for (const char* p = text; p < end;) {
    const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) break;
    p = lf + 1;
    if (p < end) ++total;
  }
  if (total > UINT16_MAX) return false;
  QBString* array = engine_alloc_array<QBString>(total);
  if (array == nullptr) return false;
  uint32_t made = 0;
  for (const char* start = text;;) {
    const char* lf = static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(end - start)));
    const char* stop = lf ? lf : end;
    if (static_cast<uint64_t>(stop - start) > UINT32_MAX) {
      engine_delete(array);
      return false;
    }
    // The array is raw memory, so each entry is constructed in place.
    new (&array[made++]) QBString(start, static_cast<uint32_t>(stop - start));
    if (lf == nullptr || lf + 1 == end) break;
    start = lf + 1;
  }
  lines = array;
  count = static_cast<uint16_t>(made);
  return true;
}

// From "a,,b" with "," come "a", an empty token and "b". A delimiter at the very end adds no empty
// token, since the cursor then stands on the NUL. Null delimiters give the whole rest as one
// token.
char* util_strtok(char*& cursor, const char* delimiters) {
  char* text = cursor;
  if (text == nullptr || *text == '\0') {
    cursor = nullptr;
    return nullptr;
  }
  char* stop = delimiters != nullptr ? strpbrk(text, delimiters) : nullptr;
  if (stop != nullptr) *stop = '\0';
  cursor = stop != nullptr ? stop + 1 : nullptr;
  return text;
}

bool util_match_object_name(const QBString& text, uint16_t type, const char* name) {
  if (text.length == 0 || name == nullptr) return false;
  QBString wanted = QBString::fromCString(name);
  if (util_equal_nocase(text, wanted)) return true;
  const char* quote = static_cast<const char*>(memchr(text.sptr, '"', text.length));
  if (quote == nullptr) return false;
  uint64_t after = static_cast<uint64_t>(quote - text.sptr) + 1;
  // What follows the quote must hold the name and its closing quote. In button "OK" the quote is
  // at 7, so after is 8 and 11 - 8 = 3 just suffices for a name of 2. This also keeps the two
  // reads below inside the text.
  if (text.length - after < static_cast<uint64_t>(wanted.length) + 1) return false;
  const char* quoted = text.sptr + after;
  if (util_compare_nocase(quoted, wanted.sptr, wanted.length) != 0) return false;
  if (quoted[wanted.length] != '"') return false;
  // The type word holds no quote, so a text that begins with it has its quote after.
  QBString word = type_word(type);
  return word.length <= text.length && util_compare_nocase(text.sptr, word.sptr, word.length) == 0;
}
