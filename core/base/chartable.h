// The engine's single-byte character semantics (see chartable.cpp).
#pragma once

#include <cstdint>

enum : uint8_t {
  QB_CHAR_UPPER = 0x01,
  QB_CHAR_LOWER = 0x02,
  QB_CHAR_DIGIT = 0x04,
  QB_CHAR_SPACE = 0x08,
  QB_CHAR_PUNCT = 0x10,
  QB_CHAR_XDIGIT = 0x20,
  QB_CHAR_CONTROL = 0x40,
};

struct QBCharTable {
  uint8_t classes[256];
  uint8_t lower[256];
  uint8_t upper[256];
  // International collation: primary weight (letters without accent or case),
  // then the byte's own rank for ties.
  uint8_t primary[256];
};

extern const QBCharTable QBchartable;

inline bool qb_isupper(unsigned char c) { return QBchartable.classes[c] & QB_CHAR_UPPER; }
inline bool qb_islower(unsigned char c) { return QBchartable.classes[c] & QB_CHAR_LOWER; }
inline bool qb_isalpha(unsigned char c) {
  return QBchartable.classes[c] & (QB_CHAR_UPPER | QB_CHAR_LOWER);
}
inline bool qb_isdigit(unsigned char c) { return QBchartable.classes[c] & QB_CHAR_DIGIT; }
inline bool qb_isalnum(unsigned char c) {
  return QBchartable.classes[c] & (QB_CHAR_UPPER | QB_CHAR_LOWER | QB_CHAR_DIGIT);
}
inline bool qb_isspace(unsigned char c) { return QBchartable.classes[c] & QB_CHAR_SPACE; }
inline bool qb_ispunct(unsigned char c) { return QBchartable.classes[c] & QB_CHAR_PUNCT; }
inline bool qb_isxdigit(unsigned char c) { return QBchartable.classes[c] & QB_CHAR_XDIGIT; }
inline bool qb_iscntrl(unsigned char c) { return QBchartable.classes[c] & QB_CHAR_CONTROL; }
inline unsigned char qb_tolower(unsigned char c) { return QBchartable.lower[c]; }
inline unsigned char qb_toupper(unsigned char c) { return QBchartable.upper[c]; }
// The folding that case-insensitive comparison and keyword matching use.
inline unsigned char qb_fold(unsigned char c) { return QBchartable.lower[c]; }

// International order of two texts: letters first by their base letter (accents and
// case ignored), ties broken by accent and then case; returns <0, 0, >0.
int qb_collate(const char* a, uint32_t alen, const char* b, uint32_t blen);
