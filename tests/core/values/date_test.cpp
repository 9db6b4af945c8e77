// The date unit: moments written in every form under several zones, texts read back
// into moments, conversions, the system pictures, names and the calendar checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "support/time_zone.h"
#include "support/values.h"

namespace {

constexpr const char* kUtc = "UTC";
constexpr const char* kNewYork = "America/New_York";
constexpr const char* kKolkata = "Asia/Kolkata";
constexpr const char* kStJohns = "America/St_Johns";
// Half an hour west of UTC all year.
constexpr const char* kHalfHourWest = "XYZ0:30";

std::string written(const char* zone, int64_t moment, int32_t code) {
  ScopedTimeZone tz(zone);
  QBExecPoint ep;
  if (!QBDate::format(ep, code, moment)) return "<failed>";
  return text_of(ep);
}

std::string moment_text(const char* zone, const char* text, uint16_t cutoff = 35) {
  ScopedTimeZone tz(zone);
  QBExecPoint settings;
  settings.centuryCutoff = cutoff;
  int64_t moment;
  if (!QBDate::toMoment(settings, QBString::fromCString(text), moment)) return "none";
  return std::to_string(moment);
}

// The value after convert, or "no date" / "failed".
std::string converted(const char* zone, const char* value, int32_t to1, int32_t to2 = 0, int32_t from1 = 0,
                      int32_t from2 = 0) {
  ScopedTimeZone tz(zone);
  QBExecPoint ep;
  EXPECT_TRUE(ep.copyString(value, static_cast<uint32_t>(strlen(value))));
  switch (QBDate::convert(ep, from1, from2, to1, to2)) {
    case QB_CONVERT_DONE: return text_of(ep);
    case QB_CONVERT_NO_DATE: return "no date " + text_of(ep);
    default: return "failed";
  }
}

class DateTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_value_globals(); }
  void TearDown() override { reset_value_globals(); }
};

TEST_F(DateTest, MomentsWrittenInZones) {
  QB_SKIP_WITHOUT_ZONE_NAMES();
  struct Case {
    int64_t moment;
    const char* zone;
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      // 2002-12-25 09:30:15 UTC, a Wednesday.
      {1040808615, kUtc, QB_DATE_ITEMS, "2002,12,25,9,30,15,4"},
      {1040808615, kUtc, QB_DATE_SHORT_DATE, "12/25/02"},
      {1040808615, kUtc, QB_DATE_ABBREVIATED_DATE, "Wed, Dec 25, 2002"},
      {1040808615, kUtc, QB_DATE_LONG_DATE, "Wednesday, December 25, 2002"},
      {1040808615, kUtc, QB_DATE_INTERNET_DATE, "Wed, 25 Dec 2002 09:30:15 +0000"},
      {1040808615, kUtc, QB_DATE_SHORT_TIME, "9:30 AM"},
      {1040808615, kUtc, QB_DATE_ABBREVIATED_TIME, "9:30 AM"},
      {1040808615, kUtc, QB_DATE_LONG_TIME, "9:30:15 AM"},
      {1040808615, kUtc, QB_DATE_SECONDS, "1040808615"},
      {1010232000, kUtc, QB_DATE_SHORT_DATE, "1/5/02"},
      // The offset is that of the moment written, either side of a change.
      {1772953199, kNewYork, QB_DATE_INTERNET_DATE, "Sun, 8 Mar 2026 01:59:59 -0500"},
      {1772953200, kNewYork, QB_DATE_INTERNET_DATE, "Sun, 8 Mar 2026 03:00:00 -0400"},
      {1793552400, kNewYork, QB_DATE_LONG_TIME, "12:00:00 PM"},
      {1040808615, kKolkata, QB_DATE_INTERNET_DATE, "Wed, 25 Dec 2002 15:00:15 +0530"},
      // Local 00:30 writes its hour as "00".
      {1040756400, kKolkata, QB_DATE_INTERNET_DATE, "Wed, 25 Dec 2002 00:30:00 +0530"},
      {1040808615, kStJohns, QB_DATE_INTERNET_DATE, "Wed, 25 Dec 2002 06:00:15 -0330"},
      {1025533800, kStJohns, QB_DATE_INTERNET_DATE, "Mon, 1 Jul 2002 12:00:00 -0230"},
      // An offset under an hour keeps its sign.
      {1040808615, kHalfHourWest, QB_DATE_INTERNET_DATE, "Wed, 25 Dec 2002 09:00:15 -0030"},
      // After 2038 and before 1970 (New York kept daylight time in 1938).
      {4102444800, kNewYork, QB_DATE_INTERNET_DATE, "Thu, 31 Dec 2099 19:00:00 -0500"},
      {4102444800, kKolkata, QB_DATE_ITEMS, "2100,1,1,5,30,0,6"},
      {4102444800, kUtc, QB_DATE_SECONDS, "4102444800"},
      {-1000000000, kNewYork, QB_DATE_INTERNET_DATE, "Sun, 24 Apr 1938 18:13:20 -0400"},
      {-2208988800, kUtc, QB_DATE_LONG_DATE, "Monday, January 1, 1900"},
      {-3600, kUtc, QB_DATE_ITEMS, "1969,12,31,23,0,0,4"},
      // The english modifier keeps the English forms.
      {1040808615, kUtc, QB_DATE_ENGLISH + QB_DATE_SHORT_DATE, "12/25/02"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.zone, c.moment, c.code), c.text) << c.moment << " " << c.zone << " " << c.code;
  }
}

