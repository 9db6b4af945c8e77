// The format function: escapes, each conversion with its flags, widths and
// precisions (large ones included), and the template's errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/nodefactory.h"
#include "core/script/scriptpoint.h"
#include "expressions/functions/function.h"
#include "support/expression_eval.h"

namespace {

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override { clearErrors(); }
  void TearDown() override { clearErrors(); }
  static void clearErrors() {
    QBexecerrors.clear();
    QBparseerrors.clear();
  }
};

// value is a std::string and not a C string because some results hold zero bytes, such as the 7
// characters of "[ab\0cd]".
struct Case {
  const char* expression;
  std::string value;
};

// Compares whole strings by length and content, so a result cut at a zero byte fails.
void expect_texts(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(evaluate_expression(c.expression), c.value) << c.expression;
}

TEST_F(FormatTest, Conversions) {
  // A number for an integer conversion is rounded half away from zero, 2.5 to 3 and -2.5 to -3,
  // while %.0f rounds the same tie to the even 2. h keeps the low 16 bits: 65537 gives 1 and 32768
  // gives -32768. A negative "*" width means left alignment, so -3 with 7 is "7" and two spaces. A
  // precision switches the 0 flag off for integers, hence "  007" for %05.3d, and precision 0
  // writes nothing for the value 0.
  expect_texts({
      {"format(\"%5.2f|\", 3.14159)", " 3.14|"},
      {"format(\"%-4d|\", 7)", "7   |"},
      {"format(\"%*d\", -3, 7)", "7  "},
      {"format(\"%*d|\", 3, 7)", "  7|"},
      {"format(\"%x\", 255)", "ff"},
      {"format(\"%X\", 255)", "FF"},
      {"format(\"%#x %#X %#o %#x\", 255, 255, 8, 0)", "0xff 0XFF 010 0"},
      {"format(\"%o\", 8)", "10"},
      {"format(\"%u\", -1)", "4294967295"},
      {"format(\"%x\", -1)", "ffffffff"},
      {"format(\"%c\", 65)", "A"},
      {"format(\"%3c|%-3c|\", 65, 66)", "  A|B  |"},
      {"format(\"%hd\", 65537)", "1"},
      {"format(\"%hd\", 32768)", "-32768"},
      {"format(\"%hu\", -1)", "65535"},
      {"format(\"%ld\", 5)", "5"},
      {"format(\"%i\", 2.5)", "3"},
      {"format(\"%d\", -2.5)", "-3"},
      {"format(\"%d\", \"\")", "0"},
      {"format(\"%+d % d %+d\", 5, 5, -5)", "+5  5 -5"},
      {"format(\"%05d|%-05d|%05.3d\", -42, 3, 7)", "-0042|3    |  007"},
      {"format(\"%.0d|%.3d|%.0x\", 0, 5, 0)", "|005|"},
      {"format(\"%d\", -2147483648)", "-2147483648"},
      {"format(\"%f\", 1.5)", "1.500000"},
      {"format(\"%.0f|%#.0f\", 2.5, 3)", "2|3."},
      {"format(\"%08.2f|%-8.2f|%+.1f|% .1f\", -3.14159, 2.5, 2, 2)", "-0003.14|2.50    |+2.0| 2.0"},
      {"format(\"%e\", 12345.678)", "1.234568e+04"},
      {"format(\"%E\", 0.000123)", "1.230000E-04"},
      {"format(\"%.0e|%#.0e\", 12345, 12345)", "1e+04|1.e+04"},
      {"format(\"%g|%g|%g|%g\", 100000, 1000000, 0.0001, 0.00001)", "100000|1e+06|0.0001|1e-05"},
      {"format(\"%g|%G|%.3g|%#g\", 1.5, 1e-10, 1234.5, 1.5)", "1.5|1E-10|1.23e+03|1.50000"},
      {"format(\"%010.3g|%g|%.0g\", -0.0001234, 0, 0.5)", "-00.000123|0|0.5"},
      {"format(\"%s and %s\", \"this\", 12)", "this and 12"},
      {"format(\"%5s|%-5s|%.2s|%05s\", \"ab\", \"ab\", \"abc\", \"ab\")", "   ab|ab   |ab|   ab"},
      // Zero bytes of the template and of a text stay.
      {"format(\"[%s]\", \"ab\" & numToChar(0) & \"cd\")", std::string("[ab\0cd]", 7)},
      {"format(\"[%.3s]\", \"ab\" & numToChar(0) & \"cd\")", std::string("[ab\0]", 5)},
      {"format(\"a\" & numToChar(0) & \"%d\", 7)", std::string("a\0" "7", 3)},
      {"format(\"100%%\")", "100%"},
      {"format(\"plain\", 1, 2)", "plain"},
      {"format(\"\")", ""},
      {"format(\"%f|%e\", \"1e400\", \"-1e400\")", "inf|-inf"},
      {"format(\"%5.1f|\", 1e400)", "  inf|"},
  });
}

