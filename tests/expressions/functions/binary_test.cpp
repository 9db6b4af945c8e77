// binaryEncode and binaryDecode: the items of the format, byte orders, counts that
// run past the data or past 32 bits, and the errors of each.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/nodefactory.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "expressions/functions/function.h"
#include "support/expression_eval.h"
#include "support/script_sweep.h"
#include "support/test_object.h"

namespace {

// Writes two digits per byte with spaces between, so the bytes 1 and 255 give "01 FF". The loop
// variable is unsigned because a negative char would index outside kDigits.
std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Encoding is checked by evaluating a lone expression. Decoding stores into variables, so it needs
// a real handler: call() compiles one into a card and runs it. Both report through the global
// error lists, which are therefore cleared before and after each test.
class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearErrors();
    // The return value of a function arrives through this global, so it must point to a live
    // variable before call() sends the message.
    QBresult = &result_;
  }
  void TearDown() override {
    // Cleared before the fixture is destroyed, or the global would point to a dead result_.
    QBresult = nullptr;
    clearErrors();
  }
  static void clearErrors() {
    QBexecerrors.clear();
    QBparseerrors.clear();
  }

  // The encoded bytes of the expression in hexadecimal, or its errors.
  static std::string encoded(const char* expression) {
    const std::string value = evaluate_expression(expression);
    // With errors present the value is returned as it is, so a failed case shows its error text
    // and not a row of hex digits.
    if (QBexecerrors.getText().length > 0 || QBparseerrors.getText().length > 0) return value;
    return hex(value);
  }

  // Compiles the body as function f of a card and calls it: what it returns, or
  // "error <codes>" of the execution errors.
  std::string call(const std::string& body) {
    script_ = "function f\n" + body + "end f\n";
    card_.setScript(script_.c_str());
    result_.clear(true);
    // Cleared after setScript and before the message, so the codes reported below belong to this
    // call and not to an earlier one.
    clearErrors();
    const QBMessageStatus status = card_.handleMessage(QB_HANDLER_FUNCTION, QBString::fromCString("f"), nullptr, false, false);
    // Execution codes come first, then parse codes; a body that does not compile also ends up
    // here.
    if (status != QBMessageStatus::kHandled) return "error " + error_codes(QBexecerrors) + error_codes(QBparseerrors);
    return value_of(&result_);
  }

  QBVariable result_{QBString::fromCString("result")};
  std::string script_;
  // The objects are declared owner first. Members are destroyed in reverse order, so the card goes
  // before its stack and the stack before the root.
  QBTestObject root_{QB_TYPE_CONTROL, "control", nullptr, 100, "root"};
  QBTestObject stack_{QB_TYPE_STACK, "stack", &root_, 1, "s"};
  QBTestObject card_{QB_TYPE_CARD, "card", &stack_, 2, "c"};
};