TEST_F(DateTest, TwelveHourTime) {
  struct Case {
    int64_t moment;
    bool twelve;
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {300, true, QB_DATE_SHORT_TIME, "12:05 AM"},     {43200, true, QB_DATE_SHORT_TIME, "12:00 PM"},
      {300, false, QB_DATE_SHORT_TIME, "0:05"},        {43200, false, QB_DATE_SHORT_TIME, "12:00"},
      {82815, true, QB_DATE_LONG_TIME, "11:00:15 PM"}, {82815, false, QB_DATE_LONG_TIME, "23:00:15"},
  };
  for (const Case& c : cases) {
    QBtwelvetime = c.twelve;
    EXPECT_EQ(written("UTC0", c.moment, c.code), c.text) << c.moment << " " << c.twelve;
  }
}

TEST_F(DateTest, TextsReadAsMoments) {
  QB_SKIP_WITHOUT_ZONE_NAMES();
  struct Case {
    const char* zone;
    const char* text;
    const char* moment;
  };
  const Case cases[] = {
      // A date alone is 02:00 local time.
      {kUtc, "12/25/2002", "1040781600"},
      {kUtc, "12/25/02", "1040781600"},
      {kUtc, "1/1/35", "-1104530400"},
      {kUtc, "1/1/34", "2019693600"},
      {kUtc, "1/1/1920", "-1577916000"},
      {kUtc, "1/1/1900", "-2208981600"},
      // A year written with four digits is that year, however small (the internet date
      // of the second century writes "0025").
      {kUtc, "Wed, 25 Dec 0002 09:30:15 +0000", "-62073095385"},
      {kUtc, "12/25/0025", "-61347276000"},
      {kUtc, "December 25, 2002", "1040781600"},
      {kUtc, "Wednesday, December 25, 2002", "1040781600"},
      {kUtc, "Dec 25, 2002", "1040781600"},
      {kUtc, "wed, DEC 25, 2002", "1040781600"},
      {kUtc, "12/25/2002 10:30 PM", "1040855400"},
      {kUtc, "December 25, 2002 10:30 PM", "1040855400"},
      // A time before the date keeps its hour.
      {kUtc, "10:30 PM 12/25/2002", "1040855400"},
      // The internet form is read with its zone.
      {kUtc, "25 Dec 2002 10:00:00 +0000", "1040810400"},
      {kUtc, "Wed, 25 Dec 2002 09:30:00 +0100", "1040805000"},
      {kNewYork, "Wed, 25 Dec 2002 09:30:00 +0100", "1040805000"},
      {kUtc, "Wed, 25 Dec 2002 09:30:00 -0030", "1040810400"},
      {kKolkata, "Wed, 25 Dec 2002 10:00:00 GMT", "1040810400"},
      // Date items carry out-of-range values.
      {kUtc, "2002,2,29,0,0,0,1", "1014940800"},
      {kUtc, "2002,13,1,0,0,0,1", "1041379200"},
      {kUtc, "2002,3,0,12,0,0,1", "1014897600"},
      {kUtc, "2002,12,24,46,30,0,1", "1040855400"},
      {kUtc, "2050,6,15,2,0,0,4", "2538871200"},
      {kUtc, "1969,7,20,20,17,40,1", "-14182940"},
      {kUtc, "86400", "86400"},
      {kUtc, "0", "0"},
      {kUtc, "12/25/2002 garbage", "1040781600"},
      // Local time by the zone's rules for that date.
      {kNewYork, "3/8/2026 3:30 AM", "1772955000"},
      {kNewYork, "1/15/2026 10:00 AM", "1768489200"},
      {kKolkata, "12/25/2002 10:00", "1040790600"},
      {kStJohns, "7/1/2002 12:00 PM", "1025533800"},
      {kStJohns, "12/25/2002 12:00 PM", "1040830200"},
      {kUtc, "6/15/2050", "2538871200"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moment_text(c.zone, c.text), c.moment) << c.zone << " " << c.text;
  }
  // The century cutoff places two-digit years.
  EXPECT_EQ(moment_text(kUtc, "1/1/34", 30), moment_text(kUtc, "1/1/1934"));
}

