// The engine is single-byte and its character semantics are fixed: case tests, case
// conversion, character classes and international collation follow Windows-1252,
// whatever the locale of the machine. Letters are A-Z, a-z and the accented letters
// of 0xC0-0xFF (without 0xD7 and 0xF7), plus 0x8A/0x9A S caron, 0x8C/0x9C OE,
// 0x8E/0x9E Z caron, 0x9F/0xFF Y diaeresis, and the lower-case-only 0x83 f hook,
// 0xAA, 0xB5, 0xBA and 0xDF sharp s. 0xA0 (no-break space) is classed as a lower-case
// letter and a hexadecimal digit, never as white space, so that a word or a number
// never ends at it. Collation sorts accented letters with their base letter.
#include "core/base/chartable.h"

namespace {

struct Accented {
  unsigned char byte;
  char base;  // the base letter it sorts with, in lower case
};

// Upper/lower pairs outside the ASCII and 0xC0-0xFE ranges.
constexpr unsigned char kExtraPairs[][2] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
constexpr unsigned char kLowerOnly[] = {0x83, 0xAA, 0xB5, 0xBA, 0xDF, 0xA0};

constexpr Accented kBases[] = {
    {0x83, 'f'}, {0x8A, 's'}, {0x8C, 'o'}, {0x8E, 'z'}, {0x9A, 's'}, {0x9C, 'o'}, {0x9E, 'z'},
    {0x9F, 'y'}, {0xAA, 'a'}, {0xBA, 'o'}, {0xC0, 'a'}, {0xC1, 'a'}, {0xC2, 'a'}, {0xC3, 'a'},
    {0xC4, 'a'}, {0xC5, 'a'}, {0xC6, 'a'}, {0xC7, 'c'}, {0xC8, 'e'}, {0xC9, 'e'}, {0xCA, 'e'},
    {0xCB, 'e'}, {0xCC, 'i'}, {0xCD, 'i'}, {0xCE, 'i'}, {0xCF, 'i'}, {0xD0, 'd'}, {0xD1, 'n'},
    {0xD2, 'o'}, {0xD3, 'o'}, {0xD4, 'o'}, {0xD5, 'o'}, {0xD6, 'o'}, {0xD8, 'o'}, {0xD9, 'u'},
    {0xDA, 'u'}, {0xDB, 'u'}, {0xDC, 'u'}, {0xDD, 'y'}, {0xDE, 't'}, {0xDF, 's'}, {0xE0, 'a'},
    {0xE1, 'a'}, {0xE2, 'a'}, {0xE3, 'a'}, {0xE4, 'a'}, {0xE5, 'a'}, {0xE6, 'a'}, {0xE7, 'c'},
    {0xE8, 'e'}, {0xE9, 'e'}, {0xEA, 'e'}, {0xEB, 'e'}, {0xEC, 'i'}, {0xED, 'i'}, {0xEE, 'i'},
    {0xEF, 'i'}, {0xF0, 'd'}, {0xF1, 'n'}, {0xF2, 'o'}, {0xF3, 'o'}, {0xF4, 'o'}, {0xF5, 'o'},
    {0xF6, 'o'}, {0xF8, 'o'}, {0xF9, 'u'}, {0xFA, 'u'}, {0xFB, 'u'}, {0xFC, 'u'}, {0xFD, 'y'},
    {0xFE, 't'}, {0xFF, 'y'},
};

constexpr QBCharTable build() {
  QBCharTable t{};
  for (int c = 0; c < 256; ++c) {
    t.lower[c] = t.upper[c] = static_cast<uint8_t>(c);
    uint8_t cls = 0;
    if (c < 0x20 || c == 0x7F) cls |= QB_CHAR_CONTROL;
    if ((c >= 0x09 && c <= 0x0D) || c == ' ') cls |= QB_CHAR_SPACE;
    if (c >= '0' && c <= '9') cls |= QB_CHAR_DIGIT | QB_CHAR_XDIGIT;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) cls |= QB_CHAR_XDIGIT;
    if (c >= 'A' && c <= 'Z') {
      cls |= QB_CHAR_UPPER;
      t.lower[c] = static_cast<uint8_t>(c + 32);
    }
    if (c >= 'a' && c <= 'z') {
      cls |= QB_CHAR_LOWER;
      t.upper[c] = static_cast<uint8_t>(c - 32);
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
      cls |= QB_CHAR_UPPER;
      t.lower[c] = static_cast<uint8_t>(c + 32);
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
      cls |= QB_CHAR_LOWER;
      t.upper[c] = static_cast<uint8_t>(c - 32);
    }
    t.classes[c] = cls;
  }
  for (const auto& pair : kExtraPairs) {
    t.classes[pair[0]] |= QB_CHAR_UPPER;
    t.classes[pair[1]] |= QB_CHAR_LOWER;
    t.lower[pair[0]] = pair[1];
    t.upper[pair[1]] = pair[0];
  }
  for (unsigned char c : kLowerOnly) t.classes[c] |= QB_CHAR_LOWER;
  t.classes[0xA0] |= QB_CHAR_XDIGIT;
  // Every graphic byte that is neither letter, digit nor space is punctuation; the
  // five bytes Windows-1252 leaves undefined are nothing.
  for (int c = 0x21; c < 256; ++c) {
    bool undefined = c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
    if (!undefined && (t.classes[c] & (QB_CHAR_UPPER | QB_CHAR_LOWER | QB_CHAR_DIGIT)) == 0)
      t.classes[c] |= QB_CHAR_PUNCT;
  }

  // Primary weights: non-letters keep their byte order below the letters; the 26
  // base letters follow, each shared by its accented and upper-case forms.
  uint8_t base_of[256] = {};
  for (int c = 'a'; c <= 'z'; ++c) {
    base_of[c] = static_cast<uint8_t>(c);
    base_of[c - 32] = static_cast<uint8_t>(c);
  }
  for (const auto& a : kBases) base_of[a.byte] = static_cast<uint8_t>(a.base);
  uint8_t rank = 0;
  for (int c = 0; c < 256; ++c)
    if (base_of[c] == 0) t.primary[c] = rank++;
  for (int c = 0; c < 256; ++c)
    if (base_of[c] != 0) t.primary[c] = static_cast<uint8_t>(rank + (base_of[c] - 'a'));
  return t;
}

// Secondary rank: the unaccented letter first, then the accented forms in byte order.
constexpr int accent_rank(unsigned char c) {
  unsigned char l = QBchartable.lower[c];
  return (l >= 'a' && l <= 'z') ? 0 : l;
}

}  // namespace

constinit const QBCharTable QBchartable = build();

int qb_collate(const char* a, uint32_t alen, const char* b, uint32_t blen) {
  uint32_t n = alen < blen ? alen : blen;
  for (uint32_t i = 0; i < n; ++i) {
    int d = QBchartable.primary[static_cast<unsigned char>(a[i])] -
            QBchartable.primary[static_cast<unsigned char>(b[i])];
    if (d != 0) return d;
  }
  if (alen != blen) return alen < blen ? -1 : 1;
  for (uint32_t i = 0; i < n; ++i) {
    int d = accent_rank(static_cast<unsigned char>(a[i])) - accent_rank(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  // Lower case sorts before upper case on a full tie of letters.
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return qb_isupper(x) - qb_isupper(y) != 0 ? qb_isupper(x) - qb_isupper(y) : x - y;
  }
  return 0;
}
