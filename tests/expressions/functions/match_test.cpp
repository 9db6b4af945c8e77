// matchChunk, matchText and replaceText: expressions evaluated alone, and handlers
// whose variables receive the groups; the pattern cache they share.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/nodefactory.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/functions/function.h"
#include "expressions/base/globals.h"
#include "support/card_script.h"
#include "support/expression_eval.h"
#include "support/values.h"

namespace {

class MatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearErrors();
    QBresult = &card_script_.result;
  }
  void TearDown() override {
    QBresult = nullptr;
    clearErrors();
  }
  static void clearErrors() {
    QBexecerrors.clear();
    QBparseerrors.clear();
  }

  std::string call(const std::string& body) { return card_script_.call(body); }

  QBCardScript card_script_{QBCardScript::kErrorCodes};
};

struct Case {
  const char* body;
  const char* result;
};


TEST_F(MatchTest, ReplaceText) {
  expect_values({
      {"replaceText(\"aaa\", \"a\", \"b\")", "bbb"},
      {"replaceText(\"aaa\", \"^a\", \"b\")", "baa"},
      {"replaceText(\"aaa\", \"x*\", \"b\")", "aaa"},
      {"replaceText(\"a-b-c\", \"-\", \"\")", "abc"},
      {"replaceText(\"aaa\", \"a+\", \"\")", ""},
      {"replaceText(\"abc\", \"(b)\", \"[\\1$1]\")", "a[\\1$1]c"},  // inserted literally
      {"replaceText(\"baaac\", \"a*\", \"x\")", "bxc"},
      {"replaceText(\"\", \"a\", \"b\")", ""},
      {"replaceText(\"abc\", \"\", \"x\")", "abc"},  // an empty pattern matches only empty texts
      {"replaceText(1213, 1, 9)", "9293"},
      // Searches go on over the whole text: no new start of line, no new word.
      {"replaceText(\"aa aa\", \"\\ba\", \"x\")", "xa xa"},
      {"replaceText(\"ab\" & return & \"ab\", \"(?m)^a\", \"x\")", "xb\nxb"},
      // Without caseSensitive either case matches and class escapes keep their sense.
      {"replaceText(\"aAbB\", \"a\", \"-\")", "--bB"},
      {"replaceText(\"A1b2\", \"\\D\", \"-\")", "-1-2"},
      {"replaceText(\"a b\", \"\\S\", \"x\")", "x x"},
  });
  QBExecPoint sensitive;
  sensitive.caseSensitive = true;
  EXPECT_EQ(evaluate_expression("replaceText(\"aAbB\", \"a\", \"-\")", &sensitive), "-AbB");
}

TEST_F(MatchTest, MatchesWithoutVariables) {
  expect_values({
      {"matchText(\"hello\", \"l+\")", "true"},
      {"matchText(\"hello\", \"^l\")", "false"},
      {"matchChunk(\"hello\", \"L\")", "true"},
      {"matchText(\"a\" & numToChar(0) & \"b\", \"b$\")", "true"},
  });
  QBExecPoint sensitive;
  sensitive.caseSensitive = true;
  EXPECT_EQ(evaluate_expression("matchText(\"hello\", \"L\")", &sensitive), "false");
}

TEST_F(MatchTest, GroupsGoIntoTheVariables) {
  const Case cases[] = {
      {"  get matchChunk(\"hello world\", \"(o) (w)\", a, b, c, d)\n  return it && a && b && c && d\n",
       "true 5 5 7 7"},
      {"  put 1 into a\n  put 2 into b\n  get matchChunk(\"hello world\", \"(x)\", a, b)\n"
       "  return it & \"|\" & a & \"|\" & b\n",
       "false||"},
      // A last variable without its partner is left alone.
      {"  put 9 into c\n  get matchChunk(\"abc\", \"(b)\", a, b, c)\n  return a && b && c\n", "2 2 9"},
      {"  get matchText(\"2026-12-16\", \"(\\d+)-(\\d+)-(\\d+)\", y, m, d)\n  return it && y && m && d\n",
       "true 2026 12 16"},
      // An optional group that took no part empties its variable.
      {"  put 1 into b\n  get matchText(\"ac\", \"(a)(b)?(c)\", a, b, c)\n  return a & \"|\" & b & \"|\" & c\n",
       "a||c"},
      // The groups are taken from the text as it is, whatever case the pattern has.
      {"  get matchText(\"ABC\", \"(b)\", x)\n  return it && x\n", "true B"},
      {"  set the caseSensitive to true\n  get matchText(\"ABC\", \"(b)\", x)\n  return it & \"|\" & x\n",
       "false|"},
      // The text may be the variable that receives a group.
      {"  put \"key=value\" into t\n  get matchText(t, \"(\\w+)=(\\w+)\", t, v)\n  return t && v\n",
       "key value"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.body), c.result) << c.body;
}

TEST_F(MatchTest, SlotsWrapAroundAfterTheLastGroup) {
  // Fifty variables: the groups 1 to 49, then the whole match.
  std::string pattern;
  std::string subject;
  std::string names;
  for (int i = 0; i < 49; ++i) {
    pattern += "(.)";
    subject += static_cast<char>('A' + (i % 26));
  }
  for (int i = 0; i < 50; ++i) names += ", v" + std::to_string(i);
  const std::string body = "  get matchText(\"" + subject + "\", \"" + pattern + "\"" + names +
                           ")\n  return v0 & \"|\" & v48 & \"|\" & v49\n";
  EXPECT_EQ(call(body), "A|W|" + subject);
}

