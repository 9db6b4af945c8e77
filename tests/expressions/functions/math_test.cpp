// The numeric functions parsed from expression text and evaluated: the one- and
// two-number functions with their domain errors, the roundings, random, and the
// statistics over lists.
#include <gtest/gtest.h>

#include <initializer_list>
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

// Runs expression text through the parser and evaluator and compares the outcome as text, so a
// wrong value, a wrong number format and a wrong error code all show up as a string mismatch.
// Value tests hand pairs of expression and expected text to expect_values, while the parse test
// gives a parameter text straight to one function's node. Both paths report through the global
// error lists, which the fixture empties around each test.
class MathFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override { clearErrors(); }
  void TearDown() override { clearErrors(); }
  // Run before and after each test: the lists are global, so codes left by one test would
  // otherwise still be there for the next, in this suite or another.
  static void clearErrors() {
    QBexecerrors.clear();
    QBparseerrors.clear();
  }
  // A failure comes back as text too: "error" or "parse error" and the codes, in the order they
  // were raised.
  static std::string evaluate(const char* text) { return evaluate_expression(text); }
};

// The "the" form takes a single operand: "the abs of -2 + 10" is abs(-2) + 10 = 12, where abs(8)
// would give 8. An empty string counts as 0.
TEST_F(MathFunctionsTest, OneNumberFunctions) {
  expect_values({
      {"abs(-3.5)", "3.5"},
      {"abs(\"  4 \")", "4"},
      {"the abs of -2 + 10", "12"},
      {"abs(\"\")", "0"},
      {"trunc(-2.7)", "-2"},
      {"trunc(2.7)", "2"},
      {"sqrt(16)", "4"},
      {"sin(0)", "0"},
      {"cos(0)", "1"},
      {"tan(0)", "0"},
      {"atan(1) * 4", "3.141593"},
      {"acos(1)", "0"},
      {"asin(1) * 2", "3.141593"},
      {"exp(1)", "2.718282"},
      {"exp1(0)", "0"},
      {"exp2(10)", "1024"},
      {"exp10(3)", "1000"},
      {"ln(1)", "0"},
      {"ln1(0)", "0"},
      {"log10(1000)", "3"},
      {"log2(8)", "3"},
      // The logarithm of 0 is minus infinity, not an error.
      {"ln(0) < -1e300", "true"},
      {"log10(0) < -1e300", "true"},
  });
}

// A value outside the domain and a parameter that is no number have separate codes, as 554 and 553
// for sqrt. The two-number functions also tell which parameter failed: atan2 gives 31 for its
// first, 32 for its second.
TEST_F(MathFunctionsTest, DomainAndParameterErrors) {
  expect_values({
      {"sqrt(-1)", "error 554"},
      {"ln(-1)", "error 286"},
      {"ln1(-2)", "error 284"},
      {"log2(-1)", "error 293"},
      {"log10(-1)", "error 291"},
      {"acos(2)", "error 7"},
      {"asin(-2)", "error 27"},
      {"exp10(1e6)", "error 183"},
      {"exp2(1e6)", "error 187"},
      {"abs(\"x\")", "error 3"},
      {"acos(\"x\")", "error 6"},
      {"sqrt(\"4x\")", "error 553"},
      {"trunc(\"x\")", "error 601"},
      {"atan2(\"y\", 1)", "error 31"},
      {"atan2(1, \"x\")", "error 32"},
      {"annuity(\"r\", 1)", "error 19"},
      {"annuity(0.1, \"n\")", "error 18"},
      {"compound(\"r\", 1)", "error 113"},
      {"compound(0.1, \"n\")", "error 112"},
      // A failing parameter expression comes first.
      {"abs(1 / 0)", "error 378,3"},
  });
}

// With rate 0.1 and 10 periods, compound is 1.1^10 = 2.593742 and annuity is (1 - 1.1^-10) / 0.1 =
// 6.144567.
TEST_F(MathFunctionsTest, TwoNumberFunctions) {
  expect_values({
      {"atan2(1, 1) * 4", "3.141593"},
      {"atan2(0, -1)", "3.141593"},
      {"annuity(0.1, 10)", "6.144567"},
      {"compound(0.1, 10)", "2.593742"},
      {"compound(0, 5)", "1"},
  });
}

// Parsed by the function's own node: without "the", a call that does not parse as
// the function is read as a call of a handler of that name instead.
TEST_F(MathFunctionsTest, ParseErrors) {
  // The parameter reader's codes precede the function's own, which comes last. A wrong count in a
  // well-formed call leaves the function's code alone.
  expect_function_parse_errors({
      {QB_FN_ABS, "()", "3"},
      {QB_FN_ABS, "(1, 2)", "3"},
      {QB_FN_SQRT, "(1, 2)", "386"},
      {QB_FN_TRUNC, "(", "114,122,423"},
      {QB_FN_ATAN2, "(1)", "22"},
      {QB_FN_ANNUITY, "(1)", "10"},
      {QB_FN_COMPOUND, "(1, 2, 3)", "55"},
      {QB_FN_ROUND, "()", "353"},
      {QB_FN_STATROUND, "(1, 2, 3)", "353"},
      {QB_FN_RANDOM, "()", "303"},
      {QB_FN_SUM, "(1 2)", "126,407"},
      {QB_FN_AVERAGE, "", "124,24"},
      {QB_FN_MEDIAN, "(1,", "114,264,122,242"},
      {QB_FN_MATRIXMULTIPLY, "(1)", "237"},
      {QB_FN_TRANSPOSE, "()", "422"},
  });
  // With "the" the word must be the function.
  EXPECT_EQ(evaluate("the sqrt 4"), "parse error 123,386,110");
}

