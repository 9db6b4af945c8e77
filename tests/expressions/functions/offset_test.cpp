// offset, itemOffset, lineOffset and wordOffset parsed from expression text and
// evaluated: the chunk numbers, the skip count, and the exec point's settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/nodefactory.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/functions/function.h"
#include "support/expression_eval.h"

namespace {

// The error lists are globals shared by the whole test program. Emptying them before and after
// each test keeps codes left by one test out of what the next one reads.
class OffsetTest : public ::testing::Test {
 protected:
  void SetUp() override { clearErrors(); }
  void TearDown() override { clearErrors(); }
  static void clearErrors() {
    QBexecerrors.clear();
    QBparseerrors.clear();
  }
};

TEST_F(OffsetTest, CharacterOffset) {
  // A position counts from 1, and 0 means no match. Skipping 2 of "abcb" leaves "cb", where b is
  // second; skipping 1 leaves "bcb" and gives 1. A skip of 1.5 must round to 2, since cutting it
  // to 1 would give 1. The skip 1e20 is past any 64-bit integer and still has to count as beyond
  // the end.
  expect_values({
      {"offset(\"b\", \"abcb\")", "2"},
      {"offset(\"cb\", \"abcb\")", "3"},
      {"offset(\"B\", \"abcb\")", "2"},
      {"offset(\"x\", \"abcb\")", "0"},
      {"offset(\"\", \"abcb\")", "0"},
      {"offset(\"b\", \"\")", "0"},
      {"offset(\"abcbc\", \"abcb\")", "0"},
      {"offset(1, 2131)", "2"},
      // Counted from the first character after the skipped ones.
      {"offset(\"b\", \"abcb\", 2)", "2"},
      {"offset(\"b\", \"abcb\", 1)", "1"},
      {"offset(\"b\", \"abcb\", 1.5)", "2"},
      {"offset(\"b\", \"abcb\", 4)", "0"},
      {"offset(\"b\", \"abcb\", 9)", "0"},
      {"offset(\"b\", \"abcb\", 1e20)", "0"},
      // A skip below 0 starts at the beginning.
      {"offset(\"a\", \"abcb\", -3)", "1"},
  });
}

TEST_F(OffsetTest, ChunkOffsets) {
  // Skipped chunks are left out of the count: "a,b,c,d" less one item is "b,c,d", so c is 2. A
  // chunk matches when it merely contains the text, so "t" finds "two" once "one" is skipped. The
  // double space before "brown" adds no empty word.
  expect_values({
      {"itemOffset(\"c\", \"a,b,c,d\")", "3"},
      {"itemOffset(\"c\", \"a,b,c,d\", 1)", "2"},
      {"itemOffset(\"c\", \"a,b,c,d\", 3)", "0"},
      {"itemOffset(\"z\", \"a,b,c,d\")", "0"},
      {"itemOffset(\"a\", \"a,b\", -1)", "1"},
      {"lineOffset(\"two\", \"one\" & return & \"two\" & return & \"three\")", "2"},
      {"lineOffset(\"t\", \"one\" & return & \"two\" & return & \"three\", 1)", "1"},
      {"lineOffset(\"three\", \"one\" & return & \"two\" & return & \"three\", 2)", "1"},
      {"lineOffset(\"one\", \"one\" & return & \"two\", 5)", "0"},
      {"wordOffset(\"brown\", \"the quick  brown fox\")", "3"},
      {"wordOffset(\"fox\", \"the quick brown fox\", 2)", "2"},
      // A quoted word of two words is skipped whole.
      {"wordOffset(\"c\", quote & \"a b\" & quote & \" c\", 1)", "1"},
      {"wordOffset(\"c\", quote & \"a b\" & quote & \" c\")", "2"},
  });
}

TEST_F(OffsetTest, SettingsOfTheExecPoint) {
  QBExecPoint settings;
  settings.itemDelimiter = ';';
  settings.lineDelimiter = '|';
  EXPECT_EQ(evaluate_expression("itemOffset(\"c\", \"a;b;c\")", &settings), "3");
  EXPECT_EQ(evaluate_expression("itemOffset(\"c\", \"a;b;c\", 1)", &settings), "2");
  // Lines are counted, and skipped, by the line delimiter.
  EXPECT_EQ(evaluate_expression("lineOffset(\"c\", \"a|b|c\")", &settings), "3");
  EXPECT_EQ(evaluate_expression("lineOffset(\"c\", \"a|b|c\", 2)", &settings), "1");
  // With "|" as the delimiter the return is an ordinary character, so the text is one line that
  // contains b; the default delimiter would give 2.
  EXPECT_EQ(evaluate_expression("lineOffset(\"b\", \"a\" & return & \"b\")", &settings), "1");

  QBExecPoint sensitive;
  sensitive.caseSensitive = true;
  // If case were ignored, the b at position 2 would match first.
  EXPECT_EQ(evaluate_expression("offset(\"B\", \"abcB\")", &sensitive), "4");
  EXPECT_EQ(evaluate_expression("itemOffset(\"B\", \"b,B\")", &sensitive), "2");

  QBExecPoint whole;
  whole.wholeMatches = true;
  // "brown" contains "row", so whole matching is what moves the answer from 1 to 2.
  EXPECT_EQ(evaluate_expression("wordOffset(\"row\", \"brown row\")", &whole), "2");
  EXPECT_EQ(evaluate_expression("itemOffset(\"b\", \"abc,b\")", &whole), "2");
  EXPECT_EQ(evaluate_expression("itemOffset(\"b\", \"abc,b\")"), "1");
}

TEST_F(OffsetTest, Errors) {
  // Codes run from the innermost failure outwards: 1 / 0 adds 378, then the function adds the code
  // of the operand that failed, 364 for the text sought, 365 for the text searched and 363 for the
  // skip.
  expect_values({
      {"offset(\"b\", \"abc\", \"x\")", "error 363"},
      {"offset(1 / 0, \"abc\")", "error 378,364"},
      {"offset(\"b\", 1 / 0)", "error 378,365"},
      {"wordOffset(\"b\", \"abc\", 1 / 0)", "error 378,363"},
  });
  // Two or three arguments are accepted; one or four fail with the same code in all four
  // functions.
  expect_function_parse_errors({
      {QB_FN_OFFSET, "(\"a\")", "257"},
      {QB_FN_OFFSET, "(1, 2, 3, 4)", "257"},
      {QB_FN_ITEMOFFSET, "(\"a\")", "257"},
      {QB_FN_ITEMOFFSET, "(1, 2, 3, 4)", "257"},
      {QB_FN_LINEOFFSET, "(\"a\")", "257"},
      {QB_FN_LINEOFFSET, "(1, 2, 3, 4)", "257"},
      {QB_FN_WORDOFFSET, "(\"a\")", "257"},
      {QB_FN_WORDOFFSET, "(1, 2, 3, 4)", "257"},
  });
}

TEST_F(OffsetTest, OffsetsUnderMemoryShortage) {
  sweep_expressions({
      {"offset(\"c\", \"abc\" & \"d\", 1)", "2"},
      {"wordOffset(\"c\", \"a b c\", 1)", "2"},
      {"lineOffset(\"b\", \"a\" & return & \"b\")", "2"},
  });
}

}  // namespace