TEST_F(MatchTest, Errors) {
  const Case cases[] = {
      {"  get matchText(\"abc\", \"(b\", x)\n  return it\n", "<error |300,"},
      {"  get replaceText(\"abc\", \"[b\", \"x\")\n  return it\n", "<error |500,"},
      {"  put \"x\" into v\n  get matchText(\"abc\", \"(b)\", v, \"lit\")\n  return it\n", "<error |298,"},
      {"  get matchChunk(\"abc\", \"(b)\", a, 3)\n  return it\n", "<error |298,"},
      {"  get matchText(\"abc\", 1 / 0)\n  return it\n", "<error |378,379,300,"},
      {"  get matchText(1 / 0, \"a\")\n  return it\n", "<error |378,379,301,"},
      {"  get replaceText(\"a\", \"a\", 1 / 0)\n  return it\n", "<error |378,501,"},
      {"  get replaceText(\"a\", 1 / 0, \"b\")\n  return it\n", "<error |378,500,"},
      {"  get replaceText(1 / 0, \"a\", \"b\")\n  return it\n", "<error |378,501,"},
      // Runaway backtracking is the matcher's error, not a failed match.
      {"  get matchText(\"an input text that keeps on going and going!\", \"^(\\w+\\s?)*$\")\n  return it\n",
       "<error |300,"},
  };
  for (const Case& c : cases) {
    const std::string got = call(c.body);
    EXPECT_EQ(got.substr(0, strlen(c.result)), c.result) << c.body;
  }
  // The compiler's message comes with the error.
  call("  get matchText(\"abc\", \"(b\")\n  return it\n");
  EXPECT_NE(error_text(QBexecerrors).find("300,2,"), std::string::npos) << error_text(QBexecerrors);
  EXPECT_NE(error_text(QBexecerrors).find("unbalanced"), std::string::npos) << error_text(QBexecerrors);

  expect_function_parse_errors({
      {QB_FN_MATCHTEXT, "(\"a\")", "236"},
      {QB_FN_MATCHCHUNK, "()", "236"},
      {QB_FN_REPLACETEXT, "(\"a\", \"b\")", "341"},
      {QB_FN_REPLACETEXT, "(\"a\", \"b\", \"c\", \"d\")", "341"},
  });
}

TEST_F(MatchTest, TheCacheKeepsTwentyPatterns) {
  QBregexcache.clear();
  for (int i = 0; i < 21; ++i) {
    const std::string expression = "matchText(\"x\", \"p" + std::to_string(i) + "\")";
    EXPECT_EQ(evaluate_expression(expression.c_str()), "false");
  }
  EXPECT_STREQ(QBregexcache.entryText(0), "p20");
  EXPECT_STREQ(QBregexcache.entryText(QBRegexCache::kEntries - 1), "p1");
  // A hit keeps the order; a pattern that does not compile takes no entry.
  EXPECT_EQ(evaluate_expression("matchText(\"p5\", \"p5\")"), "true");
  EXPECT_EQ(evaluate_expression("matchText(\"x\", \"(\")"), "error 300");
  EXPECT_STREQ(QBregexcache.entryText(0), "p20");
  // The same text compiled for either case is a pattern of its own.
  QBExecPoint sensitive;
  sensitive.caseSensitive = true;
  EXPECT_EQ(evaluate_expression("matchText(\"P20\", \"p20\")", &sensitive), "false");
  EXPECT_EQ(evaluate_expression("matchText(\"P20\", \"p20\")"), "true");
  EXPECT_STREQ(QBregexcache.entryText(0), "p20");
  EXPECT_STREQ(QBregexcache.entryText(1), "p20");
  QBregexcache.clear();
  EXPECT_EQ(QBregexcache.entryText(0), nullptr);
}

TEST_F(MatchTest, MatchingUnderMemoryShortage) {
  // As sweep_expressions, with the compiled patterns undone too.
  for (const ExpressionCase& c : {ExpressionCase{"replaceText(\"a-b-c\" & \"-d\", \"-\", \"+\")", "a+b+c+d"},
                                  ExpressionCase{"matchText(\"abc\" & \"d\", \"c.\")", "true"}}) {
    std::unique_ptr<QBExpression> root;
    std::unique_ptr<QBExecPoint> ep;
    std::string value;
    QBSweepSteps steps;
    steps.work = [&] {
      QBScriptPoint sp(QBString::fromCString(c.expression));
      if (sp.parseExpression(false, true, root) == QBScanResult::kError || root == nullptr) return false;
      ep.reset(new QBExecPoint);
      if (ep == nullptr || root->eval(*ep) == QBEvalStatus::kError) return false;
      value = text_of(*ep);
      return true;
    };
    steps.checkSuccess = [&](const QBSweepRun&) { EXPECT_EQ(value, c.value) << c.expression; };
    steps.undo = [&] {
      ep.reset();
      root.reset();
      value.clear();
      QBregexcache.clear();
      clearErrors();
    };
    qb_allocation_sweep(c.expression, steps);
  }
}

}  // namespace