TEST_F(BinaryTest, EncodeItems) {
  struct Case {
    const char* expression;
    const char* bytes;
  } cases[] = {
      {"binaryEncode(\"a5\", \"ab\")", "61 62 00 00 00"},
      {"binaryEncode(\"A5\", \"ab\")", "61 62 20 20 20"},
      {"binaryEncode(\"a1\", \"ab\")", "61"},
      {"binaryEncode(\"a*\", \"abc\")", "61 62 63"},
      {"binaryEncode(\"a\", \"xyz\")", "78"},
      {"binaryEncode(\"B8\", \"10000000\")", "80"},
      {"binaryEncode(\"b8\", \"10000000\")", "01"},
      {"binaryEncode(\"B4\", \"1\")", "80"},
      {"binaryEncode(\"b*\", \"110000001\")", "03 01"},
      {"binaryEncode(\"H4\", \"1f2\")", "1F 20"},
      {"binaryEncode(\"h2\", \"1f\")", "F1"},
      {"binaryEncode(\"H*\", \"CAfe\")", "CA FE"},
      {"binaryEncode(\"n\", 258)", "01 02"},
      {"binaryEncode(\"s\", 258)", "02 01"},
      {"binaryEncode(\"S\", -1)", "FF FF"},
      {"binaryEncode(\"c\", 2.5)", "03"},
      {"binaryEncode(\"c\", -2.5)", "FD"},
      {"binaryEncode(\"C\", 257)", "01"},
      {"binaryEncode(\"N\", 16909060)", "01 02 03 04"},
      {"binaryEncode(\"i\", -2)", "FE FF FF FF"},
      {"binaryEncode(\"I\", 4294967297)", "01 00 00 00"},
      {"binaryEncode(\"C3\", 1, 2, 3)", "01 02 03"},
      {"binaryEncode(\"C*\", 7, 8)", "07"},
      {"binaryEncode(\"C\", \"\")", "00"},
      {"binaryEncode(\"f\", 1.5)", "00 00 C0 3F"},
      {"binaryEncode(\"f\", 1e300)", "00 00 80 7F"},
      {"binaryEncode(\"d\", -2)", "00 00 00 00 00 00 00 C0"},
      {"binaryEncode(\"x3\", \"ignored\")", "00 00 00"},
      {"binaryEncode(\"x*\", \"four\")", "00 00 00 00"},
      // A count of 0 uses up a value and writes nothing.
      {"binaryEncode(\"n0a2\", 5, \"ab\")", "61 62"},
      {"binaryEncode(\"C0\")", ""},
      {"binaryEncode(\"Cn\", 1, 2)", "01 00 02"},
      {"binaryEncode(\"C\" & numToChar(0) & \"C\", 1, 2)", "01"},
      {"binaryEncode(\"\", 1)", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(encoded(c.expression), c.bytes) << c.expression;
}

// Code 50 means the format asks for more values than were given. Code 49 covers a value that does
// not suit its item, an unknown item letter, even with a count of 0, and a count too large to
// hold.
TEST_F(BinaryTest, EncodeErrors) {
  expect_values({
      {"binaryEncode(\"a2\")", "error 50"},
      {"binaryEncode(\"C2\", 1)", "error 50"},
      {"binaryEncode(\"B\", \"2\")", "error 49"},
      {"binaryEncode(\"h\", \"g\")", "error 49"},
      {"binaryEncode(\"n\", \"abc\")", "error 49"},
      {"binaryEncode(\"q\", 1)", "error 49"},
      {"binaryEncode(\"@\", 1)", "error 49"},
      {"binaryEncode(\"@0\", 1)", "error 49"},
      {"binaryEncode(\"N\", 1e400)", "error 49"},
      {"binaryEncode(\"a99999999999999999999\", \"a\")", "error 49"},
  });
  // The list still holds the errors of the rows above, so it is emptied to make sure that the text
  // found below comes from this call.
  QBexecerrors.clear();
  evaluate_expression("binaryEncode(\"N\", \"12x\")");
  // The message must carry the offending value, not just the code.
  EXPECT_NE(error_text(QBexecerrors).find("12x"), std::string::npos) << error_text(QBexecerrors);
}

// The result of binaryDecode is the number of values stored. In the "n2" row the first two bytes
// of "abc" are 0x6162, or 24930; one byte is left for the second value, so w is emptied and the
// count stays 1. "b33" and "h9" ask for one more than the 32 bits or 8 digits in four bytes. An x
// item takes a variable but adds nothing to the count. A count of 0 takes no variable here,
// whereas in encoding it uses up a value.
TEST_F(BinaryTest, Decode) {
  struct Case {
    const char* body;
    const char* result;
  } cases[] = {
      {"put binaryDecode(\"N\", binaryEncode(\"H*\", \"00000100\"), v) into n\nreturn n & \":\" & v\n", "1:256"},
      {"put binaryDecode(\"a*\", \"whole data\", v) into n\nreturn n & \":\" & v\n", "1:whole data"},
      // More than the data holds: nothing is stored, the variable keeps its value.
      {"put \"kept\" into v\nput binaryDecode(\"a10\", \"abcd\", v) into n\nreturn n & \":\" & v\n", "0:kept"},
      {"put \"kept\" into v\nput binaryDecode(\"b33\", \"abcd\", v) into n\nreturn n & \":\" & v\n", "0:kept"},
      {"put \"kept\" into v\nput binaryDecode(\"h9\", \"abcd\", v) into n\nreturn n & \":\" & v\n", "0:kept"},
      {"put \"kept\" into v\nput binaryDecode(\"a4294967295\", \"abcd\", v) into n\nreturn n & \":\" & v\n",
       "0:kept"},
      // The second value of the count finds too few bytes: its variable is emptied.
      {"put 9 into w\nput binaryDecode(\"n2\", \"abc\", v, w) into n\nreturn n & \":\" & v & \":\" & w & \".\"\n",
       "1:24930:."},
      {"put 1 into w\nput binaryDecode(\"a2\", \"abcd\", v, w) into n\nreturn n & \":\" & v & \":\" & w & \".\"\n",
       "1:ab:."},
      {"put binaryDecode(\"x2n\", binaryEncode(\"H*\", \"FFFF0102\"), u, v) into n\nreturn n & \":\" & v\n",
       "1:258"},
      {"put binaryDecode(\"n0a2\", \"xy\", v) into n\nreturn n & \":\" & v\n", "1:xy"},
      {"put binaryDecode(\"A*\", \"ab \" & numToChar(0) & \"  \", v) into n\nreturn n & \":\" & v & \".\"\n",
       "1:ab."},
      {"put binaryDecode(\"A3a1\", \"a  b\", v, w) into n\nreturn n & \":\" & v & \":\" & w\n", "2:a:b"},
      {"put binaryDecode(\"b*B*\", numToChar(1) , v, w) into n\nreturn n & \":\" & v\n", "1:10000000"},
      {"put binaryDecode(\"B4b4\", numToChar(128) & numToChar(1), v, w) into n\nreturn v & \":\" & w\n",
       "1000:1000"},
      {"put binaryDecode(\"h*\", binaryEncode(\"H*\", \"1F2a\"), v) into n\nreturn v\n", "f1a2"},
      {"put binaryDecode(\"H3\", binaryEncode(\"H*\", \"1F2a\"), v) into n\nreturn v\n", "1f2"},
      {"put binaryDecode(\"cCsSiI\", binaryEncode(\"H*\", \"FFFFFEFFFEFFFDFFFFFFFDFFFFFF\"), a, b, c, d, e, f) "
       "into n\nreturn n && a && b && c && d && e && f\n",
       "6 -1 255 -2 65534 -3 4294967293"},
      {"put binaryDecode(\"nN\", binaryEncode(\"H*\", \"FFFE80000001\"), a, b) into n\nreturn a && b\n",
       "65534 2147483649"},
      {"put binaryDecode(\"fd\", binaryEncode(\"fd\", 1.5, -0.25), a, b) into n\nreturn n && a && b\n",
       "2 1.5 -0.25"},
      {"put binaryDecode(\"C*\", \"AB\", a) into n\nreturn n && a\n", "1 65"},
      {"put binaryDecode(\"C3\", \"AB\", a, b, c) into n\nreturn n && a && b && c & \".\"\n", "2 65 66 ."},
      {"put binaryDecode(\"x*C\", \"AB\", a, b) into n\nreturn n & \".\" & b & \".\"\n", "0.."},
      {"put binaryDecode(\"x9C\", \"AB\", a, b) into n\nreturn n & \".\" & b & \".\"\n", "0.."},
      // Extra variables are emptied; empty data stores nothing.
      {"put 1 into a\nput 2 into b\nput binaryDecode(\"C\", \"A\", a, b) into n\nreturn n && a && b & \".\"\n",
       "1 65 ."},
      {"put 3 into a\nput binaryDecode(\"C\", \"\", a) into n\nreturn n & a & \".\"\n", "0."},
      // Storing into the variable that holds the format or the data changes neither.
      {"put \"a1a1\" into f\nput binaryDecode(f, \"xy\", f, g) into n\nreturn n && f && g\n", "2 x y"},
      {"put \"xy\" into d\nput binaryDecode(\"a1a1\", d, d, g) into n\nreturn n && d && g\n", "2 x y"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.body), c.result) << c.body;
}

// Code 45 is for a missing or unsuitable first destination, 47 for too few arguments or a later
// one that is no variable, and 46 for a bad format item or count.
TEST_F(BinaryTest, DecodeErrors) {
  struct Case {
    const char* body;
    const char* result;
  } cases[] = {
      {"put binaryDecode(\"a1\", \"xy\") into n\n", "error 45"},
      {"put binaryDecode(\"a1\", \"xy\", 1) into n\n", "error 45"},
      {"put binaryDecode(\"C2\", \"xy\", a) into n\n", "error 47"},
      {"put binaryDecode(\"C\", \"xy\", a, 2) into n\n", "error 47"},
      {"put binaryDecode(\"C\") into n\n", "error 47"},
      {"put binaryDecode(\"q\", \"xy\", a) into n\n", "error 46"},
      {"put binaryDecode(\"@\", \"xy\", a) into n\n", "error 46"},
      {"put binaryDecode(\"b99999999999\", \"xy\", a) into n\n", "error 46"},
      {"put binaryDecode(\"Cq\", \"xy\", a, b) into n\n", "error 46"},
  };
  for (const Case& c : cases) {
    const std::string got = call(c.body);
    // Only the start is compared, because further codes from the enclosing levels follow the first
    // one.
    EXPECT_EQ(got.substr(0, std::string(c.result).size()), c.result) << c.body << " " << got;
  }
  // Values stored before the error stay.
  EXPECT_EQ(call("put 0 into a\ntry\nget binaryDecode(\"Cq\", \"xy\", a, b)\ncatch e\nend try\nreturn a\n"),
            "120");
}

// An empty argument list gives only the function's own code. A list that breaks off after the
// comma gives a trail with that code last, after those of the inner parsers.
TEST_F(BinaryTest, ParseErrors) {
  expect_function_parse_errors({
      {QB_FN_BINARYENCODE, "()", "29"},
      {QB_FN_BINARYDECODE, "()", "28"},
      {QB_FN_BINARYDECODE, "(\"a\",", "114,264,122,28"},
  });
}

// Makes one allocation after another fail while the script encodes seven values and decodes them
// again. The count returned is 6 because the x item stores nothing, and f, the variable it takes,
// is left out of the result.
TEST(BinaryMemoryTest, EveryAllocationFailingInTurn) {
  qb_expect_script_survives_sweep(
      "on trial\n"
      "  put binaryEncode(\"a3nNb8H4x1d\", \"abc\", 258, 7, \"10100000\", \"c0fe\", 0, 1.5) into t\n"
      "  get binaryDecode(\"a3nNb8H4x1d\", t, a, b, c, d, e, f, g)\n"
      "  return it && a && b && c && d && e && g\n"
      "end trial\n",
      "6 abc 258 7 10100000 c0fe 1.5");
}

}  // namespace
