// The date and time functions and their modifier forms, parsed from expression text
// and evaluated against the date unit.
#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"
#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "support/expression_eval.h"
#include "support/time_zone.h"

namespace {

class DateTimeFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_value_globals();
    QBexecerrors.clear();
    QBparseerrors.clear();
  }
  // Teardown repeats the resets of SetUp, because tests here change value globals such as
  // QBsystemdatesloaded.
  void TearDown() override { SetUp(); }
};

// The expected text comes straight from the date unit, so the tests check that an expression picks
// the right form code and not how a date is written.
std::string unit_date(int32_t code) {
  QBExecPoint ep;
  EXPECT_TRUE(QBDate::currentDate(code, ep));
  return text_of(ep);
}

std::string unit_time(int32_t code) {
  QBExecPoint ep;
  EXPECT_TRUE(QBDate::currentTime(code, ep));
  return text_of(ep);
}

TEST_F(DateTimeFunctionsTest, TheCurrentDateAndTimeInEveryForm) {
  ScopedTimeZone tz("UTC0");
  // The clock may pass a minute between two readings; a second reading settles it.
  const auto same = [](const char* expression, std::string (*unit)(int32_t), int32_t code) {
    std::string value = evaluate_expression(expression);
    // If the expression was read at 10:59 and the unit at 11:00, the second evaluation also gives
    // 11:00. A wrong form differs both times and still fails.
    if (value != unit(code)) value = evaluate_expression(expression);
    EXPECT_EQ(value, unit(code)) << expression;
  };
  // Without a length word the date is the short form, so three spellings share one code.
  same("the date", unit_date, QB_DATE_SHORT);
  same("date()", unit_date, QB_DATE_SHORT);
  same("the short date", unit_date, QB_DATE_SHORT);
  same("the abbreviated date", unit_date, QB_DATE_ABBREVIATED);
  same("the long date", unit_date, QB_DATE_LONG);
  same("the internet date", unit_date, QB_DATE_INTERNET);
  same("the english date", unit_date, QB_DATE_SHORT);
  same("the time", unit_time, QB_DATE_SHORT);
  same("time()", unit_time, QB_DATE_SHORT);
  same("the long time", unit_time, QB_DATE_LONG);
  // The forms read back as dates.
  for (const char* form : {"the date", "the long date", "the internet date", "the long time"}) {
    // The parentheses make the test apply to the function's whole result.
    const std::string test = std::string("(") + form + ") is a date";
    EXPECT_EQ(evaluate_expression(test.c_str()), "true") << form;
  }
}

TEST_F(DateTimeFunctionsTest, NamesAndPictures) {
  // For month names short means numbers and abbreviated means three letters; no modifier gives
  // full names. Weeks start on Sunday.
  expect_values({
      {"the short monthNames", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"},
      {"line 1 of the monthNames", "January"},
      {"line 12 of the abbr monthNames", "Dec"},
      {"the number of lines of the weekdayNames", "7"},
      {"line 1 of weekdayNames()", "Sunday"},
      {"the english abbreviated weekdayNames", "Sun\nMon\nTue\nWed\nThu\nFri\nSat"},
  });
  QBsystemdatesloaded = true;  // the English pictures stand for the locale's
  // Unlike the date, dateFormat without a modifier is the long picture, with full weekday and
  // month names.
  expect_values({
      {"the dateFormat", "%A, %B %#d, %Y"},
      {"the short dateFormat", "%#m/%#d/%y"},
      {"the abbreviated dateFormat", "%a, %b %#d, %Y"},
  });
}

TEST_F(DateTimeFunctionsTest, ModifierFormsOfOtherFunctionsStayErrors) {
  // Only functions that have forms accept a length word; for others the expression fails in
  // parsing and is never evaluated.
  for (const char* expression : {"the long abs", "the short sqrt"}) {
    EXPECT_EQ(evaluate_expression(expression), "parse error 143") << expression;
  }
}

TEST_F(DateTimeFunctionsTest, EvaluatedUnderTheAllocationSweep) {
  // The text with a word after its date still counts as a date, so "is not a date" is false.
  sweep_expressions({
      {"the short monthNames", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"},
      {"line 3 of the long weekdayNames", "Tuesday"},
      {"\"Wed, 25 Dec 2002 09:30:00 +0100\" is a date", "true"},
      {"\"12/25/2002 garbage\" is not a date", "false"},
      {"(the long date) is a date", "true"},
  });
}

}  // namespace
