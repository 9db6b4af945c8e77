// The functions that report on the running script, run from compiled handlers: the
// parameters and variables of the call, the globals, the result, the words of the
// language, keys and extents, and value and merge.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/nodefactory.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "expressions/functions/function.h"
#include "support/card_script.h"
#include "support/expression_eval.h"
#include "support/values.h"

namespace {

QBString str(const char* text) { return QBString::fromCString(text); }

class ScriptInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearErrors();
    // QBresult is a global pointer to the variable that holds the result, so it has to be set
    // before a script runs that returns from a command or reads the result.
    QBresult = &card_script_.result;
  }
  void TearDown() override {
    // The pointer is dropped here because card_script_, whose variable it points to, is destroyed
    // with the fixture after TearDown.
    QBresult = nullptr;
    clearErrors();
  }
  static void clearErrors() {
    QBexecerrors.clear();
    QBparseerrors.clear();
  }

  // The whole script given: what its function f returns, or the errors.
  std::string call(const std::string& script) { return card_script_.callScript(script); }

  // The call fails, with `code` as the first execution error (the innermost).
  bool fails_with(const std::string& script, const char* code) {
    // The script has to run first, since running it is what fills QBexecerrors for the next line.
    const std::string got = call(script);
    const std::string codes = error_codes(QBexecerrors);
    // Both signs of failure are required: a returned text that starts with "<error", and the
    // expected first code. From "242,380" the part before the comma is "242"; with a single code
    // there is no comma, find gives npos and substr takes the whole text.
    return got.rfind("<error", 0) == 0 && codes.substr(0, codes.find(',')) == code;
  }

  // In this mode a failed call comes back as text starting with "<error |", which fails_with and
  // the prefix checks below rely on. Each test gets a new fixture and so a fresh card script.
  QBCardScript card_script_{QBCardScript::kErrorCodes};
};

// A whole script and the text its function f must return.
struct Case {
  const char* script;
  const char* result;
};

// Put in front of a case's script, so that f can call g and return its report, with "|" between
// the fields. It reads param(1) and param(2) even when the call passes fewer arguments; as g
// declares a and b, these are then empty and not an error.
constexpr const char* kCallee =
    "function g a, b\n"
    "  return params() & \"|\" & the paramCount & \"|\" & param(0) & \"|\" & param(1) & \"|\" & param(2)\n"
    "end g\n";

TEST_F(ScriptInfoTest, TheCallsParameters) {
  const Case cases[] = {
      {"function f\n  return g(\"x\", \"y z\")\nend f\n", "g \"x\",\"y z\"|2|g|x|y z"},
      {"function f\n  return g()\nend f\n", "g|0|g||"},
      {"function f\n  return g(1 + 1)\nend f\n", "g \"2\"|1|g|2|"},
  };
  // The params function gives the handler's name and then the evaluated arguments in quotes, so
  // g(1 + 1) reports "2" and not the expression. Param 0 is the handler's name.
  for (const Case& c : cases) EXPECT_EQ(call(std::string(kCallee) + c.script), c.result) << c.script;
  // A parameter the call does not have: the handler's error for the index, then
  // param's own with its number.
  EXPECT_TRUE(fails_with("function f\n  return param(3)\nend f\n", "242")) << error_codes(QBexecerrors);
  EXPECT_EQ(error_codes(QBexecerrors).substr(0, 7), "242,380") << error_codes(QBexecerrors);
  // For an index that is no number just the start of the result is compared, and 381 may stand
  // anywhere in the list.
  EXPECT_EQ(call("function f\n  return param(\"x\")\nend f\n").substr(0, 8), "<error |");
  EXPECT_NE(error_codes(QBexecerrors).find("381"), std::string::npos) << error_codes(QBexecerrors);
}

TEST_F(ScriptInfoTest, VariablesGlobalsAndTheResult) {
  // The localNames has the parameters on its first line and the local variables on the second,
  // where m counts although it is never declared. The extents are the lowest and highest index, so
  // the gap at 2 does not show.
  const Case cases[] = {
      // Every declared global counts, whatever it holds, newest first.
      {"global gB\nfunction f\n  global gC\n  put 1 into gC\n  return the globalNames\nend f\n", "gC,gB"},
      {"function f x\n  local l\n  put 1 into m\n  return the localNames\nend f\n", "x\nl,m\n"},
      {"function f\n  h\n  return the result\nend f\non h\n  return \"done\"\nend h\n", "done"},
      {"function f\n  put 1 into a[\"k\"]\n  put 2 into a[\"j\"]\n  return keys(a)\nend f\n", "j\nk"},
      {"function f\n  put 1 into m[1]\n  put 2 into m[3]\n  return the extents of m\nend f\n", "1,3"},
      {"function f\n  return (\"put\" is among the lines of the commandNames) && "
       "(\"value\" is among the lines of the functionNames)\nend f\n",
       "true true"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.script), c.result) << c.script;
  // Neither argument is an array, and each function reports that with a code of its own.
  EXPECT_TRUE(fails_with("function f\n  return keys(\"a\")\nend f\n", "276")) << error_codes(QBexecerrors);
  EXPECT_TRUE(fails_with("function f\n  return extents(1)\nend f\n", "197")) << error_codes(QBexecerrors);
}