TEST_F(DateTest, TextsThatAreNoDate) {
  const char* const texts[] = {
      "", "   ", "garbage", "2002-12-25", "10:30 AX", "13/1/2002", "2/29/2002", "12/32/2002",
      "25:00", "10:60", "12/", "Dec", "25 Dec 2002", "Wed, 25 Dec 2002 09:30:00 +0160", ",,,",
      "1,2,3", "/", ":", "-", "1e999", "99999999999999",
  };
  for (const char* text : texts) {
    EXPECT_EQ(moment_text("UTC0", text), "none") << "[" << text << "]";
  }
}

TEST_F(DateTest, TimesAloneAreToday) {
  EXPECT_EQ(converted("UTC0", "10:30 PM", QB_DATE_LONG_TIME), "10:30:00 PM");
  EXPECT_EQ(converted("UTC0", "12:15 AM", QB_DATE_LONG_TIME), "12:15:00 AM");
  EXPECT_EQ(converted("UTC0", "10:30:15", QB_DATE_LONG_TIME), "10:30:15 AM");
  // Today's date stays.
  QBExecPoint today;
  ASSERT_TRUE(QBDate::currentDate(QB_DATE_SHORT, today));
  EXPECT_EQ(converted("UTC0", "10:30 PM", QB_DATE_SHORT_DATE), text_of(today));
}

