// The text conversion functions parsed from expression text and evaluated: case,
// length, character codes, isNumber, base64 and URL encoding, the character sets,
// the keyless scrambling and baseConvert.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/nodefactory.h"
#include "core/script/scriptpoint.h"
#include "expressions/functions/function.h"
#include "support/expression_eval.h"

namespace {

// Conversions report failures through the global error lists, which are emptied around each test
// so that the codes compared come from that test alone.
class TextConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { clearErrors(); }
  void TearDown() override { clearErrors(); }
  static void clearErrors() {
    QBexecerrors.clear();
    QBparseerrors.clear();
  }
};

TEST_F(TextConversionTest, CaseLengthAndCodes) {
  // The of-form takes just the next operand: "the toUpper of" changes "ab" and then "cd" is
  // joined, while parentheses take in the whole join. Character codes are rounded and then wrap at
  // 256: 321 - 256 and -191 + 256 are both 65, and 65.5 becomes 66. The zero byte is a character
  // with code 0, unlike the empty text, which has no code. 1e400 is past the range of a double.
  expect_values({
      {"toUpper(\"abc Def\")", "ABC DEF"},
      {"upper(\"x1\")", "X1"},
      {"toLower(\"ABC Def\")", "abc def"},
      {"lower(12)", "12"},
      {"the toUpper of \"ab\" & \"cd\"", "ABcd"},
      {"length(\"hello\")", "5"},
      {"len(\"\")", "0"},
      {"the length of \"ab\" & \"cd\"", "2cd"},
      {"length(\"ab\" & \"cd\")", "4"},
      {"length(1.50)", "4"},  // a literal keeps its text
      {"length(3 * 0.5)", "3"},
      {"charToNum(\"A\")", "65"},
      {"charToNum(\"abc\")", "97"},
      {"charToNum(\"\")", ""},
      // The code is unsigned.
      {"charToNum(numToChar(200))", "200"},
      {"numToChar(65)", "A"},
      {"numToChar(321)", "A"},
      {"numToChar(65.5)", "B"},
      {"numToChar(-191)", "A"},
      {"charToNum(numToChar(0))", "0"},
      {"numToChar(\"x\")", "error 340"},
      {"numToChar(1e400)", "error 340"},
  });
}

TEST_F(TextConversionTest, IsNumber) {
  // Blanks around the number are allowed, and so is hexadecimal, but "1e" lacks the digits of its
  // exponent. The empty text is no number here, although arithmetic takes it as 0.
  expect_values({
      {"isNumber(\" 12 \")", "true"},
      {"isNumber(\"-1.5e3\")", "true"},
      {"isNumber(\"010\")", "true"},
      {"isNumber(\"0x1F\")", "true"},
      {"isNumber(\"1e\")", "false"},
      {"isNumber(\"\")", "false"},
      {"isNumber(\"12a\")", "false"},
      {"isNumber(7)", "true"},
  });
}

TEST_F(TextConversionTest, Encodings) {
  // The wide form has two bytes per character with the low one first, so "ab" becomes a, 0, b, 0.
  // Decoding reads whole pairs and drops an odd last byte: the five bytes in the first uniDecode
  // row give "ab", and a single byte gives empty.
  expect_values({
      {"base64Encode(\"Hello\")", "SGVsbG8="},
      {"base64Decode(\"SGVsbG8=\")", "Hello"},
      {"base64Decode(base64Encode(\"a b\"))", "a b"},
      {"urlEncode(\"a b&c\")", "a+b%26c"},
      {"urlDecode(\"a+b%26c\")", "a b&c"},
      {"uniDecode(\"a\" & numToChar(0) & \"b\" & numToChar(0) & \"c\")", "ab"},
      {"length(uniEncode(\"ab\"))", "4"},
      {"charToNum(char 2 of uniEncode(\"ab\"))", "0"},
      {"char 3 of uniEncode(\"ab\")", "b"},
      {"uniDecode(uniEncode(\"xyz\"))", "xyz"},
      {"uniEncode(\"\")", ""},
      {"uniDecode(\"a\")", ""},
      // Mac Roman 0x8A is a-umlaut, which Latin-1 has at 0xE4.
      {"charToNum(macToIso(numToChar(138)))", "228"},
      {"charToNum(isoToMac(numToChar(228)))", "138"},
      {"isoToMac(\"plain\")", "plain"},
  });
}

TEST_F(TextConversionTest, KeylessScrambling) {
  // The same text must scramble the same way each time, since this value is compared with a second
  // call below.
  const std::string scrambled = evaluate_expression("qbencrypt(\"Some text\")");
  EXPECT_EQ(scrambled.size(), 9u);
  EXPECT_NE(scrambled, "Some text");
  for (char c : scrambled) {
    // Where char is signed, a byte above 127 is negative and fails this lower bound.
    EXPECT_GE(c, 32);
    EXPECT_LE(c, 126);
  }
  // The text ends at its first zero byte.
  EXPECT_EQ(evaluate_expression("qbencrypt(\"Some text\" & numToChar(0) & \"more\")"), scrambled);
  EXPECT_EQ(evaluate_expression("qbencrypt(\"\")"), "");
}

