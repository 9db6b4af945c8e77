// The operator nodes, parsed from expression text and evaluated on an exec point:
// precedence and grouping, arithmetic with its errors, text and logic operators, the
// bit operators, comparisons and "is", and element-wise arithmetic on arrays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/literal.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "expressions/operators/arithmetic.h"
#include "expressions/operators/concatenation.h"

namespace {

// The codes of an error list's lines, in order.
std::vector<int> error_codes(QBError& errors) {
  std::vector<int> codes;
  const QBString& text = errors.getText();
  std::string all(text.sptr != nullptr ? text.sptr : "", text.length);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    codes.push_back(std::stoi(all.substr(start, end - start)));
    start = end + 1;
  }
  return codes;
}

std::string value_text(QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER) {
    EXPECT_TRUE(ep.numberToString());
  }
  return std::string(ep.text != nullptr ? ep.text : "", ep.length);
}

class OperatorsTest : public ::testing::Test {
 protected:
  void SetUp() override { clearErrors(); }
  void TearDown() override { clearErrors(); }

  static void clearErrors() {
    QBexecerrors.clear();
    QBparseerrors.clear();
  }

  // Parses text as one statement expression (item lists allowed); null after a
  // parse error. The nodes refer to the script text, so the scanner must outlive
  // them.
  static std::unique_ptr<QBExpression> parse(QBScriptPoint& sp) {
    std::unique_ptr<QBExpression> root;
    if (sp.parseExpression(false, true, root) == QBScanResult::kError) return nullptr;
    return root;
  }

  // The value of the expression text, or "error" when parsing or evaluating failed.
  static std::string evaluate(const char* text, bool caseSensitive = false) {
    QBScriptPoint sp(QBString::fromCString(text));
    std::unique_ptr<QBExpression> root = parse(sp);
    if (root == nullptr) return "parse error";
    QBExecPoint ep;
    ep.caseSensitive = caseSensitive;
    return root->eval(ep) != QBEvalStatus::kError ? value_text(ep) : "error";
  }
};

struct Case {
  const char* expression;
  const char* value;
};

