/*
 * Checks the character classes, the case mapping, the collation order and two text helpers. Bytes
 * are read as Windows-1252, so values above 0x7F have fixed answers. The comparing and searching
 * helpers take text with an explicit length, and the order of two texts is judged by sign alone.
 */
#include "core/base/chartable.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "core/base/qbstring.h"

namespace {

TEST(CharTable, Windows1252Case) {
  struct Pair {
    unsigned char upper, lower;
  };
  const Pair pairs[] = {{'A', 'a'}, {'Z', 'z'}, {0xC0, 0xE0}, {0xDE, 0xFE}, {0x8A, 0x9A},
                        {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
  for (const Pair& p : pairs) {
    EXPECT_TRUE(qb_isupper(p.upper)) << int(p.upper);
    EXPECT_TRUE(qb_islower(p.lower)) << int(p.lower);
    EXPECT_EQ(qb_tolower(p.upper), p.lower);
    EXPECT_EQ(qb_toupper(p.lower), p.upper);
  }
  // 0xD7 and 0xF7 lie 0x20 apart like the letter pairs around them but are the multiplication and
  // division signs, so mapping case by a plain offset would turn one into the other.
  for (unsigned char c : {0xD7, 0xF7, 0x31, 0x5B}) {
    EXPECT_FALSE(qb_isalpha(c)) << int(c);
    EXPECT_EQ(qb_tolower(c), c);
  }
  EXPECT_EQ(qb_toupper(0xDF), 0xDF);  // sharp s has no single upper case
}

TEST(CharTable, NoBreakSpaceIsALetterNotSpace) {
  EXPECT_TRUE(qb_islower(0xA0));
  EXPECT_TRUE(qb_isxdigit(0xA0));
  EXPECT_FALSE(qb_isspace(0xA0));
  EXPECT_FALSE(qb_ispunct(0xA0));
}

TEST(CharTable, ClassesDoNotFollowTheLocale) {
  const char* old = setlocale(LC_ALL, nullptr);
  // Copied because the next setlocale call may overwrite the text behind the returned pointer.
  std::string saved = old ? old : "C";
  setlocale(LC_ALL, "C");
  // The C library's own isupper rejects 0xC9 in the "C" locale, so an answer taken from it would
  // fail here.
  EXPECT_TRUE(qb_isupper(0xC9));
  setlocale(LC_ALL, saved.c_str());
  EXPECT_TRUE(qb_isspace('\t'));
  EXPECT_TRUE(qb_ispunct('!'));
  EXPECT_FALSE(qb_ispunct(0x81));
}

TEST(CharTable, CollationGroupsAccentsWithBaseLetter) {
  auto cmp = [](const char* a, const char* b) {
    return qb_collate(a, (uint32_t)strlen(a), b, (uint32_t)strlen(b));
  };
  EXPECT_LT(cmp("\xE9t\xE9", "f"), 0);   // e acute sorts among the e's
  EXPECT_GT(cmp("\xE9", "e"), 0);        // but after the plain e
  EXPECT_LT(cmp("apple", "Banana"), 0);  // case does not decide before letters do
  EXPECT_LT(cmp("a", "A"), 0);
  EXPECT_EQ(cmp("abc", "abc"), 0);
  EXPECT_LT(cmp("ab", "abc"), 0);
}

TEST(QBStringOps, CompareNoCase) {
  EXPECT_LT(util_compare_nocase("ABC", "abd", 3), 0);
  EXPECT_EQ(util_compare_nocase("ABC", "abd", 2), 0);
  // The NUL at index 1 does not end the comparison: length 3 reaches x and y at index 2.
  EXPECT_NE(util_compare_nocase("a\0x", "a\0y", 3), 0);
}

TEST(QBStringOps, FindChar) {
  const char* text = "hello";
  const char* cursor = text;
  uint32_t length = 5;
  EXPECT_TRUE(util_find_char(cursor, length, 'l'));
  EXPECT_EQ(cursor, text + 2);
  EXPECT_EQ(length, 3u);
  // A miss leaves cursor and length alone, while the hit above cut length from 5 to 3, the found
  // character included.
  EXPECT_FALSE(util_find_char(cursor, length, 'z'));
  EXPECT_EQ(cursor, text + 2);
  EXPECT_EQ(length, 3u);
}

}  // namespace
