// How deep expressions may nest: every form stops with parse error 458 at the same
// count of levels, also when the machine stack is short, and a mistake deep inside
// nested calls is found in time that grows with the depth, not doubling with it.
#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/scriptpoint.h"
#include "support/engine_state.h"
#include "support/expression_eval.h"

namespace {

std::string repeated(const char* piece, uint32_t count) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) text += piece;
  return text;
}

// A form nested `count` times around its operand.
struct NestedForm {
  const char* name;
  const char* before;   // written before the operand, once per level
  const char* operand;
  const char* after;    // written after it, once per level
  const char* value;    // of the deepest form that parses
};

std::string nested(const NestedForm& form, uint32_t count) {
  return repeated(form.before, count) + form.operand + repeated(form.after, count);
}

class NestingTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
};

bool too_deep(const std::string& result) { return result.rfind("parse error 458", 0) == 0; }

TEST_F(NestingTest, EveryFormStopsAtAFixedDepth) {
  // Each form takes one level or a few per nesting: the deepest that parses gives its
  // value, and one more nesting fails with 458 whatever the form.
  const NestedForm forms[] = {
      {"parentheses", "(", "1", ")", "1"},
      {"built-in calls", "abs(", "-1", ")", "1"},
      {"the of-form", "the abs of ", "-1", "", "1"},
      {"operator chains", "1 + ", "1", "", ""},
      {"prefix operators", "not ", "true", "", ""},
      {"text functions", "the length of ", "\"x\"", "", "1"},
  };
  for (const NestedForm& form : forms) {
    uint32_t fits = 0;
    uint32_t fails = QBScriptPoint::kMaxNesting + 1;
    while (fails - fits > 1) {
      const uint32_t middle = fits + (fails - fits) / 2;
      (too_deep(evaluate_expression(nested(form, middle).c_str())) ? fails : fits) = middle;
    }
    // A few hundred nestings of every form are allowed.
    EXPECT_GE(fits, QBScriptPoint::kMaxNesting / 4) << form.name;
    std::string value = form.value;
    if (value.empty()) {
      value = form.operand == std::string("true") ? (fits % 2 == 0 ? "true" : "false")
                                                  : std::to_string(fits + 1);
    }
    EXPECT_EQ(evaluate_expression(nested(form, fits).c_str()), value) << form.name;
    const std::string past = evaluate_expression(nested(form, fits + 1).c_str());
    EXPECT_TRUE(too_deep(past)) << form.name << ": " << past.substr(0, 80);
  }
}

// Whether a script of one handler whose body nests `form` `count` deep compiles.
bool compiles(const NestedForm& form, uint32_t count) {
  QBparseerrors.clear();
  const std::string script = "on test\n" + nested(form, count) + "end test\n";
  QBHandlerlist handlers;
  return handlers.parse(nullptr, script.c_str()) == QBParseResult::kOk;
}

TEST_F(NestingTest, ControlStructuresStopAtTheSameDepth) {
  // Each structure is one level for itself and one for each statement inside it: the
  // deepest script that compiles is a few hundred levels deep, one more is error 458.
  const NestedForm forms[] = {
      {"if", "if true then\n", "get 1\n", "end if\n", ""},
      {"if else", "if false then\nget 0\nelse\n", "get 1\n", "end if\n", ""},
      {"repeat", "repeat 1\n", "get 1\n", "end repeat\n", ""},
      {"try", "try\n", "get 1\n", "catch e\nend try\n", ""},
      {"switch", "switch\ncase true\n", "get 1\n", "end switch\n", ""},
      {"one-line if", "if true then ", "get 1", "\n", ""},
  };
  for (const NestedForm& form : forms) {
    uint32_t fits = 0;
    uint32_t fails = QBScriptPoint::kMaxNesting + 1;
    while (fails - fits > 1) {
      const uint32_t middle = fits + (fails - fits) / 2;
      (compiles(form, middle) ? fits : fails) = middle;
    }
    EXPECT_GE(fits, QBScriptPoint::kMaxNesting / 4) << form.name;
    EXPECT_TRUE(compiles(form, fits)) << form.name;
    EXPECT_FALSE(compiles(form, fits + 1)) << form.name;
    EXPECT_EQ(error_codes(QBparseerrors).rfind("458", 0), 0u) << form.name << ": " << error_codes(QBparseerrors);
  }
}

TEST_F(NestingTest, ATextRunByValueNestsAsDeepAsAScript) {
  // value() parses its text while running: the deepest text runs, one level more is
  // an execution error with the parse error 458 under it.
  const NestedForm abs_calls = {"built-in calls", "abs(", "-1", ")", "1"};
  uint32_t fits = 0;
  uint32_t fails = QBScriptPoint::kMaxNesting + 1;
  while (fails - fits > 1) {
    const uint32_t middle = fits + (fails - fits) / 2;
    (too_deep(evaluate_expression(nested(abs_calls, middle).c_str())) ? fails : fits) = middle;
  }
  const auto value_of = [](const std::string& text) { return "value(\"" + text + "\")"; };
  // value() itself takes a level or two of the script it stands in.
  EXPECT_EQ(evaluate_expression(value_of(nested(abs_calls, fits - 2)).c_str()), "1");
  const std::string past = evaluate_expression(value_of(nested(abs_calls, fits + 1)).c_str());
  EXPECT_EQ(past.rfind("error ", 0), 0u) << past.substr(0, 80);
  EXPECT_NE(error_codes(QBparseerrors).find("458"), std::string::npos) << error_codes(QBparseerrors);
}

TEST_F(NestingTest, AShortMachineStackStopsTheParseEarlier) {
  // As deep as the count allows, but the stack is taken to have room for little of it:
  // a text parsed while running nests on top of what runs it.
  const std::string text = repeated("abs(", 900) + "1" + repeated(")", 900);
  char base = 0;
  QBparsestackbase = &base;
  QBparsestackroom = 16 << 10;
  EXPECT_EQ(evaluate_expression(text.c_str()).rfind("parse error 458", 0), 0u);
  QBparsestackroom = 64 << 20;
  EXPECT_EQ(evaluate_expression(text.c_str()), "1");
}

TEST_F(NestingTest, AMistakeDeepInsideNestedCallsIsFoundOnce) {
  // Each call is tried as a built-in and then as a handler call; reading the inner
  // text again for each way took twice as long with each level.
  const std::string text = repeated("abs(", 40) + "1 +" + repeated(")", 40);
  EXPECT_EQ(evaluate_expression(text.c_str()).rfind("parse error 114", 0), 0u);
}

}  // namespace
