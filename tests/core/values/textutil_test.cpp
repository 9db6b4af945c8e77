/*
 * These tests check the text helpers of the value layer: boolean and flag parsing, case copies,
 * substring search, chunk offsets, list building, line splitting, tokenizing and object name
 * matching. Most run a table of inputs through one function and compare both its return value and
 * what it wrote through its reference parameters. Those outputs often start at a wrong value, so
 * that a call which leaves them alone is noticed. The chunk offset tests use an exec point in both
 * directions: it brings the needle and the settings in, and takes the result out.
 */
#include "core/values/textutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/execpoint.h"
#include "core/base/memory.h"

namespace {

// A std::string temporary made from a literal lives to the end of the full expression, so pass the
// result straight to a call and do not keep it.
QBString str(const std::string& s) { return QBString(s.data(), static_cast<uint32_t>(s.size())); }

TEST(Booleans, ExactWordsInAnyCase) {
  struct Case {
    const char* text;
    bool ok, value;
  } cases[] = {
      {"TRUE", true, true}, {"False", true, false}, {"true ", false, false},
      {"yes", false, false}, {"", false, false},    {"tru", false, false},
  };
  for (const Case& c : cases) {
    // Starting from the opposite value shows that a successful parse really writes its result.
    // After a failed parse the value is not checked.
    bool v = !c.value;
    EXPECT_EQ(util_parse_boolean(str(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Booleans, FlagsReportChange) {
  // Bit 0x10 is already set, so "true" must leave 0x11 alone and report no change, while "FALSE"
  // clears that bit and leaves 0x01. The flag changed starts as true so that the first call has to
  // write it.
  uint32_t flags = 0x11;
  bool changed = true;
  EXPECT_TRUE(util_parse_flag(str("true"), flags, 0x10, changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(flags, 0x11u);
  EXPECT_TRUE(util_parse_flag(str("FALSE"), flags, 0x10, changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(flags, 0x01u);
  // A word that is not a boolean fails and must leave the flags as they were.
  EXPECT_FALSE(util_parse_flag(str("on"), flags, 0x01, changed));
  EXPECT_EQ(flags, 0x01u);
  QBString down = util_down_up(true);
  QBString up = util_down_up(false);
  EXPECT_EQ(std::string(down.sptr, down.length), "down");
  EXPECT_EQ(std::string(up.sptr, up.length), "up");
}

TEST(CaseCopies, FollowTheCharacterTable) {
  // S caron and Y diaeresis are case pairs that are not 32 apart.
  std::string mixed = "AbC\x8A\xC0z\xFF\xDF" "1";
  // The copies write no more than the source's length, so the destination is sized beforehand; a
  // byte left unwritten would still be '?'.
  std::string out(mixed.size(), '?');
  util_lower_copy(out.data(), str(mixed));
  EXPECT_EQ(out, "abc\x9A\xE0z\xFF\xDF" "1");
  // 0xFF goes up to 0x9F, while 0xDF has no partner in this table and stays the same in both
  // directions.
  util_upper_copy(out.data(), str(mixed));
  EXPECT_EQ(out, "ABC\x8A\xC0Z\x9F\xDF" "1");
  std::string in_place = "xxHELLO";
  // Source and destination overlap, with the destination two bytes lower. Each byte must be read
  // before it is overwritten; the old "LO" remains behind the five checked bytes.
  util_lower_copy(in_place.data(), QBString(in_place.data() + 2, 5));
  EXPECT_EQ(in_place.substr(0, 5), "hello");
}

TEST(FindSubstring, WithAndWithoutCase) {
  struct Case {
    const char* needle;
    const char* haystack;
    bool caseSensitive, found;
    uint32_t offset;
  } cases[] = {
      {"b", "abc", true, true, 1},       {"B", "abc", true, false, 0},
      {"B", "abc", false, true, 1},      {"bc", "abc", true, true, 1},
      {"abcd", "abc", false, false, 0},  {"", "abc", false, false, 0},
      {"a", "", false, false, 0},        {"ana", "bananas", true, true, 1},
      {"\x8A", "x\x9A", false, true, 1}, {"\x8A", "x\x9A", true, false, 0},
      {"s", "xxxS", false, true, 3},     {"abc", "abc", true, true, 0},
      // Either case of the first byte, eight bytes at a time and in the tail, the
      // first of several in one word, and a first byte whose candidate fails.
      {"q", "abcdefghijklmnoQ", false, true, 15}, {"Q", "abcdefghijklmnoq", false, true, 15},
      {"qr", "abcdefghijQxQRz", false, true, 12},  {"ab", "xAxaxAbxAB", false, true, 5},
      {"\xC0z", "xxxxxxxx\xE0y\xC0Z", false, true, 10}, {"1a", "x1b1A", false, true, 3},
      {"hb", "hhhhhhhhhhhhhhhhA", false, false, 0},  {"a", "xxxxxxxxxxxxxxxxxxxxxxxx", false, false, 0},
  };
  for (const Case& c : cases) {
    // The offset means something only when the search succeeds, so the 99 is not compared after a
    // miss. For "qr" in "abcdefghijQxQRz" the Q at 10 is followed by x and fails, and the match is
    // at 12.
    uint32_t offset = 99;
    EXPECT_EQ(util_find_substring(str(c.needle), str(c.haystack), offset, c.caseSensitive), c.found)
        << c.needle << " in " << c.haystack;
    if (c.found) {
      EXPECT_EQ(offset, c.offset) << c.needle << " in " << c.haystack;
    }
  }
}

// A finder goes on from a given place, as replace does after each match: offsets
// count from the text's start, and a start past the last place a match fits finds
// nothing.
TEST(SubstringFinder, GoesOnFromAPlace) {
  // The place to go on from may lie inside an earlier match or past the end: "xy" from 1 in "xyxy"
  // gives 2, and a start of 7 in a three-byte text finds nothing.
  struct Case {
    const char* needle;
    const char* text;
    bool caseSensitive;
    uint32_t from;
    bool found;
    uint32_t offset;
  } cases[] = {
      {"a", "abcabc", false, 1, true, 3},   {"A", "abcabc", true, 1, false, 0},
      {"bc", "abcaBC", false, 2, true, 4},  {"bc", "abcaBC", true, 2, false, 0},
      {"bc", "abcabc", true, 4, true, 4},   {"bc", "abcabc", true, 5, false, 0},
      {"c", "abcabc", false, 6, false, 0},  {"c", "abc", false, 7, false, 0},
      {"", "abc", true, 0, false, 0},       {"xy", "xyxy", false, 1, true, 2},
      // Candidates of either case that fail before one that matches.
      {"ab", "aAxaAAAAAAAAAAAAAB", false, 1, true, 16},
  };
  for (const Case& c : cases) {
    // The finder borrows the needle, which outlives it here.
    const QBSubstringFinder finder(QBString::fromCString(c.needle), c.caseSensitive);
    uint32_t offset = 99;
    EXPECT_EQ(finder.find(QBString::fromCString(c.text), c.from, offset), c.found)
        << c.needle << " in " << c.text << " from " << c.from;
    if (c.found) {
      EXPECT_EQ(offset, c.offset) << c.needle << " in " << c.text << " from " << c.from;
    }
  }
}

// The result counts chunks from 1, and 0 means not found. With whole set the needle must equal a
// chunk, otherwise it is enough that it occurs in one.
struct OffsetCase {
  const char* needle;
  const char* haystack;
  uint16_t chunk;
  bool whole;
  uint32_t result;
};

TEST(ChunkOffset, WordsLinesAndItems) {
  // With whole set, a partial match does not end the search: "aa" occurs in the first item of
  // "aaa,aa" but equals only the second, so the result is 2. Quoted words keep their spaces, and
  // an unclosed quote ends at the line feed.
  const OffsetCase cases[] = {
      {"b", "a b c", QB_CHUNK_WORD, false, 2},
      {"c", "a b", QB_CHUNK_WORD, false, 0},
      {"b", "abc d", QB_CHUNK_WORD, false, 1},
      {"b", "abc d", QB_CHUNK_WORD, true, 0},
      {"d", "abc   d ", QB_CHUNK_WORD, true, 2},
      {"c", "\"a b\" c", QB_CHUNK_WORD, false, 2},
      {"b", "\"a b\" c", QB_CHUNK_WORD, false, 1},
      {"\"a b\"", "x \"a b\"", QB_CHUNK_WORD, true, 2},
      {"c", "\"a b\nc", QB_CHUNK_WORD, true, 2},
      {"B", "a b", QB_CHUNK_WORD, true, 2},
      {"x", "", QB_CHUNK_WORD, false, 0},
      {"", "a b", QB_CHUNK_WORD, true, 0},
      {"b", "ab,b", QB_CHUNK_ITEM, true, 2},
      {"b", "ab,b", QB_CHUNK_ITEM, false, 1},
      {"aa", "aaa,aa", QB_CHUNK_ITEM, true, 2},
      {"b", "a,b,bc", QB_CHUNK_ITEM, true, 2},
      {"bc", "a,b,bc", QB_CHUNK_ITEM, true, 3},
      {"c", "ab,bd", QB_CHUNK_ITEM, true, 0},
      {"b", "ab,bb", QB_CHUNK_ITEM, true, 0},
      {"x", "a\nb\nx", QB_CHUNK_LINE, false, 3},
      {"x", "a,b\nc,x", QB_CHUNK_LINE, false, 2},
      {"x", "a,b\nc,x", 61, false, 3},  // any other kind counts items
      {"x", "", QB_CHUNK_LINE, false, 0},
  };
  for (const OffsetCase& c : cases) {
    QBExecPoint ep;
    ep.copyString(c.needle, static_cast<uint32_t>(strlen(c.needle)));
    util_chunk_offset(ep, str(c.haystack), c.whole, c.chunk);
    // The exec point becomes a number even when nothing is found, replacing the needle it held.
    EXPECT_EQ(ep.kind, QB_VALUE_NUMBER);
    EXPECT_EQ(ep.number, c.result) << c.needle << " in " << c.haystack;
  }
}

TEST(ChunkOffset, ExecPointSettingsApply) {
  QBExecPoint ep;
  ep.caseSensitive = true;
  ep.copyString("B", 1);
  // Case decides between the second and third word here; a folding search would stop at "b" and
  // give 2.
  util_chunk_offset(ep, str("a b B"), true, QB_CHUNK_WORD);
  EXPECT_EQ(ep.number, 3);

  QBExecPoint items;
  items.itemDelimiter = ';';
  items.copyString("c", 1);
  // With ';' as delimiter the comma is ordinary text, so the second item is "b,c" and does not
  // equal "c".
  util_chunk_offset(items, str("a;b,c;c"), true, QB_CHUNK_ITEM);
  EXPECT_EQ(items.number, 3);

  // A number needle is written with the number format first.
  QBExecPoint number;
  number.number = 2;
  number.kind = QB_VALUE_NUMBER;
  ASSERT_TRUE(util_chunk_offset(number, str("1,2,3"), true, QB_CHUNK_ITEM));
  EXPECT_EQ(number.number, 2);
}

TEST(ChunkOffset, ANumberNeedleWithoutRoomForItsTextFails) {
  QBExecPoint number;
  number.number = 2;
  number.kind = QB_VALUE_NUMBER;
  engine_fail_allocations_from(1);
  const bool found = util_chunk_offset(number, str("1,2,3"), true, QB_CHUNK_ITEM);
  // Failing allocations is a global setting, so it is switched off before the checks and cannot
  // reach later tests. The result was kept in a variable for that reason.
  engine_fail_allocations_from(0);
  EXPECT_FALSE(found);
  EXPECT_EQ(number.kind, QB_VALUE_NUMBER);
  EXPECT_EQ(number.number, 2);
}

TEST(Lists, ItemsAndLines) {
  char* list = nullptr;
  uint32_t length = 0;
  // The last argument marks the first entry, which gets no delimiter in front. The list and its
  // length are updated by reference, and an empty entry still adds its delimiter, giving "a,,b"
  // with length 4.
  ASSERT_TRUE(util_add_item(list, length, str("a"), true));
  ASSERT_TRUE(util_add_item(list, length, QBString(), false));
  ASSERT_TRUE(util_add_item(list, length, str("b"), false));
  EXPECT_EQ(std::string(list), "a,,b");
  EXPECT_EQ(length, 4u);
  ASSERT_TRUE(util_add_line(list, length, str("c"), false));
  EXPECT_EQ(std::string(list), "a,,b\nc");
  // The caller owns the list and releases it with engine_delete.
  engine_delete(list);
}

std::vector<std::string> split(const char* text) {
  QBString* lines = nullptr;
  // The count starts at 7 so that a null text, which has no lines, must set it to 0. An empty text
  // differs: it has one empty line.
  uint16_t count = 7;
  EXPECT_TRUE(util_split_lines(text, lines, count));
  std::vector<std::string> out;
  // The lines are copied into strings before the array is released.
  for (uint16_t i = 0; i < count; ++i) out.emplace_back(lines[i].sptr, lines[i].length);
  engine_delete(lines);
  return out;
}

TEST(SplitLines, FinalLineFeedAddsNoLine) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split(nullptr), V{});
  EXPECT_EQ(split(""), V{""});
  EXPECT_EQ(split("a"), V{"a"});
  EXPECT_EQ(split("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(split("a\n\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(split("\n"), V{""});
  EXPECT_EQ(split("\n\n"), (V{"", ""}));
}

TEST(SplitLines, OldArrayGoesAndCountIsBounded) {
  QBString* lines = nullptr;
  uint16_t count = 0;
  ASSERT_TRUE(util_split_lines("a\nb", lines, count));
  ASSERT_TRUE(util_split_lines("c", lines, count));  // frees the first array
  EXPECT_EQ(count, 1);
  std::string most(65534, '\n');
  ASSERT_TRUE(util_split_lines(most.c_str(), lines, count));
  EXPECT_EQ(count, 65534);
  // The count is 16 bits wide, so 65536 lines cannot be expressed. The call fails and leaves a
  // null array and a zero count, not the previous result.
  std::string many(65536, '\n');
  EXPECT_FALSE(util_split_lines(many.c_str(), lines, count));
  EXPECT_EQ(lines, nullptr);
  EXPECT_EQ(count, 0);
}

TEST(Strtok, ConsecutiveDelimitersGiveEmptyTokens) {
  char text[] = "a,,b";
  // The walk's whole state is this pointer, passed by reference. It becomes null after the last
  // token, and a null cursor goes on giving null.
  char* cursor = text;
  const char* expected[] = {"a", "", "b"};
  for (const char* token : expected) {
    char* got = util_strtok(cursor, ",");
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, token);
  }
  EXPECT_EQ(util_strtok(cursor, ","), nullptr);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(util_strtok(cursor, ","), nullptr);

  char empty[] = "";
  cursor = empty;
  // An empty text gives no token at all, although an empty stretch between two delimiters does.
  EXPECT_EQ(util_strtok(cursor, ","), nullptr);
}

TEST(Strtok, TwoWalksDoNotDisturbEachOther) {
  char outer[] = "x;y,";
  char inner[] = "1 2";
  char* a = outer;
  char* b = inner;
  EXPECT_STREQ(util_strtok(a, ",;"), "x");
  EXPECT_STREQ(util_strtok(b, " "), "1");
  EXPECT_STREQ(util_strtok(a, ",;"), "y");
  EXPECT_STREQ(util_strtok(b, " "), "2");
  // The delimiter that ends "x;y," does not start another, empty token.
  EXPECT_EQ(util_strtok(a, ",;"), nullptr);
  EXPECT_EQ(util_strtok(b, " "), nullptr);
}

TEST(MatchObjectName, TypeWordAndQuotedName) {
  // A text matches if it equals the name, or if it has the name in closed quotes after a suitable
  // type word. "button OK" is neither, and "buttons" passes for 47 where "field" does not.
  struct Case {
    const char* text;
    uint16_t type;
    bool match;
  } cases[] = {
      {"OK", 47, true},
      {"ok", 47, true},
      {"button \"OK\"", 47, true},
      {"BUTTON \"ok\"", 47, true},
      {"buttons \"OK\" of card 1", 47, true},
      {"field \"OK\"", 47, false},
      {"button \"OK", 47, false},
      {"button \"OKAY\"", 47, false},
      {"button OK", 47, false},
      {"x \"OK\"", 44, true},
      {"anything \"OK\"", 46, true},
      {"\"OK\"", 48, true},
      {"card \"OK\"", 43, true},
      {"colorPalette \"OK\"", 55, true},
      {"", 47, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(util_match_object_name(str(c.text), c.type, "OK"), c.match) << c.text;
  // A null name matches nothing.
  EXPECT_FALSE(util_match_object_name(str("OK"), 47, nullptr));
}

}  // namespace
