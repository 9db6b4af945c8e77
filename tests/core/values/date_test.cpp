// The date unit: moments written in every form under several zones, texts read back
// into moments, conversions, the system pictures, names and the calendar checks.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "support/time_zone.h"
#include "support/values.h"

namespace {

constexpr const char* kUtc = "UTC";
constexpr const char* kNewYork = "America/New_York";
// Daylight saving time in summer, and in the 1940s two hours ahead of winter time.
constexpr const char* kBerlin = "Europe/Berlin";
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

// The C library's view of a moment under the zone in force: its local time and
// offset from UTC in seconds.
struct LocalView {
  std::tm time;
  int64_t offset;
};

int64_t days_since_1970(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

bool library_view(int64_t moment, LocalView& view) {
  const std::time_t t = static_cast<std::time_t>(moment);
  const std::tm* local = std::localtime(&t);
  if (local == nullptr) return false;
  view.time = *local;
  const int64_t wall = days_since_1970(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday) * 86400 +
                       local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec;
  view.offset = wall - moment;
  return true;
}

// The C library's moment of a local wall-clock time, the zone's rules choosing the
// offset.
int64_t library_moment(std::tm local) {
  local.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&local));
}

// Moments from 1901 to 2100: a step that lets the time of day wander, and a second
// either side of every change of offset the C library knows of.
std::vector<int64_t> zone_moments() {
  const int64_t first = -2177452800;  // 1901-01-01 00:00 UTC
  const int64_t last = 4133894400;    // 2101-01-01 00:00 UTC
  std::vector<int64_t> moments;
  for (int64_t m = first; m < last; m += 37 * 86400 + 3607) moments.push_back(m);
  LocalView before, after;
  for (int64_t m = first; m + 86400 < last; m += 86400) {
    if (!library_view(m, before) || !library_view(m + 86400, after)) continue;
    if (before.offset == after.offset) continue;
    int64_t low = m, high = m + 86400;  // the change lies in (low, high]
    while (high - low > 1) {
      const int64_t middle = low + (high - low) / 2;
      LocalView v;
      library_view(middle, v);
      (v.offset == before.offset ? low : high) = middle;
    }
    for (int64_t m2 : {high - 3601, high - 1, high, high + 1, high + 3599}) moments.push_back(m2);
  }
  return moments;
}

std::string items_of(const std::tm& t) {
  return std::to_string(t.tm_year + 1900) + "," + std::to_string(t.tm_mon + 1) + "," + std::to_string(t.tm_mday) +
         "," + std::to_string(t.tm_hour) + "," + std::to_string(t.tm_min) + "," + std::to_string(t.tm_sec) + "," +
         std::to_string(t.tm_wday + 1);
}

std::string zone_of(int64_t offset) {
  const int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  char text[8];
  snprintf(text, sizeof text, "%c%02d%02d", offset < 0 ? '-' : '+', static_cast<int>(minutes / 60),
           static_cast<int>(minutes % 60));
  return text;
}

// convert from one form to another under the zone already set; "failed" when it
// does not convert.
std::string convert_in_zone(const std::string& value, int32_t to1, int32_t to2 = 0) {
  QBExecPoint ep;
  EXPECT_TRUE(ep.copyString(value.data(), static_cast<uint32_t>(value.size())));
  return QBDate::convert(ep, 0, 0, to1, to2) == QB_CONVERT_DONE ? text_of(ep) : "failed";
}

// Whether a moment read back shows the wall-clock time under the C library: the
// moment itself, or in the hour a change of offset repeats the other moment of that
// time. With only a date, the day at 02:00, or any time of the day when 02:00 is
// skipped by a change.
bool shows_wall_time(const std::string& read, int64_t moment, const std::tm& wall, bool date_only) {
  if (read == "failed") return false;
  const int64_t got = std::stoll(read);
  if (!date_only && got == moment) return true;
  LocalView view;
  if (!library_view(got, view)) return false;
  const std::tm& t = view.time;
  if (t.tm_year != wall.tm_year || t.tm_mon != wall.tm_mon || t.tm_mday != wall.tm_mday) return false;
  if (!date_only) return t.tm_hour == wall.tm_hour && t.tm_min == wall.tm_min && t.tm_sec == wall.tm_sec;
  if (t.tm_hour == 2 && t.tm_min == 0 && t.tm_sec == 0) return true;
  std::tm two = wall;
  two.tm_hour = 2;
  two.tm_min = two.tm_sec = 0;
  LocalView at_two;
  return library_view(library_moment(two), at_two) && at_two.time.tm_hour != 2;
}

