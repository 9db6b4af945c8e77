/*
 * Checks the regular expression wrapper from compiling through searching to reading the matched
 * ranges. regex_compile gives a pattern, or null with a message in the caller's QBRegexError.
 * regex_exec searches a subject of given length and leaves its result in the pattern, so the slots
 * hold only until the next search with it. regex_slot reads them as byte offsets, start included
 * and end excluded, or -1 twice where nothing matched. A search that breaks off also returns
 * false, and regex_error_text then holds a message.
 */
#include "core/base/regex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Compiles or fails the test; frees on scope exit.
struct Compiled {
  explicit Compiled(const char* pattern) : regex(regex_compile(pattern, error)) {}
  ~Compiled() { regex_free(regex); }
  // Must stay declared before regex: members are initialised in this order, and regex_compile
  // writes into error while regex is being set.
  QBRegexError error;
  QBRegex* regex;
};

bool exec(QBRegex* regex, const std::string& subject) {
  return regex_exec(regex, subject.data(), static_cast<uint32_t>(subject.size()));
}

void expect_slot(const QBRegex* regex, uint32_t index, int32_t start, int32_t end) {
  QBRegexSlot slot = regex_slot(regex, index);
  EXPECT_EQ(slot.start, start) << "slot " << index;
  EXPECT_EQ(slot.end, end) << "slot " << index;
}

TEST(Regex, BadPatternsGiveTheCompilersMessage) {
  struct Case {
    const char* pattern;
    const char* message_start;
  };
  const Case cases[] = {{"a(b", "unbalanced ()"}, {"a[b", "unbalanced []"}, {"*a", "? * + invalid"}};
  for (const Case& c : cases) {
    Compiled compiled(c.pattern);
    EXPECT_EQ(compiled.regex, nullptr) << c.pattern;
    // Only the start is compared, so further text after the expected words does not matter.
    EXPECT_EQ(strncmp(compiled.error.text, c.message_start, strlen(c.message_start)), 0)
        << c.pattern << ": " << compiled.error.text;
    EXPECT_LT(strlen(compiled.error.text), QB_REGEX_ERROR_SIZE);
  }
}

TEST(Regex, EachCallerKeepsItsOwnCompileMessage) {
  Compiled first("(x");
  // Both objects are alive when the messages are read, so a buffer shared between compilations
  // would show the second message in both.
  Compiled second("[x");
  ASSERT_EQ(first.regex, nullptr);
  ASSERT_EQ(second.regex, nullptr);
  EXPECT_EQ(strncmp(first.error.text, "unbalanced ()", 13), 0) << first.error.text;
  EXPECT_EQ(strncmp(second.error.text, "unbalanced []", 13), 0) << second.error.text;
}

TEST(Regex, MatchesTableWithWholeMatchSlot) {
  struct Case {
    const char* pattern;
    std::string subject;
    bool matched;
    int32_t start, end;
  };
  // The explicit length 5 keeps the bytes behind the NUL, which a plain C string would lose. They
  // stand at a 0, b 1, NUL 2, c 3, d 4, so "cd" is found at 3 to 5.
  const Case cases[] = {
      {"cd", std::string("ab\0cd", 5), 1, 3, 5},   // searched past the NUL
      {"b\\x00c", std::string("ab\0cd", 5), 1, 1, 4},  // the NUL itself matches
      {"d$", std::string("ab\0cd", 5), 1, 4, 5},
      {"x", "abc", 0, -1, -1},
      {"A", "a", 0, -1, -1},        // case-sensitive
      {"a.b", "a\nb", 0, -1, -1},   // "." stops at a line end
      {"a.b", "a\rb", 1, 0, 3},
      {"^$", "", 1, 0, 0},
      {"b+", "abbbc", 1, 1, 4},
  };
  for (const Case& c : cases) {
    Compiled compiled(c.pattern);
    ASSERT_NE(compiled.regex, nullptr) << c.pattern << ": " << compiled.error.text;
    EXPECT_EQ(exec(compiled.regex, c.subject), c.matched) << c.pattern;
    // An empty match is 0, 0 and so differs from the -1, -1 of a search without a match.
    expect_slot(compiled.regex, 0, c.start, c.end);
    EXPECT_STREQ(regex_error_text(compiled.regex), "") << c.pattern;
  }
}

