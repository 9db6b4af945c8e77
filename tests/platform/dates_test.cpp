// The parts of the date seam that need no system: the C library's date pictures as
// the engine's, the 400-year cycles that bring a moment or a year into what Windows'
// C library converts, and the time locale's names.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "platform/date_picture.h"
#include "platform/date_shift.h"
#include "platform/dates.h"

namespace {

std::string library_picture(const char* picture, uint32_t size = 64) {
  char out[64];
  memset(out, 'x', sizeof out);
  dates_convert_library_picture(picture, out, size);
  return out;
}

TEST(DatePicture, LibraryPictures) {
  struct Case {
    const char* picture;
    const char* engine;
  };
  const Case cases[] = {
      {"%m/%d/%y", "%m/%d/%y"},
      {"%-m/%-d/%Y", "%#m/%#d/%Y"},
      {"%#m.%#d.%Y", "%#m.%#d.%Y"},
      {"%d.%m.%Y", "%d.%m.%Y"},
      {"%e %b %Y", "%#d %b %Y"},
      {"%h %d", "%b %d"},
      {"%A, %B %#d, %Y", "%A, %B %#d, %Y"},
      {"%a %Od %Ey", "%a %d %y"},
      {"%_d/%0m", "%d/%m"},
      {"%D", "%m/%d/%y"},
      {"%F", "%Y-%m-%d"},
      // Time and zone directives write nothing, their text around them stays.
      {"%H:%M %Z|%x", ": |"},
      // A picture ending in a lone % or a lone flag ends there.
      {"%d%", "%d"},
      {"%d%-", "%d"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(library_picture(c.picture), c.engine) << c.picture;
}

TEST(DatePicture, LibraryPictureStopsAtTheBuffersEnd) {
  // Only what fits whole and the terminating zero.
  EXPECT_EQ(library_picture("%m/%d", 4), "%m/");
  EXPECT_EQ(library_picture("%F", 6), "%Y-%m");
  EXPECT_EQ(library_picture("%d", 1), "");
  char untouched[2] = {'x', 'x'};
  dates_convert_library_picture("%d", untouched, 0);
  EXPECT_EQ(untouched[0], 'x');
}

constexpr int64_t kJan1971 = 31536000;     // 1971-01-01 00:00 UTC
constexpr int64_t kDec2999 = 32503593600;  // 2999-12-31 00:00 UTC

TEST(DateShift, MomentsComeIntoTheConvertedRange) {
  struct Case {
    int64_t moment;
    int64_t cycles;
  };
  const Case cases[] = {
      {kJan1971, 0},
      {kDec2999, 0},
      {0, 1},
      {kJan1971 - 1, 1},
      {kJan1971 - kDatesFourCenturies, 1},
      {kJan1971 - kDatesFourCenturies - 1, 2},
      {kDec2999 + 1, -1},
      {kDec2999 + kDatesFourCenturies, -1},
      {kDec2999 + kDatesFourCenturies + 1, -2},
      {kJan1971 - 100000 * kDatesFourCenturies, 100000},
  };
  for (const Case& c : cases) {
    int64_t cycles = 99;
    ASSERT_TRUE(dates_moment_cycles(c.moment, cycles)) << c.moment;
    EXPECT_EQ(cycles, c.cycles) << c.moment;
    const int64_t moved = c.moment + cycles * kDatesFourCenturies;
    EXPECT_TRUE(moved >= kJan1971 && moved <= kDec2999) << c.moment;
  }
  int64_t cycles = 0;
  EXPECT_FALSE(dates_moment_cycles(kJan1971 - 100000 * kDatesFourCenturies - 1, cycles));
  EXPECT_FALSE(dates_moment_cycles(kDec2999 + 100000 * kDatesFourCenturies + 1, cycles));
}

TEST(DateShift, YearsComeIntoTheConvertedRange) {
  struct Case {
    int64_t year;  // since 1900
    int64_t shifted;
    int64_t cycles;
  };
  const Case cases[] = {
      {71, 71, 0}, {1099, 1099, 0}, {70, 470, 1}, {-1900, 100, 5}, {1100, 700, -1}, {2000, 800, -3},
  };
  for (const Case& c : cases) {
    int64_t shifted = -1;
    int64_t cycles = 99;
    ASSERT_TRUE(dates_year_cycles(c.year, shifted, cycles)) << c.year;
    EXPECT_EQ(shifted, c.shifted) << c.year;
    EXPECT_EQ(cycles, c.cycles) << c.year;
  }
  int64_t shifted = 0;
  int64_t cycles = 0;
  EXPECT_FALSE(dates_year_cycles(71 - 400 * int64_t{100001}, shifted, cycles));
  EXPECT_FALSE(dates_year_cycles(1099 + 400 * int64_t{100001}, shifted, cycles));
}

TEST(DateNames, NamesOfTheCLocaleAndTheirBounds) {
  setlocale(LC_TIME, "C");
  struct Case {
    int kind;
    int index;
    const char* name;
  };
  const Case cases[] = {
      {0, 0, "Sun"}, {1, 6, "Saturday"}, {2, 0, "Jan"}, {3, 11, "December"},
  };
  char name[32];
  for (const Case& c : cases) {
    ASSERT_TRUE(os_time_name(c.kind, c.index, name, sizeof name)) << c.kind << " " << c.index;
    EXPECT_STREQ(name, c.name);
  }
  const Case refused[] = {{-1, 0, ""}, {4, 0, ""}, {0, 7, ""}, {1, -1, ""}, {2, 12, ""}};
  for (const Case& c : refused) EXPECT_FALSE(os_time_name(c.kind, c.index, name, sizeof name)) << c.kind;
  // A name that does not fit whole is none.
  EXPECT_FALSE(os_time_name(3, 8, name, 4));
  EXPECT_FALSE(os_time_name(0, 0, name, 0));
}

}  // namespace