TEST_F(OperatorsTest, PrecedenceAndAssociativity) {
  const Case cases[] = {
      {"1 + 2 * 3", "7"},
      {"2 ^ 3 ^ 2", "512"},  // "^" groups to the right
      {"10 - 4 - 3", "3"},   // the others to the left
      {"12 div 5 * 2", "4"},
      {"64 / 4 / 2", "8"},
      {"(1 + 2) * 3", "9"},
      {"2 * 3 ^ 2", "18"},
      {"-2 ^ 2", "4"},  // the sign binds tighter than "^"
      {"2 + 3 mod 2", "3"},
      {"1 + 2 & 3", "33"},
      {"1 & 2 < 3", "false"},  // "12" < 3
      {"1 < 2 = true", "true"},
      {"not true or true", "true"},
      {"true or false and false", "true"},
      {"false and false or true", "true"},
      {"6 bitand 3 bitor 8", "10"},
      {"1 bitor 2 bitxor 3", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;
    EXPECT_TRUE(QBexecerrors.isEmpty()) << c.expression;
  }
}

TEST_F(OperatorsTest, Arithmetic) {
  const Case cases[] = {
      {"1 + \"2\"", "3"},     {"\" 4 \" * 2", "8"}, {"7 / 2", "3.5"},  {"-3 div 2", "-1"},
      {"7 div -2", "-3"},     {"-7 mod 3", "-1"},   {"7 mod -3", "1"},  {"5.5 mod 2", "1.5"},
      {"2 ^ 0.5 * 2 ^ 0.5", "2"}, {"- 5 + 2", "-3"}, {"+ 4", "4"},     {"\"\" + 1", "1"},
      {"0.1 + 0.2 = 0.3", "true"},
      // Whole numbers take integer steps in div and mod; zeros keep their sign rules,
      // and operands past the 32-bit range or with a fraction take the general ones.
      {"-7 div 2", "-3"},     {"7 div 7", "1"},     {"-1 div 3", "0"},  {"0 mod -5", "0"},
      {"-6 mod 3", "0"},      {"2147483647 mod 10", "7"}, {"-2147483648 div 2", "-1073741824"},
      {"4294967297 mod 2", "1"}, {"10000000000 div 3", "3333333333"}, {"7.5 div 2", "3"},
      // Underflow of a product is no range error.
      {"10 ^ -200 * 10 ^ -200", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;
    EXPECT_TRUE(QBexecerrors.isEmpty()) << c.expression;
  }
}

struct ErrorCase {
  const char* expression;
  std::vector<int> codes;
};

TEST_F(OperatorsTest, ArithmeticErrors) {
  const ErrorCase cases[] = {
      {"\"a\" + 1", {618, 393}},
      {"1 + \"a\"", {618, 394}},
      {"\"a\" - 1", {618, 311}},
      {"1 - \"a\"", {618, 312}},
      {"\"a\" * 2", {618, 593}},
      {"2 ^ \"a\"", {618, 400}},
      {"7 / 0", {378}},
      {"7 div 0", {159}},
      {"7 mod 0", {321}},
      // Range errors come from the floating-point state or a result that is no
      // longer finite.
      {"10 ^ 300 * 10 ^ 300", {595}},
      {"10 ^ 308 + 10 ^ 308", {395}},
      {"-(10 ^ 308) - 10 ^ 308", {314}},
      {"10 ^ 300 / 10 ^ -10", {377}},
      {"10 ^ 300 div 10 ^ -10", {158}},
      {"10 ^ 300 mod 10 ^ -10", {320}},
      {"10 ^ -400", {401}},
      {"10 ^ 400", {401}},
      {"(-8) ^ 0.5", {401}},
      // An operand's failure is followed by the operator's own error.
      {"1 + (2 / 0)", {378, 238, 394}},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(evaluate(c.expression), "error") << c.expression;
    EXPECT_EQ(error_codes(QBexecerrors), c.codes) << c.expression;
    clearErrors();
  }
}

// The short ways without an exec point (a number operation read as a number, a
// comparison read as a condition) give what eval gives, also where the right
// operand is written in the script, with or without a numeric form, and where the
// parser regrouped the operands.
TEST_F(OperatorsTest, NumberAndConditionWaysAgreeWithEval) {
  const char* const expressions[] = {
      "7 - 1",        "10 - 4 - 3",   "1 + 2 * 3",     "2 ^ 3 ^ 2",  "-2 + 5",      "7 mod 3 * 2",
      "1 - \"a\"",    "1 + \" 4 \"",  "7 div 0",       "1 < 2",      "3 < 2 + 2",   "2 >= \" 2 \"",
      "3 < \"a\"",    "1 + 1 = 2",    "(1 + 2) * 3 > 8", "4 <> 2 * 2", "0.1 + 0.2 = 0.3",
  };
  for (const char* text : expressions) {
    const std::string expected = evaluate(text);
    const std::vector<int> expected_errors = error_codes(QBexecerrors);
    clearErrors();
    QBScriptPoint sp(QBString::fromCString(text));
    std::unique_ptr<QBExpression> root = parse(sp);
    ASSERT_NE(root, nullptr) << text;
    double number = 0;
    const QBFastPath as_number = root->evalNumber(number);
    if (as_number == QBFastPath::kDone) {
      QBExecPoint ep;
      ep.number = number;
      ep.kind = QB_VALUE_NUMBER;
      EXPECT_EQ(value_text(ep), expected) << text;
    } else if (as_number == QBFastPath::kError) {
      EXPECT_EQ(expected, "error") << text;
      EXPECT_EQ(error_codes(QBexecerrors), expected_errors) << text;
    }
    clearErrors();
    const QBCondition as_condition = root->evalCondition();
    if (as_condition == QBCondition::kTrue || as_condition == QBCondition::kFalse) {
      EXPECT_EQ(as_condition == QBCondition::kTrue ? "true" : "false", expected) << text;
    } else if (as_condition == QBCondition::kError) {
      EXPECT_EQ(expected, "error") << text;
    }
    clearErrors();
  }
}

TEST_F(OperatorsTest, ErrorsCarryTheOperatorPosition) {
  QBScriptPoint sp(nullptr, nullptr, "put 1 + \"x\" into y");
  QBTokenClass cls;
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);  // "put"
  std::unique_ptr<QBExpression> root;
  ASSERT_EQ(sp.parseExpression(false, true, root), QBScanResult::kOk);
  QBExecPoint ep;
  EXPECT_EQ(root->eval(ep), QBEvalStatus::kError);
  const QBString& text = QBexecerrors.getText();
  const std::string lines(text.sptr, text.length);
  // 618 with the text that is no number, then the operator's own error on line 1,
  // where the "+" stands.
  const size_t second = lines.find('\n');
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(lines.substr(0, 6), "618,1,");
  EXPECT_EQ(lines.substr(second - 2, 2), ",x");
  EXPECT_EQ(lines.substr(second + 1, 6), "394,1,");
}

TEST_F(OperatorsTest, Concatenation) {
  const Case cases[] = {
      {"\"a\" & \"b\"", "ab"},       {"\"a\" && \"b\"", "a b"},  {"1 & 2", "12"},
      {"1 / 4 & \"\"", "0.25"},      {"\"\" && \"\"", " "},
      {"\"a\" & \"b\" && \"c\" & 1 + 1", "ab c2"},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;
  EXPECT_TRUE(QBexecerrors.isEmpty());

  EXPECT_EQ(evaluate("(1 / 0) & \"a\""), "error");
  EXPECT_EQ(error_codes(QBexecerrors), (std::vector<int>{378, 238, 118}));
  clearErrors();
  EXPECT_EQ(evaluate("\"a\" && (1 / 0)"), "error");
  EXPECT_EQ(error_codes(QBexecerrors), (std::vector<int>{378, 238, 117}));
}

// A number joined to a text reads as the number formatted on its own would, under
// every numberFormat, whether the text before it was written in the script or not.
TEST_F(OperatorsTest, NumbersJoinAsTheyFormat) {
  struct Format {
    uint16_t width, decimals, forced;
  };
  const Format formats[] = {{8, 6, 0}, {1, 0, 0}, {5, 0, 0}, {8, 2, 2}, {40, 0, 0}, {1, 3, 1}};
  // Literals join as written; computed numbers are formatted.
  const char* const numbers[] = {"0", "7", "-7", "0 + 12345", "0 - 7", "1 / 4", "0 - 0", "2 ^ 53", "2 ^ 53 + 2",
                                 "10 ^ 20", "-(10 ^ 300)", "2 / 3"};
  // 300 characters leave room for digits in the buffer; 240 fill it nearly.
  const std::string long_text(300, 'a');
  const std::string full_text(240, 'b');
  for (const Format& f : formats) {
    // The text of an expression's value formatted on its own.
    auto alone = [&](const char* expression) {
      QBExecPoint ep;
      ep.numberFormatWidth = f.width;
      ep.numberFormatDecimals = f.decimals;
      ep.numberFormatForced = f.forced;
      QBScriptPoint sp(QBString::fromCString(expression));
      std::unique_ptr<QBExpression> root = parse(sp);
      EXPECT_TRUE(root != nullptr && root->eval(ep) != QBEvalStatus::kError) << expression;
      return value_text(ep);
    };
    for (const char* number : numbers) {
      const std::string formatted = alone(number);
      const std::pair<std::string, std::string> joins[] = {
          {std::string("\"x\" && ") + number, "x " + formatted},
          {std::string("\"x\" & ") + number, "x" + formatted},
          {std::string("(\"x\" & \"y\") & ") + number, "xy" + formatted},
          {std::string("1 + 1 && ") + number, alone("1 + 1") + " " + formatted},
          {"\"" + long_text + "\" & " + number, long_text + formatted},
          {"\"" + full_text + "\" && " + number, full_text + " " + formatted},
      };
      for (const auto& [expression, expected] : joins) {
        QBScriptPoint sp(QBString::fromCString(expression.c_str()));
        std::unique_ptr<QBExpression> root = parse(sp);
        ASSERT_NE(root, nullptr) << expression;
        QBExecPoint ep;
        ep.numberFormatWidth = f.width;
        ep.numberFormatDecimals = f.decimals;
        ep.numberFormatForced = f.forced;
        ASSERT_TRUE(root->eval(ep) != QBEvalStatus::kError) << expression;
        EXPECT_EQ(value_text(ep), expected) << expression << " " << f.width << "." << f.decimals;
      }
    }
  }
}

TEST_F(OperatorsTest, ItemList) {
  // The parser places item lists between a statement's operands; built by hand here.
  QBItemList* inner = new QBItemList;
  inner->setLeft(new QBConstantRef("a"_qb));
  inner->setRight(new QBLiteral("2"_qb, 2));
  QBItemList* outer = new QBItemList;
  outer->setLeft(inner);  // "a", 2, <missing operand>
  QBExecPoint ep;
  ASSERT_TRUE(outer->eval(ep) != QBEvalStatus::kError);
  EXPECT_EQ(value_text(ep), "a,2,");
  delete outer;
}

TEST_F(OperatorsTest, ParsedItemListsJoinWithCommas) {
  EXPECT_EQ(evaluate("1, 2 + 3, \"x\" & \"y\""), "1,5,xy");
  EXPECT_EQ(evaluate("(1 + 1), 2"), "2,2");
}

TEST_F(OperatorsTest, LongTextsJoin) {
  // Longer than any first buffer, so the joined text has to grow more than once.
  std::string script = "\"" + std::string(300, 'a') + "\"";
  for (int i = 0; i < 5; ++i) script += " & \"" + std::string(300, 'b' + i) + "\"";
  std::string expected = std::string(300, 'a');
  for (int i = 0; i < 5; ++i) expected += std::string(300, 'b' + i);
  EXPECT_EQ(evaluate(script.c_str()), expected);
}

TEST_F(OperatorsTest, Logic) {
  const Case cases[] = {
      {"\"TRUE\" and \"true\"", "true"},
      {"true and 1", "false"},
      {"false or \"True\"", "true"},
      {"false or 0", "false"},
      {"not 5", "true"},
      {"not \"tRuE\"", "false"},
      {"no false", "true"},
      // The right operand is not evaluated once the left decides.
      {"false and (1 / 0)", "false"},
      {"true or (1 / 0)", "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;
    EXPECT_TRUE(QBexecerrors.isEmpty()) << c.expression;
  }
  const ErrorCase errors[] = {
      {"true and (1 / 0)", {378, 238, 15}},
      {"(1 / 0) and true", {378, 238, 14}},
      {"false or (1 / 0)", {378, 238, 370}},
      {"(1 / 0) or true", {378, 238, 369}},
      {"not (1 / 0)", {378, 238, 338}},
  };
  for (const ErrorCase& c : errors) {
    EXPECT_EQ(evaluate(c.expression), "error") << c.expression;
    EXPECT_EQ(error_codes(QBexecerrors), c.codes) << c.expression;
    clearErrors();
  }
}

TEST_F(OperatorsTest, BitOperators) {
  const Case cases[] = {
      {"-1 bitand 255", "255"},
      {"bitnot 0", "4294967295"},
      {"bitnot -1", "0"},
      {"bitnot 4294967295", "0"},
      {"5 bitxor 3", "6"},
      {"2.5 bitor 0", "3"},                // halves round away from zero
      {"-2.5 bitand -1", "4294967293"},    // -3
      // Beyond 32 bits the operands wrap.
      {"4294967296 bitor 0", "0"},
      {"0 bitor -2147483649", "2147483647"},
      {"4294967299 bitand 7", "3"},
      {"\"12\" bitor 3", "15"},
      {"bitnot bitnot 7", "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;
    EXPECT_TRUE(QBexecerrors.isEmpty()) << c.expression;
  }
  const ErrorCase errors[] = {
      {"\"x\" bitand 1", {618, 16}},  {"1 bitand \"x\"", {618, 17}},
      {"\"x\" bitxor 1", {618, 626}}, {"1 bitxor \"x\"", {618, 627}},
      {"bitnot \"x\"", {618, 339}},
  };
  for (const ErrorCase& c : errors) {
    EXPECT_EQ(evaluate(c.expression), "error") << c.expression;
    EXPECT_EQ(error_codes(QBexecerrors), c.codes) << c.expression;
    clearErrors();
  }
}

TEST_F(OperatorsTest, Comparisons) {
  const Case cases[] = {
      {"\"10\" > \"9\"", "true"},  // both numbers: numeric
      {"\"a10\" < \"a9\"", "true"},  // otherwise as texts
      {"1.0000000000000002 = 1", "true"},
      // Whole numbers a unit apart differ, unless they are so large that the relative
      // epsilon covers the unit.
      {"3 < 4", "true"},   {"-4 < -3", "true"},  {"99999999999999 < 100000000000000", "true"},
      {"1000000000000000 = 1000000000000001", "true"},
      {"1000000000000001 > 1000000000000000", "false"},
      {"0 = 0.000000000000001", "true"}, {"1 = 1.0000000000001", "false"},
      {"(1 + 2) * 3 = 9", "true"}, {"2 * 3 + 1 > 6.5", "true"}, {"10 mod 4 = 2", "true"},
      {"\"ABC\" = \"abc\"", "true"},
      {"\"abc\" <> \"abd\"", "true"},
      {"2 <= 2", "true"},
      {"3 <= 2", "false"},
      {"2 >= 3", "false"},
      {"\"b\" >= \"B\"", "true"},
      {"\"ab\" < \"abc\"", "true"},  // a prefix is the smaller
      {"1 = \" 1 \"", "true"},
      {"\"abc\" contains \"B\"", "true"},
      {"\"abc\" contains \"\"", "false"},
      {"12345 contains 34", "true"},
      {"1 is 1.0", "true"},
      {"1 is not 2", "true"},
      {"\"b\" is in \"abc\"", "true"},
      {"\"d\" is not in \"abc\"", "true"},
      {"\"b\" & \"c\" is in \"abcd\"", "true"},  // 'is in' ranks with "<", below "&"
      // Against the empty text: any text, a number's among them, is greater.
      {"empty is empty", "true"},  {"\"\" = empty", "true"},   {"\"x\" is empty", "false"},
      {"\" \" is empty", "false"}, {"0 is empty", "false"},    {"1 + 1 is not empty", "true"},
      {"\"a\" > empty", "true"},   {"\"a\" < \"\"", "false"},   {"\"a\" >= empty", "true"},
      {"\"\" <= empty", "true"},   {"empty < \"a\"", "true"},   {"\"0\" <> empty", "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;
    EXPECT_TRUE(QBexecerrors.isEmpty()) << c.expression;
  }
}

TEST_F(OperatorsTest, CaseSensitivity) {
  const Case cases[] = {
      {"\"abc\" contains \"B\"", "false"},
      {"\"ABC\" = \"abc\"", "false"},
      {"\"B\" is in \"abc\"", "false"},
      {"\"B\" is not in \"abc\"", "true"},
      {"\"B\" < \"a\"", "true"},  // byte order
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.expression, true), c.value) << c.expression;
}

TEST_F(OperatorsTest, ComparisonErrors) {
  const ErrorCase cases[] = {
      {"(1 / 0) = 1", {378, 238, 198, 181}},  {"1 <> (1 / 0)", {378, 238, 199, 337}},
      {"(1 / 0) < 1", {378, 238, 198, 282}},  {"(1 / 0) <= 1", {378, 238, 198, 281}},
      {"(1 / 0) > 1", {378, 238, 198, 234}},  {"(1 / 0) >= 1", {378, 238, 198, 233}},
      {"(1 / 0) contains 1", {378, 238, 120}}, {"1 contains (1 / 0)", {378, 238, 121}},
      {"(1 / 0) is 1", {378, 238, 198, 269}}, {"(1 / 0) is in 1", {378, 238, 267}},
      {"1 is in (1 / 0)", {378, 238, 268}},   {"(1 / 0) is a number", {378, 238, 267}},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(evaluate(c.expression), "error") << c.expression;
    EXPECT_EQ(error_codes(QBexecerrors), c.codes) << c.expression;
    clearErrors();
  }
}

TEST_F(OperatorsTest, TypeTests) {
  const Case cases[] = {
      {"\"1.0\" is an integer", "true"},
      {"\"1.5\" is an integer", "false"},
      {"\"2147483648\" is an integer", "false"},
      {"\"TRUE\" is a boolean", "true"},
      {"\"yes\" is a logical", "false"},
      {"\"x\" is not a number", "true"},
      {"\" 1e3 \" is a number", "true"},
      {"3 / 4 is a number", "true"},
      {"\"1,2\" is a point", "true"},
      {"\"1,2,3\" is a point", "false"},
      {"\"1,2,3,4\" is a rect", "true"},
      {"\"1,2\" is not a rect", "true"},
      {"\"1.0\" is an integer and true", "true"},
      {"\"red\" is a color", "true"},
      {"\"#ff0000\" is a color", "true"},
      {"\"nosuchcolour\" is a color", "false"},
      {"\"nosuchcolour\" is not a color", "true"},
      {"\"12/25/2002\" is a date", "true"},
      {"\"10:30 PM\" is a date", "true"},
      {"\"Wed, 25 Dec 2002 09:30:00 +0100\" is a date", "true"},
      {"86400 is a date", "true"},
      {"\"2/30/2002\" is a date", "false"},
      {"\"soon\" is a date", "false"},
      {"\"\" is a date", "false"},
      {"\"soon\" is not a date", "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;
    EXPECT_TRUE(QBexecerrors.isEmpty()) << c.expression;
  }
}

TEST_F(OperatorsTest, AmongAndWithin) {
  const Case cases[] = {
      {"\"b\" is among the lines of (\"a\" & cr & \"b\")", "true"},
      {"\"a\" is among the lines of (\"ab\" & cr & \"b\")", "false"},
      {"\"B\" is among the items of \"a,b,c\"", "true"},
      {"\"b\" is not among the items of \"a,bc\"", "true"},
      {"\"ab\" is among the words of \"xab ab\"", "true"},
      {"\"a\" is among the words of \"ab cd\"", "false"},
      {"\"bc\" is among the chars of \"abcd\"", "true"},
      {"\"bc\" is not among the characters of \"abcd\"", "false"},
      {"\"PUT\" is among the tokens of \"put x into y\"", "true"},
      {"\"pu\" is among the tokens of \"put x into y\"", "false"},
      // A text that does not scan as script holds no token.
      {"\"x\" is among the tokens of quote", "false"},
      // The empty text is a line or item where the right text has an empty one.
      {"\"\" is among the lines of (\"a\" & cr & cr & \"b\")", "true"},
      {"\"\" is among the lines of (\"a\" & cr)", "true"},
      {"\"\" is among the lines of (\"a\" & cr & \"b\")", "false"},
      {"\"\" is among the items of \",a\"", "true"},
      {"\"\" is among the items of \"a,b\"", "false"},
      {"\"2,3\" is within \"0,0,10,10\"", "true"},
      {"\"10,10\" is within \"0,0,10,10\"", "true"},
      {"\"11,3\" is within \"0,0,10,10\"", "false"},
      {"\"11,3\" is not within \"0,0,10,10\"", "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;
    EXPECT_TRUE(QBexecerrors.isEmpty()) << c.expression;
    EXPECT_TRUE(QBparseerrors.isEmpty()) << c.expression;
    clearErrors();
  }
}

TEST_F(OperatorsTest, WithinNeedsAPointAndARectangle) {
  const ErrorCase cases[] = {
      {"\"x\" is within \"0,0,1,1\"", {270}},
      {"\"1,1\" is within \"0,0,1\"", {271}},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(evaluate(c.expression), "error") << c.expression;
    EXPECT_EQ(error_codes(QBexecerrors), c.codes) << c.expression;
    clearErrors();
  }
}

TEST_F(OperatorsTest, IsParseErrors) {
  const ErrorCase cases[] = {
      {"1 is", {204}},
      {"1 is not", {204}},
      {"1 is a", {205}},
      {"1 is a foo", {203}},
      {"1 is an an", {203}},
      {"1 is boolean", {205}},
      {"1 is a among", {203}},
      {"1 is among", {205}},
      {"1 is among the", {205}},
      {"1 is among the foo of 2", {202}},
  };
  for (const ErrorCase& c : cases) {
    QBScriptPoint sp(QBString::fromCString(c.expression));
    EXPECT_EQ(parse(sp), nullptr) << c.expression;
    EXPECT_EQ(error_codes(QBparseerrors), c.codes) << c.expression;
    clearErrors();
  }
}

// Stands for a variable reference: its value is the array of a test variable.
class ArrayNode : public QBExpression {
 public:
  explicit ArrayNode(QBVariable* variable) : variable_(variable) {}
  QBEvalStatus eval(QBExecPoint& ep) override {
    ep.setArray(variable_, false);
    return QBEvalStatus::kOk;
  }

 private:
  QBVariable* variable_;  // borrowed from the test
};

class ArrayOperatorsTest : public OperatorsTest {
 protected:
  void SetUp() override {
    OperatorsTest::SetUp();
    // Elements 1, 2 and 3 holding 1, 2 and 3.
    ASSERT_TRUE(numbers_.setString("1,2,3"_qb));
    ASSERT_TRUE(numbers_.split(',', 0));
  }

  QBExpression* array() { return new ArrayNode(&numbers_); }
  static QBExpression* number(const char* text) {
    double value = 0;
    for (const char* p = text; *p != '\0'; ++p) value = value * 10 + (*p - '0');
    return new QBLiteral(QBString::fromCString(text), value);
  }
  // op with the two operands (a prefix form when left is null).
  template <class Op>
  static QBExpression* node(QBExpression* left, QBExpression* right) {
    QBOperator* op = new Op;
    op->setLeft(left);
    op->setRight(right);
    return op;
  }

  // The elements 1 to 3 of the value, or empty after a failure.
  static std::vector<double> elements(QBExpression* root) {
    QBExecPoint ep;
    std::vector<double> result;
    if (root->eval(ep) != QBEvalStatus::kError && ep.kind == QB_VALUE_ARRAY) {
      for (const char* key : {"1", "2", "3"}) {
        QBElement* e = ep.array->lookupElement(QBString(key, 1), false, false);
        result.push_back(e != nullptr && QBVariable::elementToNumber(*e) ? e->number : -999);
      }
      EXPECT_TRUE(ep.ownsArray);
    }
    delete root;
    return result;
  }

  QBVariable numbers_;
};

TEST_F(ArrayOperatorsTest, ElementWise) {
  using V = std::vector<double>;
  EXPECT_EQ(elements(node<QBPlus>(array(), number("10"))), (V{11, 12, 13}));
  EXPECT_EQ(elements(node<QBPlus>(number("10"), array())), (V{11, 12, 13}));
  EXPECT_EQ(elements(node<QBTimes>(number("2"), array())), (V{2, 4, 6}));
  EXPECT_EQ(elements(node<QBTimes>(array(), array())), (V{1, 4, 9}));
  EXPECT_EQ(elements(node<QBPlus>(array(), array())), (V{2, 4, 6}));
  EXPECT_EQ(elements(node<QBMinus>(array(), number("1"))), (V{0, 1, 2}));
  EXPECT_EQ(elements(node<QBOver>(array(), number("2"))), (V{0.5, 1, 1.5}));
  EXPECT_EQ(elements(node<QBDiv>(array(), number("2"))), (V{0, 1, 1}));
  EXPECT_EQ(elements(node<QBMod>(array(), number("2"))), (V{1, 0, 1}));
  EXPECT_EQ(elements(node<QBPlus>(nullptr, array())), (V{1, 2, 3}));  // unary plus
  // An intermediate result is worked in place: (a + 1) * 2.
  EXPECT_EQ(elements(node<QBTimes>(node<QBPlus>(array(), number("1")), number("2"))),
            (V{4, 6, 8}));
  EXPECT_TRUE(QBexecerrors.isEmpty());
  // The variable itself keeps its values.
  QBElement* first = numbers_.lookupElement("1"_qb, false, false);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(QBVariable::elementToNumber(*first));
  EXPECT_EQ(first->number, 1);
}

TEST_F(ArrayOperatorsTest, Errors) {
  struct ArrayError {
    QBExpression* root;
    std::vector<int> codes;
  };
  ArrayError cases[] = {
      {node<QBMinus>(number("1"), array()), {313}},
      {node<QBMinus>(nullptr, array()), {313}},
      {node<QBOver>(number("1"), array()), {376}},
      {node<QBDiv>(number("1"), array()), {157}},
      {node<QBMod>(number("1"), array()), {319}},
      {node<QBMinus>(array(), array()), {313}},
      {node<QBOver>(array(), number("0")), {153, 373}},
      {node<QBDiv>(array(), number("0")), {153, 154}},
      {node<QBMod>(array(), number("0")), {153, 316}},
      {node<QBPow>(array(), number("2")), {399}},
      {node<QBPow>(number("2"), array()), {400}},
      {node<QBPlus>(array(), new QBConstantRef("x"_qb)), {618, 394}},
  };
  for (ArrayError& c : cases) {
    EXPECT_TRUE(elements(c.root).empty());
    EXPECT_EQ(error_codes(QBexecerrors), c.codes);
    clearErrors();
  }
}

TEST_F(ArrayOperatorsTest, ElementThatIsNoNumber) {
  QBElement* second = numbers_.lookupElement("2"_qb, false, false);
  ASSERT_NE(second, nullptr);
  QBExecPoint text;
  ASSERT_TRUE(text.copyString("abc", 3));
  ASSERT_TRUE(numbers_.store(text, "2"_qb, true, false));
  EXPECT_TRUE(elements(node<QBPlus>(array(), number("1"))).empty());
  EXPECT_EQ(error_codes(QBexecerrors), (std::vector<int>{8}));
  clearErrors();
  EXPECT_TRUE(elements(node<QBTimes>(array(), number("1"))).empty());
  EXPECT_EQ(error_codes(QBexecerrors), (std::vector<int>{592}));
}

}  // namespace