TEST_F(DateTest, Convert) {
  QB_SKIP_WITHOUT_ZONE_NAMES();
  struct Case {
    const char* zone;
    const char* value;
    int32_t to1, to2, from1, from2;
    const char* result;
  };
  const Case cases[] = {
      // 0 is read as the text "0"; other numbers are seconds, rounded.
      {kUtc, "0", QB_DATE_ITEMS, 0, 0, 0, "1970,1,1,0,0,0,5"},
      {kUtc, "86399.6", QB_DATE_SECONDS, 0, 0, 0, "86400"},
      {kUtc, "12/25/2002", QB_DATE_SECONDS, 0, 0, 0, "1040781600"},
      {kUtc, "1040781600", QB_DATE_SHORT_DATE, 0, 0, 0, "12/25/02"},
      {kNewYork, "12/25/2002", QB_DATE_LONG_TIME, 0, 0, 0, "2:00:00 AM"},
      {kUtc, "12/25/2002 10:30 PM", QB_DATE_LONG_DATE, QB_DATE_SHORT_TIME, 0, 0,
       "Wednesday, December 25, 2002 10:30 PM"},
      {kUtc, "2002,12,25,9,30,15,4", QB_DATE_INTERNET_DATE, 0, QB_DATE_ITEMS, 0,
       "Wed, 25 Dec 2002 09:30:15 +0000"},
      // The source forms first, then whatever is left.
      {kUtc, "December 25, 2002 10:30 PM", QB_DATE_SECONDS, 0, QB_DATE_LONG_DATE, QB_DATE_SHORT_TIME, "1040855400"},
      {kUtc, "10:30 PM 12/25/2002", QB_DATE_SECONDS, 0, QB_DATE_SHORT_TIME, 0, "1040855400"},
      // A source form that does not fit leaves the text to the general reader.
      {kUtc, "12/25/2002", QB_DATE_SECONDS, 0, QB_DATE_ITEMS, 0, "1040781600"},
      {kNewYork, "4102444800", QB_DATE_LONG_DATE, QB_DATE_LONG_TIME, 0, 0, "Thursday, December 31, 2099 7:00:00 PM"},
      {kUtc, "-1000000000", QB_DATE_ABBREVIATED_DATE, 0, 0, 0, "Sun, Apr 24, 1938"},
      // No date: the value stays.
      {kUtc, "garbage", QB_DATE_SECONDS, 0, 0, 0, "no date garbage"},
      {kUtc, "", QB_DATE_SECONDS, 0, 0, 0, "no date "},
      {kUtc, "1e300", QB_DATE_SECONDS, 0, 0, 0, "no date 1e300"},
      {kUtc, "12/25/2002", 0, 0, 0, 0, "no date 12/25/2002"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(converted(c.zone, c.value, c.to1, c.to2, c.from1, c.from2), c.result) << c.zone << " " << c.value;
  }
  // A number value is a moment without being read as text.
  ScopedTimeZone tz(kUtc);
  QBExecPoint ep;
  ep.number = 86400;
  ep.kind = QB_VALUE_NUMBER;
  ASSERT_EQ(QBDate::convert(ep, 0, 0, QB_DATE_ITEMS, 0), QB_CONVERT_DONE);
  EXPECT_EQ(text_of(ep), "1970,1,2,0,0,0,6");
}

TEST_F(DateTest, SystemPicturesWriteAndReadDates) {
  // A fixed picture stands for the locale's, so that the test does not depend on it.
  strcpy(QBshortdateformat, "%d.%m.%Y");
  strcpy(QBlongdateformat, "%#d. %m %Y");
  strcpy(QBabbrevdateformat, "%#d-%#m-%#y");
  QBsystemdatesloaded = true;
  ScopedTimeZone tz("UTC0");
  struct Case {
    bool useSystemDate;
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {true, QB_DATE_SHORT_DATE, "05.01.2002"},
      {true, QB_DATE_ABBREVIATED_DATE, "5-1-2"},
      {true, QB_DATE_LONG_DATE, "5. 01 2002"},
      {false, QB_DATE_SHORT_DATE, "1/5/02"},
      // "english" ignores useSystemDate, "system" applies without it.
      {true, QB_DATE_ENGLISH + QB_DATE_SHORT_DATE, "1/5/02"},
      {false, QB_DATE_SYSTEM + QB_DATE_SHORT_DATE, "05.01.2002"},
  };
  for (const Case& c : cases) {
    QBExecPoint ep;
    ep.useSystemDate = c.useSystemDate;
    ASSERT_TRUE(QBDate::format(ep, c.code, 1010232000)) << c.code;
    EXPECT_EQ(text_of(ep), c.text) << c.useSystemDate << " " << c.code;
  }
  // Read back by the pictures under useSystemDate, then a time after it.
  QBExecPoint settings;
  settings.useSystemDate = true;
  int64_t moment;
  ASSERT_TRUE(QBDate::toMoment(settings, QBString::fromCString("05.01.2002"), moment));
  EXPECT_EQ(moment, 1010196000);  // 2002-01-05 02:00
  ASSERT_TRUE(QBDate::toMoment(settings, QBString::fromCString("05.01.2002 12:00 PM"), moment));
  EXPECT_EQ(moment, 1010232000);
  ASSERT_TRUE(QBDate::toMoment(settings, QBString::fromCString("5. 01 2002"), moment));
  EXPECT_EQ(moment, 1010196000);
  EXPECT_FALSE(QBDate::toMoment(settings, QBString::fromCString("xx.yy"), moment));
  // The pictures themselves.
  QBExecPoint ep;
  ASSERT_TRUE(QBDate::dateFormat(QB_DATE_SHORT, ep));
  EXPECT_EQ(text_of(ep), "%d.%m.%Y");
  ASSERT_TRUE(QBDate::dateFormat(0, ep));
  EXPECT_EQ(text_of(ep), "%#d. %m %Y");
}

TEST_F(DateTest, MonthAndWeekdayNames) {
  struct Case {
    bool months;
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {true, QB_DATE_SHORT, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"},
      {true, QB_DATE_ABBREVIATED, "Jan\nFeb\nMar\nApr\nMay\nJun\nJul\nAug\nSep\nOct\nNov\nDec"},
      {true, 0, "January\nFebruary\nMarch\nApril\nMay\nJune\nJuly\nAugust\nSeptember\nOctober\nNovember\nDecember"},
      {false, QB_DATE_SHORT, "1\n2\n3\n4\n5\n6\n7"},
      {false, QB_DATE_ENGLISH + QB_DATE_ABBREVIATED, "Sun\nMon\nTue\nWed\nThu\nFri\nSat"},
      {false, QB_DATE_LONG, "Sunday\nMonday\nTuesday\nWednesday\nThursday\nFriday\nSaturday"},
  };
  for (const Case& c : cases) {
    QBExecPoint ep;
    ep.copyString("old", 3);
    ASSERT_TRUE(c.months ? QBDate::monthNames(c.code, ep) : QBDate::weekdayNames(c.code, ep));
    EXPECT_EQ(text_of(ep), c.text) << c.months << " " << c.code;
  }
}

TEST_F(DateTest, CalendarChecks) {
  struct Case {
    int32_t year, month, day, hour, minute, second;
    bool valid;
  };
  const Case cases[] = {
      {100, 1, 29, 0, 0, 0, true},    // 2000 is a leap year
      {102, 1, 29, 0, 0, 0, false},   // 2002 is not
      {0, 1, 29, 0, 0, 0, false},     // nor 1900
      {104, 1, 29, 0, 0, 0, true},
      {102, 12, 1, 0, 0, 0, false},   {102, -1, 1, 0, 0, 0, false}, {102, 3, 31, 0, 0, 0, false},
      {102, 0, 0, 0, 0, 0, false},    {102, 0, 1, 24, 0, 0, false}, {102, 0, 1, 0, 60, 0, false},
      {102, 0, 1, -1, 0, 0, false},   {102, 0, 1, 0, 0, 75, true},
  };
  for (const Case& c : cases) {
    QBBrokenTime t;
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.hour = c.hour;
    t.minute = c.minute;
    t.second = c.second;
    int64_t seconds;
    EXPECT_EQ(QBDate::toSeconds(t, seconds), c.valid) << c.year << "-" << c.month << "-" << c.day;
  }
  QBBrokenTime t;
  t.year = 102;
  t.month = 0;
  t.day = 1;
  t.second = 75;
  int64_t seconds;
  ASSERT_TRUE(QBDate::toSeconds(t, seconds));
  EXPECT_EQ(seconds, 1009843275);
  // Day of the year, after February in a leap year.
  t.year = 100;
  t.month = 2;
  t.day = 1;
  QBDate::computeYearDay(t);
  EXPECT_EQ(t.yearday, 60);
  t.year = 2000 - 1900 + 1;
  QBDate::computeYearDay(t);
  EXPECT_EQ(t.yearday, 59);
}

TEST_F(DateTest, Modifiers) {
  struct Case {
    int32_t code;
    bool flagBefore;
    int32_t base;
    bool flagAfter;
  };
  const Case cases[] = {
      {3, true, 3, true},       {3, false, 3, false},    {1003, true, 3, false},
      {2003, false, 3, true},   {2014, false, 14, true}, {1012, true, 12, false},
  };
  for (const Case& c : cases) {
    bool flag = c.flagBefore;
    EXPECT_EQ(QBDate::stripModifier(c.code, flag), c.base) << c.code;
    EXPECT_EQ(flag, c.flagAfter) << c.code;
  }
}

}  // namespace