TEST(Regex, LengthBoundsTheSubject) {
  Compiled compiled("cd");
  ASSERT_NE(compiled.regex, nullptr);
  // The d is there in memory, but length 3 ends the subject before it.
  EXPECT_FALSE(regex_exec(compiled.regex, "abcd", 3));
  EXPECT_TRUE(regex_exec(compiled.regex, "abcd", 4));
  Compiled empty("^$");
  ASSERT_NE(empty.regex, nullptr);
  // A null subject is accepted with length 0 and counts as empty text.
  EXPECT_TRUE(regex_exec(empty.regex, nullptr, 0));
}

TEST(Regex, GroupsFillTheirSlots) {
  Compiled compiled("(a)|(b)(c)?");
  ASSERT_NE(compiled.regex, nullptr);
  // The x is passed over, then b matches through the second alternative, so group 2 is 1 to 2.
  // Group 1 and the optional c took no part, group 4 does not exist and QB_REGEX_SLOTS is past the
  // last slot; all of these read as -1, -1.
  ASSERT_TRUE(exec(compiled.regex, "xb"));
  expect_slot(compiled.regex, 0, 1, 2);
  expect_slot(compiled.regex, 1, -1, -1);
  expect_slot(compiled.regex, 2, 1, 2);
  expect_slot(compiled.regex, 3, -1, -1);
  expect_slot(compiled.regex, 4, -1, -1);
  expect_slot(compiled.regex, QB_REGEX_SLOTS, -1, -1);
}

TEST(Regex, SixtyGroupsFillOnlyTheFiftySlots) {
  std::string pattern;
  for (int i = 0; i < 60; ++i) pattern += "(.)";
  std::string subject;
  // Runs from 'A' to '|' (65 + 59 = 124), with no line end among them, which "." would not match.
  for (int i = 0; i < 60; ++i) subject += static_cast<char>('A' + i);
  Compiled compiled(pattern.c_str());
  ASSERT_NE(compiled.regex, nullptr);
  ASSERT_TRUE(exec(compiled.regex, subject));
  expect_slot(compiled.regex, 0, 0, 60);
  expect_slot(compiled.regex, 1, 0, 1);
  // Slot 0 is the whole match, so fifty slots leave room for groups 1 to 49. Group 49 takes the
  // character at 48; the later groups still have to match but are not stored.
  expect_slot(compiled.regex, 49, 48, 49);
  expect_slot(compiled.regex, 50, -1, -1);
}

TEST(Regex, FailedMatchSetsThePatternsMessageAndNoMatchKeepsIt) {
  // Runaway backtracking stops at the matcher's limit: an error, not a no-match.
  Compiled runaway("^(\\w+\\s?)*$");
  Compiled other("z");
  ASSERT_NE(runaway.regex, nullptr);
  ASSERT_NE(other.regex, nullptr);
  // The closing "!" can never match, so the nested repeats try ever more ways to split the words
  // before it.
  EXPECT_FALSE(exec(runaway.regex, "an input text that keeps on going and going!"));
  // Copied so that the later comparisons use the text as it was now, not the pattern's own buffer.
  std::string message = regex_error_text(runaway.regex);
  EXPECT_FALSE(message.empty());
  expect_slot(runaway.regex, 0, -1, -1);

  EXPECT_FALSE(exec(other.regex, "abc"));  // no match on another pattern
  EXPECT_STREQ(regex_error_text(other.regex), "");
  EXPECT_EQ(regex_error_text(runaway.regex), message);

  EXPECT_FALSE(exec(runaway.regex, "!"));  // and no match on the same one
  EXPECT_EQ(regex_error_text(runaway.regex), message);
  // The kept message does not stop later searches, so its presence says nothing about the latest
  // one.
  EXPECT_TRUE(exec(runaway.regex, "words"));
}