TEST_F(FormatTest, Escapes) {
  // The backslashes are doubled for C++, so format receives the escape and has to resolve it.
  // Octal \401 is 257, of which the low byte 1 stays. \x4g stops at the g and gives byte 4. An
  // unknown escape, or \x without a digit, becomes a zero byte and its letter is dropped. A
  // backslash at the very end stays; it comes from numToChar(92) because one before the closing
  // quote would escape that quote.
  expect_texts({
      {"format(\"a\\tb\")", "a\tb"},
      {"format(\"\\101\\x41\\x4a|\\x4g\")", "AAJ|\x04g"},
      {"format(\"\\n\\r\\a\\b\\f\\v\")", "\n\r\a\b\f\v"},
      {"format(\"\\\\ \\' \\? \\\"\")", "\\ ' ? \""},
      {"format(\"\\q!\")", std::string("\0!", 2)},
      {"format(\"\\xg!\")", std::string("\0!", 2)},
      {"format(\"\\0\\401\")", std::string("\0\x01", 2)},
      {"format(\"end\" & numToChar(92))", "end\\"},
  });
}

TEST_F(FormatTest, LargeWidthsAndPrecisions) {
  // Precision counts digits, so 7 gets 39 zeros in front.
  const std::string forty = evaluate_expression("format(\"%.40d\", 7)");
  EXPECT_EQ(forty, std::string(39, '0') + "7");
  const std::string three_hundred = evaluate_expression("format(\"%.300f\", 1)");
  EXPECT_EQ(three_hundred, "1." + std::string(300, '0'));
  const std::string big = evaluate_expression("format(\"%.300f\", 1e300)");
  // 1e300 has 301 digits before the point, then come the point and 300 decimals: 602 characters.
  EXPECT_EQ(big.size(), 301u + 1 + 300);
  // Only the first digits are compared, because the double nearest to 1e300 is not exactly that
  // number and its later digits are not all zero.
  EXPECT_EQ(big.substr(0, 4), "1000");
  EXPECT_EQ(evaluate_expression("format(\"%.300e\", 1)"), "1." + std::string(300, '0') + "e+00");
  EXPECT_EQ(evaluate_expression("format(\"%500d|\", 1)"), std::string(499, ' ') + "1|");
  EXPECT_EQ(evaluate_expression("format(\"%-500s|\", \"x\")"), "x" + std::string(499, ' ') + "|");
  // The same holds for 0.1, which has no exact binary value.
  EXPECT_EQ(evaluate_expression("format(\"%.320g\", 0.1)").substr(0, 5), "0.100");
  // 2147483648 is one above the largest int. A negative "*" precision is an error here, where C's
  // printf would act as if none were given.
  expect_values({
      // A "*" width beyond 32 bits signed, INT_MIN (whose size no int holds), and
      // widths or precisions past what one conversion may give.
      {"format(\"%*d\", 2147483648, 1)", "error 217"},
      {"format(\"%*d\", -2147483648, 1)", "error 217"},
      {"format(\"%.*f\", -1, 1)", "error 217"},
      {"format(\"%99999999999d\", 1)", "error 217"},
      {"format(\"%.99999999999f\", 1)", "error 217"},
  });
}

TEST_F(FormatTest, Errors) {
  // One code covers every fault of the template or its values: a missing value, text that is no
  // number, 2147483648 for the signed %d, an unknown letter, a width before %% and a lone % at the
  // end. Surplus values are no error, as "plain" with two of them shows in Conversions.
  expect_values({
      {"format(\"%s and %s\", \"one\")", "error 217"},
      {"format(\"%d\", \"abc\")", "error 217"},
      {"format(\"%d\", 2147483648)", "error 217"},
      {"format(\"%f\", \"x\")", "error 217"},
      {"format(\"%q\", 1)", "error 217"},
      {"format(\"%5%\", 1)", "error 217"},
      {"format(\"50%\")", "error 217"},
      {"format(\"%*d\", \"wide\", 1)", "error 217"},
      {"format(\"%d\")", "error 217"},
  });
}

TEST_F(FormatTest, ParseErrors) {
  // Only the missing template is caught in parsing. A template that lacks its values, as in
  // format("%d"), parses and fails when evaluated.
  expect_function_parse_errors({{QB_FN_FORMAT, "()", "139"}});
}

TEST_F(FormatTest, UnderMemoryShortage) {
  // The first case mixes number, character and text conversions in one result; the second makes a
  // long one, 602 being the digit 2, the point and 600 decimals.
  sweep_expressions({
      {"format(\"%s=%05.1f %x\\t%-3c|%.20d\", \"pi\", 3.14159, 255, 65, 1)",
       "pi=003.1 ff\tA  |00000000000000000001"},
      {"length(format(\"%.600f\", 2))", "602"},
  });
}

}  // namespace
