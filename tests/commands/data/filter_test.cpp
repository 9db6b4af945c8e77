// The wildcard matcher and the filter command run from compiled handlers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/data/filter.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/nodefactory.h"
#include "core/values/variable.h"
#include "support/card_script.h"
#include "support/expression_eval.h"
#include "support/script_fixture.h"
#include "support/values.h"

namespace {

// Checks util_wildcard_match on pairs of line and pattern, then runs the filter command inside
// script bodies handed to card_script_ and compares the text each body returns. A sweep joins the
// two: the matcher works out which lines should stay and filter has to agree, so a sweep failure
// is best read together with the matcher's own table. FilterTest lends the script's result
// variable to the global QBresult for the length of a test. Parse errors need a handler but no
// run, so they use ScriptFixture.
QBString str(const char* text) { return QBString::fromCString(text); }

// The whole line has to be used up, and a star must be able to take more when a first try fails.
// For "a*b?" on "abcbd" the first b fails, since ? then takes c and "bd" is left over; the star
// grows to "bc", and b? takes "bd".
TEST(WildcardMatch, Patterns) {
  const struct {
    const char* line;
    const char* pattern;
    bool caseSensitive;
    bool matches;
  } cases[] = {
      {"abc", "abc", true, true},
      {"abc", "ab", true, false},
      {"ab", "abc", true, false},
      {"abc", "a?c", true, true},
      {"ac", "a?c", true, false},
      {"abc", "*", true, true},
      {"abc", "a*", true, true},
      {"abc", "*c", true, true},
      {"abc", "a**c", true, true},
      {"abcbd", "a*b?", true, true},
      {"abcbd", "a*bc", true, false},
      {"abc", "abc*", true, true},
      {"mississippi", "m*iss*ppi", true, true},
      {"mississippi", "m*iss*ppx", true, false},
      // Plain characters fold unless caseSensitive; sets never do.
      {"Abc", "a*", false, true},
      {"Abc", "a*", true, false},
      {"abc", "[A]*", false, false},
      {"Abc", "[A]*", false, true},
      {"abc", "[!a]*", true, false},
      {"bcd", "[!a]*", true, true},
      {"Abc", "[!a]*", false, true},
      // "]" first is a member; "-" before "]" is one too; ranges compare signed bytes.
      {"]", "[]a]", true, true},
      {"a", "[]a]", true, true},
      {"b", "[]a]", true, false},
      {"-", "[a-]", true, true},
      {"a", "[a-]", true, true},
      {"m", "[a-z]", true, true},
      {"M", "[a-z]", true, false},
      {"M", "[!a-z]", true, true},
      {"x", "[a-cx-z]", true, true},
      {"\xe9", "[a-z]", true, false},
      {"a", "[a", true, false},  // a set without its "]" matches nothing
      {"ab", "*[b", true, false},
      {"ab", "*[b]", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util_wildcard_match(str(c.line), str(c.pattern), c.caseSensitive), c.matches)
        << c.line << " ~ " << c.pattern << " caseSensitive " << c.caseSensitive;
  }
}

TEST(WildcardMatch, ManyStarsStayFast) {
  // A star per character against a line that almost matches: bounded work.
  std::string pattern;
  // The 2000 literal a's fit into the 4000 of the line in a vast number of ways, and none leaves a
  // b for the end. A matcher that went back to each earlier star would try them all. No time is
  // asserted, so that would show as a hanging test.
  for (int i = 0; i < 2000; ++i) pattern += "*a";
  pattern += "b";
  const std::string line(4000, 'a');
  EXPECT_FALSE(util_wildcard_match(QBString(line.data(), 4000), QBString(pattern.data(), static_cast<uint32_t>(pattern.size())), true));
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QBexecerrors.clear();
    QBparseerrors.clear();
    QBresult = &card_script_.result;
  }
  void TearDown() override {
    // card_script_ is a member and is destroyed after TearDown, so the global must not keep
    // pointing into it.
    QBresult = nullptr;
    QBexecerrors.clear();
    QBparseerrors.clear();
  }

  std::string call(const std::string& body) { return card_script_.call(body); }

  QBCardScript card_script_{QBCardScript::kErrorCodes};
};

