// add, subtract, multiply and divide run from compiled handlers: into variables,
// elements, chunks of variables and whole arrays, with their parse and execution
// errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/data/arithmetic.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/nodefactory.h"
#include "core/values/variable.h"
#include "support/card_script.h"
#include "support/script_fixture.h"

namespace {

class ArithmeticTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    QBresult = &card_script_.result;
  }
  void TearDown() override {
    QBresult = nullptr;
    ScriptFixture::TearDown();
  }


  std::string call(const std::string& body) { return card_script_.call(body); }

  QBCardScript card_script_{QBCardScript::kStatusText};
};

struct Case {
  const char* body;
  const char* result;
};

TEST_F(ArithmeticTest, FactoryMakesTheFourCommands) {
  for (uint16_t id : {QB_CMD_ADD, QB_CMD_SUBTRACT, QB_CMD_MULTIPLY, QB_CMD_DIVIDE}) {
    std::unique_ptr<QBStatement> made(new_statement(id));
    EXPECT_NE(dynamic_cast<QBArithmeticCommand*>(made.get()), nullptr) << id;
  }
}

TEST_F(ArithmeticTest, ChangesTheNumberInTheDestination) {
  const Case cases[] = {
      {"  put \"2\" into x\n  add 1 to x\n  return x\n", "3"},
      {"  put 10 into x\n  subtract 3 from x\n  return x\n", "7"},
      {"  put 4 into x\n  multiply x by 2.5\n  return x\n", "10"},
      {"  put 9 into x\n  divide x by 4\n  return x\n", "2.25"},
      // The linking words are optional.
      {"  put 1 into x\n  add 2 x\n  subtract 1 x\n  multiply x 6\n  divide x 4\n  return x\n", "3"},
      // The amount is any expression, a text that reads as a number among them.
      {"  put 1 into x\n  add \"2\" & 0 to x\n  return x\n", "21"},
      // A variable never given a value, a missing element and an empty value read as 0.
      {"  add 1 to fresh\n  return fresh\n", "1"},
      {"  subtract 1 from a[2]\n  return a[2]\n", "-1"},
      {"  put empty into x\n  add 1 to x\n  return x\n", "1"},
      {"  put \"\" into x\n  multiply x by 2\n  return x\n", "0"},
      {"  put \"1,,3\" into x\n  divide item 2 of x by 2\n  return x\n", "1,0,3"},
      {"  put 5 into x\n  add x * 2 to x\n  return x\n", "15"},
      // An element of an array, and a chunk of a variable.
      {"  put 5 into a[\"k\"]\n  add 1 to a[\"k\"]\n  return a[\"k\"]\n", "6"},
      {"  put \"1,2,3\" into x\n  add 5 to item 2 of x\n  return x\n", "1,7,3"},
      {"  put \"a\" & return & \"8\" into x\n  divide line 2 of x by 2\n  return x\n", "a\n4"},
      {"  put \"10 20\" into x\n  multiply word 2 of x by 3\n  return x\n", "10 60"},
      // Negative amounts and a negative zero divisor's sign do not matter to the sum.
      {"  put 1 into x\n  subtract -1.5 from x\n  return x\n", "2.5"},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_EQ(call(c.body), c.result) << c.body;
  }
}

TEST_F(ArithmeticTest, AnArrayIsChangedElementByElement) {
  const Case cases[] = {
      {"  put 1 into a[1]\n  put 5 into a[2]\n  add 2 to a\n  return a[1] & \",\" & a[2]\n", "3,7"},
      {"  put 6 into a[1]\n  divide a by 3\n  return a[1]\n", "2"},
      // An array amount works on the elements with the same keys.
      {"  put 1 into a[1]\n  put 2 into a[2]\n  put 10 into b[1]\n  put 20 into b[2]\n"
       "  multiply a by b\n  return a[1] & \",\" & a[2]\n",
       "10,40"},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_EQ(call(c.body), c.result) << c.body;
  }
}

struct ExecError {
  const char* body;
  const char* error;  // the error line the statement adds: code, line, column
};

TEST_F(ArithmeticTest, ExecErrorsLeaveTheDestination) {
  const ExecError cases[] = {
      // The destination holds no number.
      {"  put \"x\" into x\n  add 1 to x\n", "9,3,1"},
      {"  put \"a\" into x\n  subtract 1 from x\n", "577,3,1"},
      {"  put \" \" into x\n  multiply x by 2\n", "332,3,1"},
      {"  put \"1,b\" into x\n  divide item 2 of x by 2\n", "148,3,1"},
      // The amount is no number.
      {"  put 1 into x\n  add \"two\" to x\n", "10,3,1"},
      {"  put 1 into x\n  subtract empty from x\n", "578,3,1"},
      {"  put 1 into x\n  multiply x by \"z\"\n", "333,3,1"},
      {"  put 1 into x\n  divide x by \"z\"\n", "149,3,1"},
      // An array amount needs an array destination.
      {"  put 1 into a[1]\n  put 1 into x\n  add a to x\n", "12,4,1"},
      {"  put 1 into a[1]\n  put 1 into x\n  subtract a from x\n", "580,4,1"},
      {"  put 1 into a[1]\n  put 1 into x\n  multiply x by a\n", "335,4,1"},
      {"  put 1 into a[1]\n  put 1 into x\n  divide x by a\n", "151,4,1"},
      // An element that is no number spoils the array operation.
      {"  put \"q\" into a[1]\n  add 1 to a\n", "8,3,1"},
      {"  put \"q\" into a[1]\n  subtract 1 from a\n", "576,3,1"},
      {"  put \"q\" into a[1]\n  multiply a by 2\n", "331,3,1"},
      {"  put \"q\" into a[1]\n  divide a by 2\n", "147,3,1"},
      // Division by zero whatever the sign, and results out of range.
      {"  put 5 into x\n  divide x by 0\n", "153,3,1"},
      {"  put -5 into x\n  divide x by -0\n", "153,3,1"},
      {"  put 0 into x\n  divide x by 0\n", "153,3,1"},
      {"  put 1e308 into x\n  multiply x by 1e308\n", "336,3,1"},
      {"  put 1e308 into x\n  divide x by 1e-308\n", "152,3,1"},
  };
  for (const ExecError& c : cases) {
    reset();
    const std::string failed = call(c.body);
    EXPECT_NE(failed.find(std::string("|") + c.error), std::string::npos) << c.body << failed;
  }
  // The destination keeps its old value.
  reset();
  EXPECT_EQ(call("  put 7 into x\n  try\n    divide x by 0\n  catch e\n  end try\n"
                 "  try\n    multiply x by \"z\"\n  catch e\n  end try\n  return x\n"),
            "7");
}

TEST_F(ArithmeticTest, ParseErrors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({
      {"add\n", "7"},
      {"add (1 to x\n", "7"},
      {"add 1 to\n", "6"},
      {"add 1 to 5\n", "6"},
      {"subtract\n", "404"},
      {"subtract 1 from\n", "403"},
      {"multiply\n", "251"},
      {"multiply x by\n", "252"},
      {"divide \"x\" by 2\n", "80"},
      {"divide x by (\n", "81"},
  });
  reset();
  QBexplicitvariables = true;
  EXPECT_EQ(parse("add 1 to undeclared\n"), nullptr);
  EXPECT_EQ(last_error_code(QBparseerrors), "6");
  QBexplicitvariables = false;
}

}  // namespace