TEST_F(ScriptInfoTest, ValueAndMerge) {
  // The text given to value and merge is evaluated inside the running handler and sees its
  // variables: with x at 5, "x * 2" is 10. In merge, "[[...]]" is replaced by the value of an
  // expression and "<?...?>" by what its statements return, so with n at 3 the text becomes "n=3,
  // 4!". An opening mark without its closing one stays as written.
  const Case cases[] = {
      {"function f\n  return value(\"1+2\")\nend f\n", "3"},
      {"function f\n  return value(\"\") & \"|\"\nend f\n", "|"},
      {"function f\n  put 5 into x\n  return value(\"x * 2\")\nend f\n", "10"},
      {"function f\n  return the value of \"2 * 3\"\nend f\n", "6"},
      {"function f\n  return merge(\"a[[1+1]]b\")\nend f\n", "a2b"},
      {"function f\n  return merge(\"[[1+1\") & \"|\" & merge(\"<?x\")\nend f\n", "[[1+1|<?x"},
      {"function f\n  put 3 into n\n  return merge(\"n=[[n]], <?return n + 1?>!\")\nend f\n", "n=3, 4!"},
      // The block's result is taken and the result emptied.
      {"function f\n  get merge(\"<?return 7?>\")\n  return it & \"|\" & the result\nend f\n", "7|"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.script), c.result) << c.script;
  EXPECT_TRUE(fails_with("function f\n  return value(\"1 +\")\nend f\n", "615")) << error_codes(QBexecerrors);
  EXPECT_NE(error_text(QBexecerrors).find("1 +"), std::string::npos) << error_text(QBexecerrors);
  EXPECT_TRUE(fails_with("function f\n  return merge(\"a[[1 +]]\")\nend f\n", "615")) << error_codes(QBexecerrors);
  // A failure in the second argument is reported with 616, apart from the 615 for text that does
  // not parse.
  EXPECT_EQ(call("function f\n  return value(\"2\", card 9)\nend f\n").substr(0, 8), "<error |");
  EXPECT_NE(error_codes(QBexecerrors).find("616"), std::string::npos) << error_codes(QBexecerrors);
}

TEST_F(ScriptInfoTest, ValueOfTextFromOutsideFailsWithItsOwnError) {
  // Text that is no expression fails value with its error (the text as its token);
  // "1 + + 2" is one, with a unary plus.
  for (const char* text : {"(((", "\"", "1 + + 2", "[", "]", "the", "of of of", "value(", "x[", "\\"}) {
    SCOPED_TRACE(text);
    // The text reaches f as a parameter and is not pasted into the source, so a lone quote or
    // backslash cannot break the handler itself.
    const std::string script = std::string("function f t\n  return value(t)\nend f\n");
    card_script_.card.setScript(script.c_str());
    // The check below looks at the start of the list, so codes from the previous text must be
    // gone.
    clearErrors();
    QBParameter param;
    param.setText(str(text));
    // The message is sent directly because call() takes a script alone and has no way to pass a
    // parameter.
    const QBMessageStatus status = card_script_.card.handleMessage(QB_HANDLER_FUNCTION, str("f"), &param, false, false);
    if (std::string(text) == "1 + + 2") {
      EXPECT_EQ(status, QBMessageStatus::kHandled);
      continue;
    }
    EXPECT_EQ(status, QBMessageStatus::kError);
    const QBString& errors = QBexecerrors.getText();
    // The first error line must begin with value's code followed by 2, the script line on which
    // value(t) stands. Searching backwards from position 0 makes rfind a prefix test.
    EXPECT_EQ(std::string(errors.sptr, errors.length).rfind(std::to_string(QB_EE_VALUE_EXPRESSION) + ",2,3,", 0), 0u);
  }
}

TEST_F(ScriptInfoTest, ParseErrors) {
  // Each row gives a function, the source text after its name and the codes expected. When an
  // argument fails to parse, its codes come first and the function's own last, as in 114,36,440.
  // The params function takes no argument, so "(1)" is an error.
  expect_function_parse_errors({
      {QB_FN_VALUE, "\"1\"", "124"},
      {QB_FN_VALUE, "(\"1\" \"2\")", "125"},
      {QB_FN_VALUE, "(\"1\", )", "114,36,440"},
      {QB_FN_PARAM, "()", "265"},
      {QB_FN_MERGE, "()", "243"},
      {QB_FN_KEYS, "()", "208"},
      {QB_FN_EXTENTS, "()", "121"},
      {QB_FN_PARAMS, "(1)", "140"},
  });
}

}  // namespace