TEST_F(TextConversionTest, BaseConvert) {
  // Digits are read in either case and written in capitals: "zz" in base 36 is 35 * 36 + 35 =
  // 1295. Bases are rounded, so 2.4 reads "10" as binary 2, and must lie from 2 to 36. Code 39 is
  // for the target base, 41 for the source base, 40 for a number operand that fails to evaluate
  // and 42 for digits that do not fit. FFFFFFFF is the last value accepted; 100000000 in base 16
  // is one more and fails.
  expect_values({
      {"baseConvert(\"FF\", 16, 10)", "255"},
      {"baseConvert(\"ff\", 16, 2)", "11111111"},
      {"baseConvert(255, 10, 16)", "FF"},
      {"baseConvert(\"-15\", 10, 16)", "-F"},
      {"baseConvert(\"+15\", 10, 16)", "F"},
      {"baseConvert(\"-0\", 10, 16)", "0"},
      {"baseConvert(\"\", 10, 16)", "0"},
      {"baseConvert(\"zz\", 36, 10)", "1295"},
      {"baseConvert(35, 10, 36)", "Z"},
      {"baseConvert(\"10\", 2.4, 10)", "2"},
      // The whole unsigned 32-bit range, never shown as a negative number.
      {"baseConvert(\"FFFFFFFF\", 16, 10)", "4294967295"},
      {"baseConvert(4294967295, 10, 16)", "FFFFFFFF"},
      {"baseConvert(\"80000000\", 16, 10)", "2147483648"},
      // A digit at or above the base, any other character, or a value past 32 bits.
      {"baseConvert(\"1G\", 16, 10)", "error 42"},
      {"baseConvert(\"19\", 8, 10)", "error 42"},
      {"baseConvert(\"1x\", 10, 16)", "error 42"},
      {"baseConvert(\"1-2\", 10, 16)", "error 42"},
      {"baseConvert(\"100000000\", 16, 10)", "error 42"},
      {"baseConvert(4294967296, 10, 16)", "error 42"},
      {"baseConvert(1, 10, 1)", "error 39"},
      {"baseConvert(1, 10, 37)", "error 39"},
      {"baseConvert(1, 10, \"x\")", "error 39"},
      {"baseConvert(1, 1, 10)", "error 41"},
      {"baseConvert(1, 37, 10)", "error 41"},
      {"baseConvert(1 / 0, 10, 16)", "error 378,40"},
  });
}

TEST_F(TextConversionTest, ParseErrors) {
  // The code belongs to the function and not to the kind of mistake: length gives 212 both for no
  // argument and for two.
  expect_function_parse_errors({
      {QB_FN_LEN, "()", "212"},
      {QB_FN_LEN, "(1, 2)", "212"},
      {QB_FN_TOUPPER, "()", "421"},
      {QB_FN_LOWER, "()", "419"},
      {QB_FN_CHARTONUM, "()", "31"},
      {QB_FN_NUMTOCHAR, "(1, 2)", "256"},
      {QB_FN_ISNUMBER, "()", "206"},
      {QB_FN_BASE64ENCODE, "()", "26"},
      {QB_FN_BASE64DECODE, "()", "25"},
      {QB_FN_URLENCODE, "()", "437"},
      {QB_FN_URLDECODE, "()", "436"},
      {QB_FN_UNIENCODE, "()", "431"},
      {QB_FN_UNIDECODE, "()", "430"},
      {QB_FN_ISOTOMAC, "()", "207"},
      {QB_FN_MACTOISO, "()", "226"},
      {QB_FN_QBENCRYPT, "()", "96"},
      // baseConvert needs all three.
      {QB_FN_BASECONVERT, "(1, 10)", "27"},
      {QB_FN_BASECONVERT, "(1, 10, 16, 2)", "27"},
  });
}

TEST_F(TextConversionTest, ConversionsUnderMemoryShortage) {
  // Each row nests or joins two conversions, so one result has to stay intact while the next is
  // made. The scrambled text is checked by its length, which equals that of the 14 characters
  // given.
  sweep_expressions({
      {"uniDecode(uniEncode(\"wide text\"))", "wide text"},
      {"length(qbencrypt(\"scrambled text\"))", "14"},
      {"baseConvert(\"ff\", 16, 10) & toUpper(\"x\")", "255X"},
      {"numToChar(66) & isNumber(\"1\")", "Btrue"},
  });
}

}  // namespace