// round takes halves away from zero, statround to the even neighbour: 2.5 gives 3 and 2. Negative
// places round left of the point, so 1234.5678 at -2 becomes 12 hundreds. The places are checked
// even when the value is 0.
TEST_F(MathFunctionsTest, Rounding) {
  expect_values({
      {"round(2.5)", "3"},
      {"round(-2.5)", "-3"},
      {"round(3.5)", "4"},
      {"round(2.4)", "2"},
      {"round(-0.4)", "0"},
      {"statround(2.5)", "2"},
      {"statround(-2.5)", "-2"},
      {"statround(3.5)", "4"},
      {"statround(-3.5)", "-4"},
      {"statround(2.6)", "3"},
      // The multiplier is a shade above a power of ten.
      {"round(1.005, 2)", "1.01"},
      {"round(1234.5678, -2)", "1200"},
      {"round(2.345, 1)", "2.3"},
      {"statround(0.5)", "0"},
      {"statround(1.5)", "2"},
      {"statround(-0.5)", "0"},
      {"the round of 2.5", "3"},
      {"round(\"x\")", "error 515"},
      {"round(1, \"x\")", "error 515"},
      // Ten to the places must be a finite number.
      {"round(1.5, 308)", "1.5"},
      {"round(1.5, -308)", "0"},
      {"round(1.5, 309)", "error 515"},
      {"round(1.5, -309)", "error 515"},
      {"statround(0, 400)", "error 515"},
  });
}

TEST_F(MathFunctionsTest, RandomStaysInItsRange) {
  EXPECT_EQ(evaluate("random(1)"), "1");
  EXPECT_EQ(evaluate("random(1.4)"), "1");
  // Draws are random, so the range is checked by repetition: a seventh equally likely value would
  // escape 200 draws with a chance of about 4e-14.
  for (int i = 0; i < 200; ++i) {
    const std::string value = evaluate("random(6)");
    // Must stop the test on failure, since the next checks read only the first character: "10"
    // would pass as '1'.
    ASSERT_EQ(value.size(), 1u) << value;
    EXPECT_GE(value[0], '1');
    EXPECT_LE(value[0], '6');
  }
  expect_values({
      {"random(0)", "error 468"},
      {"random(0.4)", "error 468"},
      {"random(-3)", "error 468"},
      {"random(1e12)", "error 468"},
      {"random(\"x\")", "error 468"},
  });
}

// A single string parameter is split at its commas, and a trailing comma adds no item. An even
// count takes the mean of the middle two: 1, 5, 7, 9 gives 6. stddev divides by n - 1: the squares
// sum to 32, and the root of 32 / 7 is 2.13809.
TEST_F(MathFunctionsTest, Statistics) {
  expect_values({
      {"average(1, 2, 3)", "2"},
      {"average(\"1, 2, 3\")", "2"},
      {"avg(\" 1,2 , 6\")", "3"},
      {"average(4)", "4"},
      {"max(3, 9, -1)", "9"},
      {"min(3, 9, -1)", "-1"},
      {"max(\"1,2,\")", "2"},
      {"max()", "0"},
      {"sum()", "0"},
      {"sum(\"\")", "0"},
      {"sum(1, 2, 3.5)", "6.5"},
      {"sum(\"4,5\")", "9"},
      {"sum(7)", "7"},
      {"min(-5)", "-5"},
      {"median(3, 1, 2)", "2"},
      {"median(4, 1, 3, 2)", "2.5"},
      {"median(\"9, 1, 5, 7\")", "6"},
      {"median(5)", "5"},
      {"stddev(2, 4, 4, 4, 5, 5, 7, 9)", "2.13809"},
      {"standarddeviation(\"2,4,4,4,5,5,7,9\")", "2.13809"},
  });
}

// Code 221 marks a bad item inside a string list, 219 a bad parameter among several; the
// function's code follows. An overflow gives the function's code alone, even for median, whose two
// middle values are added before halving.
TEST_F(MathFunctionsTest, StatisticErrors) {
  expect_values({
      {"max(\"1,,2\")", "error 221,305"},
      {"sum(\"1, x\")", "error 221,583"},
      {"sum(1, \"x\")", "error 219,583"},
      {"average(1, 1 / 0)", "error 378,379,219,36"},
      {"median(\"a\")", "error 221,308"},
      {"min(\"2,-\")", "error 221,315"},
      {"stddev(1, \"\", \"q\")", "error 219,573"},
      // A total past the largest number, as 1e308 * 10 is.
      {"sum(1e308, 1e308)", "error 583"},
      {"sum(\"1e308,1e308\")", "error 583"},
      {"average(1e308, 1e308)", "error 36"},
      {"median(1e308, 1e308)", "error 308"},
  });
}

// The 17 items are 1 to 17 out of order, so the median is the ninth, 9.
TEST_F(MathFunctionsTest, StatisticsUnderMemoryShortage) {
  sweep_expressions({
      {"median(\"5, 3, 1, 4, 2, 9, 8, 7, 6, 10, 12, 11, 13, 15, 14, 16, 17\")", "9"},
      {"stddev(2, 4, 4, 4, 5, 5, 7, 9)", "2.13809"},
      {"sum(\"1, 2, 3\")", "6"},
  });
}

}  // namespace