TEST(Regex, SearchesFromAStartSeeTheBytesBefore) {
  struct Case {
    const char* pattern;
    const char* subject;
    uint32_t start;
    bool matched;
    int32_t from, to;
  };
  // Offsets count from the start of the subject, not of the search. From 1 in "aa aa" the second a
  // has a letter before it and is no word start, so the match is at 3. A start equal to the length
  // is still valid, and "$" matches there with an empty range.
  const Case cases[] = {
      {"a", "abca", 1, 1, 3, 4},
      {"^a", "aa", 1, 0, -1, -1},
      {"\\ba", "aa aa", 1, 1, 3, 4},
      {"(?<=b)c", "bc", 1, 1, 1, 2},
      {"$", "ab", 2, 1, 2, 2},
      {"a", "ab", 3, 0, -1, -1},  // past the end
  };
  for (const Case& c : cases) {
    Compiled compiled(c.pattern);
    ASSERT_NE(compiled.regex, nullptr) << c.pattern;
    EXPECT_EQ(regex_exec(compiled.regex, c.subject, static_cast<uint32_t>(strlen(c.subject)), c.start), c.matched)
        << c.pattern << " from " << c.start;
    expect_slot(compiled.regex, 0, c.from, c.to);
  }
}

TEST(Regex, PatternsWithTheirLengthAndEitherCase) {
  QBRegexError error;
  const std::string with_nul("a\0b", 3);
  QBRegex* nul = regex_compile(with_nul.data(), 3, false, error);
  ASSERT_NE(nul, nullptr) << error.text;
  EXPECT_TRUE(exec(nul, std::string("xa\0b", 4)));
  EXPECT_FALSE(exec(nul, "xa"));
  regex_free(nul);

  QBRegex* caseless = regex_compile("b\\D", 3, true, error);
  ASSERT_NE(caseless, nullptr) << error.text;
  // B at 1 is followed by a digit, so the match is "BC" at 3 to 5. Folding the pattern itself to
  // lower case would make \D into \d and find "B1" instead.
  EXPECT_TRUE(exec(caseless, "AB1BC"));
  expect_slot(caseless, 0, 3, 5);  // \D keeps its sense: "B1" is passed over
  regex_free(caseless);

  // Only the given bytes are the pattern.
  QBRegex* cut = regex_compile("ab(", 2, false, error);
  ASSERT_NE(cut, nullptr) << error.text;
  EXPECT_TRUE(exec(cut, "xab"));
  regex_free(cut);
}

TEST(Regex, DeepPatternsOnLongSubjectsStillMatch) {
  // Far more repeats of a group than a small machine stack holds.
  Compiled compiled("^(a|b)*$");
  ASSERT_NE(compiled.regex, nullptr);
  // Each letter fits just one alternative, so unlike the runaway pattern this needs many repeats
  // but little retrying.
  EXPECT_TRUE(exec(compiled.regex, std::string(10000, 'a')));
  expect_slot(compiled.regex, 0, 0, 10000);
  EXPECT_FALSE(regex_failed(compiled.regex));
}

TEST(Regex, SlotsAreClearedByAFailedMatch) {
  Compiled compiled("(b)");
  ASSERT_NE(compiled.regex, nullptr);
  ASSERT_TRUE(exec(compiled.regex, "abc"));
  expect_slot(compiled.regex, 1, 1, 2);
  // Without clearing, a caller reading slot 1 now would get the range 1 to 2 of the earlier
  // subject.
  ASSERT_FALSE(exec(compiled.regex, "xyz"));
  expect_slot(compiled.regex, 0, -1, -1);
  expect_slot(compiled.regex, 1, -1, -1);
}

}  // namespace
