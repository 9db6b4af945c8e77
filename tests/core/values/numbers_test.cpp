/*
 * Checks the conversions between numbers and text in both directions: text to doubles, to integers
 * of several widths and to points and rectangles, and doubles back to text. Output follows a
 * format of width, decimals and forced decimals, which can itself be read from a pattern such as
 * "0.00" and written back as one. Whole numbers have a short way of being formatted, and its
 * results are held against a snprintf reference built here. The last tests cover ten-byte
 * floating-point values and the scaling of colour values.
 */
#include "core/values/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/values/execpoint.h"
#include "core/base/memory.h"

namespace {

// The result points into the given string without copying it. A temporary argument lives until the
// end of the full expression, which is long enough for a call such as util_strtonum(str("5"), v,
// false).
QBString str(const std::string& s) { return QBString(s.data(), static_cast<uint32_t>(s.size())); }

// The value counts when ok is true; after a refusal the result is not compared.
struct NumCase {
  const char* text;
  bool octals;
  bool ok;
  double value;
};

TEST(StrToNum, ShortAndLongForms) {
  const NumCase cases[] = {
      {"0x1F", false, true, 31},       {"0X1f", false, true, 31},
      {"0x0000001F", false, false, 0}, {"017", true, true, 15},
      {"0000000017", true, true, 17},  {"017", false, true, 17},
      {"09", true, true, 9},           {"  42  ", false, true, 42},
      {"4 2", false, false, 0},        {"5 6", false, false, 0},
      {"--5", false, false, 0},        {"+-5", false, false, 0},
      {"+5", false, true, 5},          {"-5", false, true, -5},
      {"1e3", false, true, 1000},      {".5", false, true, 0.5},
      {"-.5", false, true, -0.5},      {"5.", false, true, 5},
      {"7.000", false, true, 7},       {"1.25", false, true, 1.25},
      {".", false, false, 0},          {"-.", false, false, 0},
      {"", false, false, 0},           {"    ", false, false, 0},
      {"1e", false, false, 0},         {"abc", false, false, 0},
      {"nan", false, false, 0},        {"inf", false, false, 0},
      {"-infinity", false, false, 0},  {"12345678901234567890", false, true, 12345678901234567890.0},
      {"  -2.5e-3\t\n", false, true, -0.0025},
      {"0x", false, false, 0},
  };
  for (const NumCase& c : cases) {
    double v = -99;
    // Prefixes depend on the length of the text: "0x1F" is 31 but the ten-character "0x0000001F"
    // is refused, and "017" is octal 15 while "0000000017" stays decimal 17. "09" has a digit that
    // is not octal and falls back to decimal 9. Blanks may surround a number but not split it.
    // "nan" and "inf", which strtod would accept, are refused.
    EXPECT_EQ(util_strtonum(str(c.text), v, c.octals), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(StrToNum, OutOfRangeMagnitudesAndLongTexts) {
  double v = 0;
  // A magnitude too large for a double still counts as a number and gives infinity with its sign.
  // One too small gives 0.
  EXPECT_TRUE(util_strtonum(str("1e999"), v, false));
  EXPECT_EQ(v, HUGE_VAL);
  EXPECT_TRUE(util_strtonum(str("-1e999"), v, false));
  EXPECT_EQ(v, -HUGE_VAL);
  EXPECT_TRUE(util_strtonum(str("0.0001e-400"), v, false));
  EXPECT_EQ(v, 0.0);
  // A long text is read whole: what lies past its first 383 characters still counts.
  std::string padded = "12" + std::string(400, ' ');
  EXPECT_TRUE(util_strtonum(str(padded), v, false));
  EXPECT_EQ(v, 12);
  EXPECT_FALSE(util_strtonum(str(padded + "x"), v, false));
  std::string digits = "1" + std::string(399, '0');
  EXPECT_TRUE(util_strtonum(str(digits), v, false));
  EXPECT_EQ(v, HUGE_VAL);
  // The 5 is the 399th decimal, far below the smallest double above zero, so the text is valid and
  // its value rounds to 0.
  std::string fraction = "0." + std::string(398, '0') + "5";
  EXPECT_TRUE(util_strtonum(str(fraction), v, false));
  EXPECT_EQ(v, 0.0);
}

TEST(StrToL, FieldsAdvanceTheCursor) {
  std::string s = " 12 , -0x1A,7.9 8";
  // util_strtol takes the pointer and the remaining length by reference and moves both past the
  // field it has read, so successive calls walk through the list.
  const char* p = s.data();
  uint32_t n = static_cast<uint32_t>(s.size());
  bool ok = false;
  EXPECT_EQ(util_strtol(p, n, ',', ok, true, false), 12);
  EXPECT_TRUE(ok);
  // The blanks on both sides of the comma went with the first field, so the next one starts
  // directly at its sign.
  EXPECT_EQ(std::string(p, n), "-0x1A,7.9 8");
  EXPECT_EQ(util_strtol(p, n, ',', ok, true, false), -26);
  EXPECT_TRUE(ok);
  // The fifth argument lets a fraction be cut off, so 7.9 gives 7. The blank after it ends the
  // field just as a comma would, leaving "8".
  EXPECT_EQ(util_strtol(p, n, ',', ok, true, false), 7);
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::string(p, n), "8");
  EXPECT_EQ(util_strtol(p, n, ',', ok, true, false), 8);
  EXPECT_TRUE(ok);
  EXPECT_EQ(n, 0u);
  // Nothing is left to read, so the 0 returned here means failure, which ok alone can tell from a
  // real 0.
  EXPECT_EQ(util_strtol(p, n, ',', ok, true, false), 0);
  EXPECT_FALSE(ok);
}

TEST(StrToL, ValuesPastThirtyTwoBitsFail) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"2147483647", true, INT32_MAX},   {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},          {"-2147483649", false, 0},
      {"0x7FFFFFFF", true, INT32_MAX},   {"0xFFFFFFFF", false, 0},
      {"99999999999999999999", false, 0}, {"-0", true, 0},
      {"5.5", false, 0},                 {"5.00", true, 5},
      {"-", false, 0},                   {"+", false, 0},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    uint32_t n = static_cast<uint32_t>(strlen(c.text));
    // Starting from the opposite of the expected answer shows that the call really sets ok.
    bool ok = !c.ok;
    // With fractions not allowed, "5.00" still passes because its decimals are zero, while "5.5"
    // fails. "0xFFFFFFFF" counts as 4294967295 and is too large, instead of wrapping to -1.
    int32_t v = util_strtol(p, n, 0, ok, false, false);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(ParseIntegers, WidthsAreChecked) {
  uint16_t u16;
  int16_t i16;
  int32_t i32;
  uint32_t u32;
  EXPECT_TRUE(util_parse_uint16(str("65535"), u16));
  EXPECT_EQ(u16, 65535);
  EXPECT_FALSE(util_parse_uint16(str("65536"), u16));
  EXPECT_FALSE(util_parse_uint16(str("-1"), u16));
  // The 16-bit parsers cut a fraction off, whereas util_parse_int32 refuses "7.5" and takes
  // "7.000".
  EXPECT_TRUE(util_parse_uint16(str("7.9"), u16));
  EXPECT_EQ(u16, 7);
  EXPECT_TRUE(util_parse_int16(str("-32768"), i16));
  EXPECT_EQ(i16, -32768);
  EXPECT_FALSE(util_parse_int16(str("32768"), i16));
  EXPECT_TRUE(util_parse_int16(str("7.9"), i16));
  EXPECT_EQ(i16, 7);
  EXPECT_TRUE(util_parse_int32(str("7.000"), i32));
  EXPECT_EQ(i32, 7);
  EXPECT_FALSE(util_parse_int32(str("7.5"), i32));
  EXPECT_FALSE(util_parse_int32(str("017x"), i32));
  EXPECT_TRUE(util_parse_int32(str("017"), i32));  // never octal
  EXPECT_EQ(i32, 17);
  EXPECT_TRUE(util_parse_uint32(str("4294967295"), u32));
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_FALSE(util_parse_uint32(str("4294967296"), u32));
  // A minus sign is refused here, unlike in QBExecPoint::getUInt32, where -1 wraps to 4294967295.
  EXPECT_FALSE(util_parse_uint32(str("-1"), u32));
  EXPECT_FALSE(util_parse_uint32(str(""), u32));
  EXPECT_FALSE(util_parse_uint32(str("5 6"), u32));
}

TEST(ParseIntegers, PointsAndRectangles) {
  struct Case {
    const char* text;
    bool ok;
    int16_t x, y;
  } points[] = {
      {"10,20", true, 10, 20},   {"10 , 20", true, 10, 20}, {"10 20", true, 10, 20},
      {"10.7,20", true, 10, 20}, {"10.7 , 20", true, 10, 20}, {"-5,-6", true, -5, -6},
      {"10", false, 0, 0},       {"10,20,", false, 0, 0},   {"40000,1", false, 0, 0},
      {"10,x", false, 0, 0},
  };
  for (const Case& c : points) {
    int16_t x = 0, y = 0;
    // A blank alone can separate the two numbers, and fractions are cut off. A trailing comma
    // fails, as nothing may follow the second number, and 40000 is above the 16-bit limit of
    // 32767.
    EXPECT_EQ(util_parse_point(str(c.text), x, y), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(x, c.x) << c.text;
      EXPECT_EQ(y, c.y) << c.text;
    }
  }
  int16_t x = 0, y = 0;
  EXPECT_FALSE(util_parse_point(str("10,x"), x, y));
  EXPECT_EQ(x, 10);  // written before the second field failed

  int16_t l, t, r, b;
  EXPECT_TRUE(util_parse_rect(str("1, 2, 300, 400"), l, t, r, b));
  EXPECT_EQ(l, 1);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(r, 300);
  EXPECT_EQ(b, 400);
  EXPECT_FALSE(util_parse_rect(str("1,2,3"), l, t, r, b));
  EXPECT_FALSE(util_parse_rect(str("1,2,3,4,5"), l, t, r, b));
  // The first three fields are valid, so the failure comes from 32768, one past the largest
  // int16_t.
  EXPECT_FALSE(util_parse_rect(str("1,2,3,32768"), l, t, r, b));
}

struct FormatCase {
  double value;
  uint16_t width, decimals, forced;
  const char* text;
};

// Starts without a buffer, so util_format_real has to allocate one through the two references. The
// caller then owns it and releases it with engine_delete. The strlen check confirms that the count
// leaves out the closing NUL.
std::string format(double value, uint16_t width, uint16_t decimals, uint16_t forced) {
  char* buffer = nullptr;
  uint32_t size = 0;
  uint32_t n = util_format_real(buffer, size, value, width, decimals, forced);
  std::string out(buffer, n);
  EXPECT_EQ(strlen(buffer), n);
  engine_delete(buffer);
  return out;
}

TEST(FormatReal, NumberFormats) {
  const FormatCase cases[] = {
      {1.0 / 3, 8, 6, 0, "0.333333"}, {2.5, 8, 6, 0, "2.5"},       {3, 8, 6, 0, "3"},
      {3, 8, 6, 2, "3.00"},           {3, 4, 2, 2, "3.00"},        {3, 2, 0, 0, "03"},
      {3.141, 8, 6, 0, "3.141"},      {-2.5, 8, 6, 0, "-2.5"},     {-1e-16, 8, 6, 0, "0"},
      {-1e-14, 8, 6, 0, "-0"},        {-0.0, 8, 6, 0, "0"},        {3, 12, 2, 2, "000000003.00"},
      {-3.5, 8, 2, 2, "-0003.50"},    {0.125, 1, 2, 0, "0.12"},    {1e6, 1, 0, 0, "1000000"},
      {HUGE_VAL, 8, 6, 0, "     inf"}, {-HUGE_VAL, 1, 6, 0, "-inf"}, {0.5, 1, 0, 0, "0"},
      // Whole numbers, near and past the size up to which they skip the general steps.
      {-7, 6, 2, 0, "-07"},           {42, 8, 6, 7, "42.000000"},  {5, 8, 0, 3, "00000005"},
      {-12, 1, 3, 1, "-12.0"},        {123456789012345, 8, 6, 0, "123456789012345"},
      {-999999999999999, 1, 0, 0, "-999999999999999"}, {1e15, 8, 6, 0, "1000000000000000"},
  };
  // Padding happens before trimming: -7 with width 6 and two decimals is first "-07.00", then
  // "-07". The width includes sign and point. -1e-16 is close enough to zero to lose its sign, but
  // -1e-14 is not and ends as "-0". 0.125 lies exactly between two results and goes to the even
  // digit, "0.12". Infinity is padded with blanks, not zeros.
  for (const FormatCase& c : cases)
    EXPECT_EQ(format(c.value, c.width, c.decimals, c.forced), c.text) << c.value;
}

TEST(FormatReal, BufferIsReplacedOnlyWhenTooSmall) {
  char* buffer = static_cast<char*>(engine_malloc(100));
  uint32_t size = 100;
  util_format_real(buffer, size, 3, 8, 6, 0);
  // The answer is a single digit, yet 100 bytes count as too small: the buffer is replaced by one
  // of 384 before formatting.
  EXPECT_EQ(size, 384u);
  char* kept = buffer;
  // 1e300 takes 301 digits, a point and six decimals before trimming, 308 characters, so the same
  // buffer still serves.
  util_format_real(buffer, size, 1e300, 8, 6, 0);
  EXPECT_EQ(buffer, kept);
  EXPECT_EQ(size, 384u);
  engine_delete(buffer);
}

TEST(FormatReal, EveryWidthAndDecimalsFit) {
  std::string wide = format(3, 65535, 0, 0);
  ASSERT_EQ(wide.size(), 65535u);
  EXPECT_EQ(wide.find_first_not_of('0'), 65534u);
  EXPECT_EQ(wide.back(), '3');

  std::string third = format(1.0 / 3, 65535, 65535, 65535);
  // The length is "0." plus 65535 decimals. The width is already exceeded and adds no padding.
  ASSERT_EQ(third.size(), 65535u + 2);
  // The digits are the exact expansion of the stored double, which departs from a row of threes
  // after sixteen decimals. Past its last digit the rest is zeros.
  EXPECT_EQ(third.substr(0, 20), "0.333333333333333314");
  EXPECT_EQ(third.back(), '0');

  std::string largest = format(DBL_MAX, 8, 65535, 65535);
  // DBL_MAX has 309 digits before the point, so this is about the longest text a format can ask
  // for and tests the size of the buffer.
  ASSERT_EQ(largest.size(), 309u + 1 + 65535);
  EXPECT_EQ(largest.substr(0, 6), "179769");
  EXPECT_EQ(largest[309], '.');

  std::string trimmed = format(-DBL_MAX, 2000, 65535, 0);
  // The untrimmed text is longer than 2000, so no padding is added. Trimming then removes the
  // decimals and the point and leaves the sign and 309 digits, less than the width.
  ASSERT_EQ(trimmed.size(), 310u);
  EXPECT_EQ(trimmed[0], '-');
}

// What "%0*.*f" and the trimming of zeros make of a value, near-zero negatives as 0:
// the formatting done the long way, to hold both short ways against.
std::string printf_format(double value, uint16_t width, uint16_t decimals, uint16_t forced) {
  // -0.0 passes this test too and is replaced by a positive zero, so the sign does not reach
  // snprintf.
  if (value <= 0 && value >= -2.220446049250313e-15) value = 0.0;
  // 400 bytes beyond width and decimals leave room for the sign, up to 309 digits, the point and
  // the NUL.
  std::vector<char> buffer(static_cast<size_t>(width) + decimals + 400);
  snprintf(buffer.data(), buffer.size(), "%0*.*f", width, decimals, value);
  return std::string(buffer.data(), util_trim_zeros(buffer.data(), decimals, forced));
}

TEST(FormatReal, WholeNumbersUnderEveryNumberFormatReadAsTheGeneralWay) {
  // This is 2^53. Up to here a double holds whole numbers without gaps; the next one above is 2^53
  // + 2, which is why the list steps by two there.
  const double two53 = 9007199254740992.0;
  const double values[] = {0,     -0.0,       1,           -1,         7,          -7,         12345,
                           -12345, 1e15,      -1e15,       two53 - 1,  two53,      -two53,     two53 + 2,
                           -(two53 + 2), 123456789012345678.0, 1e300, -1e300, 0.5, -2.5,   1e-16,
                           -1e-16, -1e-14};
  struct Format {
    uint16_t width, decimals, forced;
  };
  // The default, no decimals, widths that pad and widths that do not, forced
  // decimals (more than the decimals too), and formats too wide for the short text.
  const Format formats[] = {{8, 6, 0}, {1, 0, 0},  {3, 0, 0},  {12, 2, 2}, {8, 6, 7},  {4, 2, 1},
                            {2, 3, 5}, {20, 0, 0}, {31, 0, 0}, {32, 0, 0}, {40, 0, 0}, {1, 30, 30},
                            {0, 0, 0}, {8, 0, 3}};
  for (double value : values) {
    for (const Format& f : formats) {
      const std::string expected = printf_format(value, f.width, f.decimals, f.forced);
      const std::string where = std::to_string(value) + " " + std::to_string(f.width) + "." +
                                std::to_string(f.decimals) + "." + std::to_string(f.forced);
      EXPECT_EQ(format(value, f.width, f.decimals, f.forced), expected) << where;
      char out[QB_WHOLE_TEXT_MAX];
      // A result of 0 means that the short way declines the value, and no text is compared then.
      const uint32_t n = util_format_whole(out, value, f.width, f.decimals, f.forced);
      // The short way must accept a value exactly when it is whole, at most 2^53 in size and its
      // text fits with the NUL. Hence 0.5 and 2^53 + 2 are declined, as is 3 under a width of 40
      // if that exceeds QB_WHOLE_TEXT_MAX.
      const bool short_whole = value == std::trunc(value) && std::fabs(value) <= two53 &&
                               expected.size() < QB_WHOLE_TEXT_MAX;
      // Only an exact whole number with a short text takes the short way, and then
      // gives the same text, NUL after it.
      EXPECT_EQ(n != 0, short_whole) << where;
      if (n != 0) {
        EXPECT_EQ(std::string(out, n), expected) << where;
        EXPECT_EQ(out[n], '\0') << where;
      }
    }
  }
}

TEST(TrimZeros, KeepsTheForcedDigits) {
  struct Case {
    const char* in;
    uint16_t decimals, forced;
    const char* out;
  } cases[] = {
      {"3.000000", 6, 0, "3"}, {"3.000000", 6, 2, "3.00"}, {"3.141000", 6, 0, "3.141"},
      {"3.000", 0, 0, "3.000"}, {"300", 6, 0, "300"},     {"3.100", 3, 3, "3.100"},
      {"-0.000000", 6, 0, "-0"}, {"10.000", 3, 0, "10"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    // Trims in place, writes a new NUL and returns the new length. When no decimals remain the
    // point goes too, so "10.000" becomes "10". With decimals given as 0 the text is left alone,
    // and "300" keeps its zeros because it has no point.
    size_t n = util_trim_zeros(s.data(), c.decimals, c.forced);
    EXPECT_EQ(std::string(s.c_str()), c.out) << c.in;
    EXPECT_EQ(n, strlen(c.out)) << c.in;
  }
}

TEST(NumberFormat, PatternsToNumbers) {
  struct Case {
    std::string pattern;
    uint16_t width, decimals, forced;
  } cases[] = {
      {"0.00", 4, 2, 2},   {"0.######", 8, 6, 0}, {"0", 1, 0, 0},      {"0.", 1, 0, 0},
      {".##", 3, 2, 0},    {"00.00#x", 7, 3, 2},  {"", 0, 0, 0},       {"#.0", 3, 1, 1},
      {"0.#0#", 5, 1, 0},  {"00", 2, 0, 0},       {std::string(65535, '0'), 65535, 0, 0},
      {std::string(65535, '0') + ".", 65535, 0, 0},
  };
  for (const Case& c : cases) {
    // The 99s show that a successful call writes the three results, zeros included.
    uint16_t w = 99, d = 99, f = 99;
    // The width is the length of the pattern, less a point at its very end. Decimals are the zeros
    // straight after the point, which are forced, plus the "#" signs following them. "0.#0#"
    // therefore has width 5 and one decimal, since the zero after "#" ends the count.
    ASSERT_TRUE(util_parse_number_format(str(c.pattern), w, d, f)) << c.pattern.size();
    EXPECT_EQ(w, c.width) << c.pattern.substr(0, 10);
    EXPECT_EQ(d, c.decimals) << c.pattern.substr(0, 10);
    EXPECT_EQ(f, c.forced) << c.pattern.substr(0, 10);
  }
  uint16_t w = 1, d = 2, f = 3;
  // 65536 characters give a width that does not fit in uint16_t. The failure must leave the three
  // results untouched.
  EXPECT_FALSE(util_parse_number_format(str(std::string(65536, '0')), w, d, f));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(d, 2);
  EXPECT_EQ(f, 3);
}

TEST(NumberFormat, NumbersToPatternsReadBack) {
  struct Case {
    uint16_t width, decimals, forced;
    const char* pattern;
  } cases[] = {
      {8, 6, 0, "0.######"}, {3, 0, 0, "000"}, {5, 2, 2, "00.00"}, {3, 2, 0, ".##"},
      {1, 0, 0, "0"},        {0, 0, 0, ""},    {2, 4, 1, ".0###"},
  };
  for (const Case& c : cases) {
    QBExecPoint ep;
    // The digits before the point are what the width leaves after the decimals and the point: 5 -
    // 2 - 1 gives "00.00". Width 2 with four decimals leaves less than nothing, which must count
    // as none and not wrap around.
    ASSERT_TRUE(util_format_number_format(ep, c.width, c.decimals, c.forced));
    EXPECT_EQ(ep.kind, QB_VALUE_STRING);
    // An empty pattern may leave the text pointer null, which std::string must not be given.
    EXPECT_EQ(std::string(ep.text ? ep.text : "", ep.length), c.pattern);
  }
  for (const char* pattern : {"0", "0.", ".##", "00.00", "0.######"}) {
    uint16_t w, d, f;
    ASSERT_TRUE(util_parse_number_format(str(pattern), w, d, f));
    QBExecPoint ep;
    ASSERT_TRUE(util_format_number_format(ep, w, d, f));
    // "0." reads as width 1 without decimals, the same as "0", so its point cannot come back.
    std::string expected = std::string(pattern) == "0." ? "0" : pattern;
    EXPECT_EQ(std::string(ep.text, ep.length), expected);
  }
}

TEST(IeeeExtended, Values) {
  // The first two bytes hold sign and exponent: 0x400E less the bias of 16383 is 15. The mantissa
  // starts with 0xAC44, which is 44100 / 32768, and times 2^15 that gives 44100.
  const unsigned char rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(util_ieee_extended_to_double(rate), 44100.0);
  const unsigned char one[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(util_ieee_extended_to_double(one), 1.0);
  // 0xBFFE is the sign bit with exponent 0x3FFE, or -1 after the bias, so the mantissa 1.0 becomes
  // -0.5.
  const unsigned char minus_half[10] = {0xBF, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(util_ieee_extended_to_double(minus_half), -0.5);
  // Exponent 0x403E is 63 after the bias, so the 64 mantissa bits read as a plain integer. The 5
  // in the last byte shows that the low half counts and that the top bit need not be set.
  const unsigned char low_bits[10] = {0x40, 0x3E, 0, 0, 0, 0, 0, 0, 0, 5};
  EXPECT_EQ(util_ieee_extended_to_double(low_bits), 5.0);
  const unsigned char zero[10] = {};
  EXPECT_EQ(util_ieee_extended_to_double(zero), 0.0);
  const unsigned char minus_zero[10] = {0x80};
  // -0.0 compares equal to 0.0, so the sign has to be checked by itself.
  EXPECT_TRUE(std::signbit(util_ieee_extended_to_double(minus_zero)));
  // The largest exponent, 0x7FFF, gives infinity even though these mantissa bits are not zero.
  const unsigned char infinite[10] = {0x7F, 0xFF, 0x12, 0x34, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(util_ieee_extended_to_double(infinite), HUGE_VAL);
  const unsigned char minus_infinite[10] = {0xFF, 0xFF};
  EXPECT_EQ(util_ieee_extended_to_double(minus_infinite), -HUGE_VAL);
}

TEST(ScaleFactors, BothWays) {
  // The scaling multiplies by the rounded reciprocal of 65535 instead of dividing, so the result
  // is compared with the same product, and with 1.0 just within a tolerance.
  EXPECT_EQ(util_color_to_double(65535), 65535 * (1.0 / 65535.0));
  EXPECT_NEAR(util_color_to_double(65535), 1.0, 1e-15);
  EXPECT_EQ(util_color_to_double(0), 0.0);
  EXPECT_EQ(util_double_to_color(1.0), 65535);
  // 0.5 * 65535 is 32767.5, and the fraction is cut off towards zero on both sides, giving 32767
  // and -32767.
  EXPECT_EQ(util_double_to_color(0.5), 32767);
  EXPECT_EQ(util_double_to_color(-0.5), -32767);
  // Results beyond 32 bits stop at the nearest limit and NaN gives 0, since a direct cast of such
  // doubles to an integer is undefined in C++.
  EXPECT_EQ(util_double_to_color(1e20), INT32_MAX);
  EXPECT_EQ(util_double_to_color(-1e20), INT32_MIN);
  EXPECT_EQ(util_double_to_color(std::nan("")), 0);
}

}  // namespace