// Blank lines go even under "*", and the kept lines are joined without a final return. In the last
// case item 2 is "b", a return and "c"; neither line begins with a, so an empty item is left:
// "a,,d".
TEST_F(FilterTest, KeepsTheMatchingLines) {
  const struct {
    const char* body;
    const char* result;
  } cases[] = {
      {"  put \"apple\" & return & return & \"Avocado\" & return & \"pear\" & return into v\n"
       "  filter v with \"*\"\n  return v\n",
       "apple\nAvocado\npear"},
      {"  put \"apple\" & return & \"Avocado\" & return & \"pear\" into v\n  filter v with \"a*\"\n  return v\n",
       "apple\nAvocado"},
      {"  set the caseSensitive to true\n  put \"apple\" & return & \"Avocado\" into v\n"
       "  filter v with \"A*\"\n  return v\n",
       "Avocado"},
      {"  put \"apple\" & return & \"Avocado\" & return & \"pear\" into v\n  filter v with \"[!a]*\"\n  return v\n",
       "Avocado\npear"},
      {"  put \"one\" & return & \"two\" into v\n  filter v with \"x*\"\n  return v\n", ""},
      // A chunk of a variable: its lines are filtered and put back in its place.
      {"  put \"a,b\" & return & \"c,d\" into v\n  filter item 2 of v with \"a*\"\n  return v\n", "a,,d"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.body), c.result) << c.body;
}

// The command takes short cuts (lines without a byte the pattern needs are passed
// over; patterns of literals and stars are matched literal by literal): over every
// line of up to four of a, b and A, it keeps exactly the lines the matcher takes.
TEST_F(FilterTest, KeepsWhatTheMatcherTakes) {
  std::vector<std::string> lines{""};
  // Builds the lines by length: from and to bound the last generation, and each of its members
  // gets three successors, which makes 1 + 3 + 9 + 27 + 81 = 121 lines. Indices are used because
  // push_back can move the strings.
  for (size_t from = 0, to = 1; lines.back().size() < 4; from = to, to = lines.size()) {
    for (size_t i = from; i < to; ++i) {
      for (const char c : {'a', 'b', 'A'}) lines.push_back(lines[i] + c);
    }
  }
  lines.push_back("a-b");
  std::string joined;
  // A bar stands for the line end, because the text goes into a quoted literal on one script line;
  // the body's replace turns it back.
  for (const std::string& line : lines) joined += line + "|";
  const char* patterns[] = {"*",   "",     "a",     "a*",     "*a",     "*a*",   "a*a",  "*aa*",   "*a*a*", "ab*ba",
                            "*b*A", "A*b",  "a*b*a*b", "**a**", "*-*",   "?*a",   "[ab]*a", "*A?",   "b*",    "*ab"};
  for (const bool caseSensitive : {false, true}) {
    for (const char* pattern : patterns) {
      std::string expected;
      for (const std::string& line : lines) {
        // filter drops blank lines whatever the pattern, so they are left out before the matcher
        // is asked.
        if (line.empty() ||
            !util_wildcard_match(QBString(line.data(), static_cast<uint32_t>(line.size())), str(pattern), caseSensitive)) {
          continue;
        }
        if (!expected.empty()) expected += "\n";
        expected += line;
      }
      const std::string body = std::string(caseSensitive ? "  set the caseSensitive to true\n" : "") + "  put \"" +
                               joined + "\" into v\n  replace \"|\" with return in v\n  filter v with \"" + pattern +
                               "\"\n  return v\n";
      EXPECT_EQ(call(body), expected) << pattern << " caseSensitive " << caseSensitive;
    }
  }
}

TEST_F(FilterTest, ExecErrors) {
  EXPECT_EQ(call("  put 1 into v\n  filter v with 1 / 0\n  return v\n").substr(0, 16), "<error |378,207,");
  std::unique_ptr<QBStatement> made(new_statement(QB_CMD_FILTER));
  // dynamic_cast of a null pointer gives null, so this also fails if the factory made nothing.
  EXPECT_NE(dynamic_cast<QBFilter*>(made.get()), nullptr);
}

class FilterParseTest : public ScriptFixture {};

TEST_F(FilterParseTest, ParseErrors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({
      {"filter\n", "127"},
      {"filter v \"a\"\n", "129"},
      {"filter v with\n", "128"},
  });
}

}  // namespace