// Under a zone with daylight saving, every form the engine writes agrees with the C
// library's local time and reads back to the moment: exactly for the internet date,
// which names its offset, and by the zone's rules for the forms without one.
TEST_F(DateTest, ZoneWithDaylightSavingAgreesWithTheCLibrary) {
  QB_SKIP_WITHOUT_ZONE_NAMES();
  ScopedTimeZone tz(kBerlin);
  const std::vector<int64_t> moments = zone_moments();
  ASSERT_GT(moments.size(), 2000u);
  int failures = 0;
  for (int64_t moment : moments) {
    LocalView view;
    ASSERT_TRUE(library_view(moment, view)) << moment;
    const std::string seconds = std::to_string(moment);
    const std::string items = convert_in_zone(seconds, QB_DATE_ITEMS);
    const std::string internet = convert_in_zone(seconds, QB_DATE_INTERNET_DATE);
    const std::string long_form = convert_in_zone(seconds, QB_DATE_LONG_DATE, QB_DATE_LONG_TIME);
    const std::string short_date = convert_in_zone(seconds, QB_DATE_SHORT_DATE);
    const std::string abbreviated = convert_in_zone(seconds, QB_DATE_ABBREVIATED_DATE);
    const std::string expected_items = items_of(view.time);
    const int year = view.time.tm_year + 1900;
    const struct {
      const char* what;
      bool ok;
    } checks[] = {
        {"items", items == expected_items},
        {"internet zone", internet.size() > 5 && internet.substr(internet.size() - 5) == zone_of(view.offset)},
        {"internet back", convert_in_zone(internet, QB_DATE_SECONDS) == seconds},
        {"long to items", convert_in_zone(long_form, QB_DATE_ITEMS) == expected_items},
        {"items back", shows_wall_time(convert_in_zone(items, QB_DATE_SECONDS), moment, view.time, false)},
        {"long back", shows_wall_time(convert_in_zone(long_form, QB_DATE_SECONDS), moment, view.time, false)},
        {"abbreviated back", shows_wall_time(convert_in_zone(abbreviated, QB_DATE_SECONDS), moment, view.time, true)},
        // Two-digit years read back only in the hundred years the century cutoff gives.
        {"short back", year < 1935 || year >= 2035 ||
                           shows_wall_time(convert_in_zone(short_date, QB_DATE_SECONDS), moment, view.time, true)},
    };
    for (const auto& c : checks) {
      if (c.ok) continue;
      ADD_FAILURE() << moment << " " << c.what << " (" << expected_items << "): " << items << ", " << internet << ", "
                    << long_form << ", " << short_date;
      ++failures;
    }
    if (failures > 20) break;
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

// A picture's year: above 99 it is that year, so a four-digit picture reads back the
// years it writes, 1901 and 2100 included; 0 to 99 the century cutoff places, whatever
// the picture.
TEST_F(DateTest, SystemPictureYears) {
  QBsystemdatesloaded = true;
  strcpy(QBlongdateformat, "%B %#d, %Y");
  strcpy(QBabbrevdateformat, "%b %#d, %Y");
  ScopedTimeZone tz("UTC0");
  struct Case {
    const char* picture;
    const char* text;
    const char* items;  // "none" when it does not read
  };
  const Case cases[] = {
      {"%d.%m.%Y", "25.12.2002", "2002,12,25,2,0,0,4"},
      {"%d.%m.%Y", "01.01.1901", "1901,1,1,2,0,0,3"},
      {"%d.%m.%Y", "31.12.2100", "2100,12,31,2,0,0,6"},
      {"%d.%m.%Y", "01.01.1920", "1920,1,1,2,0,0,5"},
      {"%d.%m.%Y", "01.01.0150", "150,1,1,2,0,0,5"},
      {"%d.%m.%Y", "25.12.02", "2002,12,25,2,0,0,4"},
      {"%d.%m.%Y", "25.12.34", "2034,12,25,2,0,0,2"},
      {"%d.%m.%Y", "25.12.35", "1935,12,25,2,0,0,4"},
      {"%d.%m.%y", "25.12.02", "2002,12,25,2,0,0,4"},
      {"%d.%m.%y", "25.12.1950", "1950,12,25,2,0,0,2"},
      {"%Y-%m-%d", "2002-12-25", "2002,12,25,2,0,0,4"},
      {"%Y-%m-%d", "34-01-01", "2034,1,1,2,0,0,1"},
      {"%#m/%#d/%Y", "2/29/2000", "2000,2,29,2,0,0,3"},
      {"%#m/%#d/%Y", "2/29/1900", "none"},
      {"%d.%m.%Y", "xx.12.2002", "none"},
  };
  QBExecPoint settings;
  settings.useSystemDate = true;
  for (const Case& c : cases) {
    strcpy(QBshortdateformat, c.picture);
    int64_t moment;
    std::string items = "none";
    if (QBDate::toMoment(settings, QBString::fromCString(c.text), moment)) {
      QBExecPoint ep;
      items = QBDate::format(ep, QB_DATE_ITEMS, moment) ? text_of(ep) : "<failed>";
    }
    EXPECT_EQ(items, c.items) << c.picture << " " << c.text;
  }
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
