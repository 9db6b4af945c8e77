// The value and script commands run from compiled handlers: put into, before and
// after variables and the message box, do, replace, domenu, wait and quit.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "commands/values/convert.h"
#include "commands/values/do.h"
#include "commands/values/domenu.h"
#include "commands/values/put.h"
#include "commands/values/quit.h"
#include "commands/values/replace.h"
#include "commands/values/wait.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/nodefactory.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "support/card_script.h"
#include "support/script_fixture.h"
#include "support/test_object.h"
#include "support/time_zone.h"

namespace {

QBString str(const char* text) { return QBString::fromCString(text); }

class ValueCommandsTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    QBresult = &card_script_.result;
    QBmsg = &msg_;
  }
  void TearDown() override {
    QBresult = nullptr;
    QBmsg = nullptr;
    QBdefaultstack = nullptr;
    ScriptFixture::TearDown();
  }


  std::string call(const std::string& body, const std::string& handlers = "") {
    return card_script_.call(body, handlers);
  }

  // The names of the messages the stack received, in order.
  std::string stackCalls() const {
    std::string names;
    for (const QBTestObject::Call& c : card_script_.stack.calls) names += c.name + ";";
    return names;
  }

  QBVariable msg_{str("msg")};
  QBCardScript card_script_{QBCardScript::kStatusText};
};

struct Case {
  const char* body;
  const char* result;
};

TEST_F(ValueCommandsTest, FactoryMakesTheValueCommands) {
  const auto made = [](uint16_t id) { return std::unique_ptr<QBStatement>(new_statement(id)); };
  EXPECT_NE(dynamic_cast<QBPut*>(made(QB_CMD_PUT).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBDo*>(made(QB_CMD_DO).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBDo*>(made(QB_CMD_DEBUGDO).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBReplace*>(made(QB_CMD_REPLACE).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBDoMenu*>(made(QB_CMD_DOMENU).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBWait*>(made(QB_CMD_WAIT).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBQuit*>(made(QB_CMD_QUIT).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBConvert*>(made(QB_CMD_CONVERT).get()), nullptr);
}

TEST_F(ValueCommandsTest, PutIntoBeforeAndAfterAVariable) {
  const Case cases[] = {
      {"  put \"b\" into x\n  return x\n", "b"},
      {"  put \"b\" into x\n  put \"c\" after x\n  put \"a\" before x\n  return x\n", "abc"},
      // "onto" is "into".
      {"  put 1 onto x\n  return x\n", "1"},
      // A number is formatted when it joins a text.
      {"  put 1 into x\n  put 1/4 after x\n  put 2.5 before x\n  return x\n", "2.510.25"},
      // Before and after a variable that holds nothing.
      {"  put 7 before x\n  put 8 after y\n  return x & y\n", "78"},
      // The value may read the destination itself.
      {"  put \"ab\" into x\n  put x before x\n  put x after x\n  return x\n", "abababab"},
      // An element of an array.
      {"  put \"v\" into a[\"k\"]\n  put \"w\" after a[\"k\"]\n  put \"u\" before a[1+0]\n"
       "  return a[\"k\"] & a[1]\n", "vwu"},
      // Comma lists make one text.
      {"  put 1,2,3 into x\n  return x\n", "1,2,3"},
      // A one-line if ends the statement before "else".
      {"  if 1 = 2 then put 1 into x else put 2 into x\n  return x\n", "2"},
      // A join onto the destination itself, appended in place or joined as usual,
      // leaves what joining would.
      {"  put 1/4 into x\n  put x & \"x\" into x\n  return x\n", "0.25x"},
      {"  put \"a\" into x\n  repeat 3\n    put x && \"b\", 1 into x\n  end repeat\n  return x\n",
       "a b,1 b,1 b,1"},
      // A name not yet a variable reads as itself.
      {"  put x & \"e\" into x\n  return x\n", "xe"},
      {"  put \"ab\" into x\n  put x & \"c\" & x into x\n  return x\n", "abcab"},
      {"  put \"ab\" into x\n  put (x) & x into x\n  return x\n", "abab"},
      {"  put \"k\" into a[1]\n  put a[1] & \"v\" into a[1]\n  return a[1]\n", "kv"},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_EQ(call(c.body), c.result) << c.body;
  }
}

TEST_F(ValueCommandsTest, PutAnArrayIntoAVariableCopiesIt) {
  EXPECT_EQ(call("  put \"1\" into a[\"x\"]\n  put \"2\" into a[\"y\"]\n  put a into b\n"
                 "  put empty into a\n  return b[\"x\"] & b[\"y\"]\n"),
            "12");
}

TEST_F(ValueCommandsTest, LongTextsMovedIntoVariablesStayTheirOwn) {
  // Texts of 100,000 characters and more move into the variable instead of being
  // copied: each variable keeps its own text while the others change.
  const Case cases[] = {
      {"  put \"a\" into x\n  repeat 17\n    put x & x into x\n  end repeat\n"
       "  put x & \"b\" into y\n  put \"c\" into char 1 of y\n  put y & \"d\" into z\n"
       "  put \"e\" into char 1 of x\n"
       "  return char 1 of x & char 1 of y & char 1 of z & last char of z & length(x) && length(z)\n",
       "eccd131072 131074"},
      {"  put \"a\" into x\n  repeat 17\n    put x & x into x\n  end repeat\n"
       "  repeat with i = 1 to 3\n    get x & i\n    put it into y[i]\n    put \"-\" into char 1 of it\n  end repeat\n"
       "  return last char of y[1] & last char of y[2] & last char of y[3] & char 1 of y[2] & char 1 of it\n",
       "123a-"},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_EQ(call(c.body), c.result) << c.body;
  }
}

TEST_F(ValueCommandsTest, PutParseErrors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({
      {"put\n", "300"},
      {"put (1\n", "300"},
      {"put 1 at x\n", "301"},
      {"put 1 as x\n", "301"},
      {"put 1 into\n", "299"},
      {"put 1 into 5\n", "299"},
      {"put 1 into \"x\"\n", "299"},
      // A constant cannot take a value.
      {"put 1 into empty\n", "299"},
      {"put 1 after x[\n", "299"},
  });
  // A property word may name the variable.
  reset();
  EXPECT_NE(parse("put 5 into width\n"), nullptr) << error_text(QBparseerrors);
  reset();
  QBexplicitvariables = true;
  EXPECT_EQ(parse("put 1 into undeclared\n"), nullptr);
  EXPECT_EQ(last_error_code(QBparseerrors), "299");
  QBexplicitvariables = false;
}

TEST_F(ValueCommandsTest, PutExecErrorsLeaveTheDestination) {
  EXPECT_EQ(call("  put \"kept\" into x\n  try\n    put 1/0 after x\n  catch e\n  end try\n"
                 "  return x\n"),
            "kept");
  reset();
  const std::string failed = call("  put 1/0 into x\n  return x\n");
  EXPECT_NE(failed.find("464,2,"), std::string::npos) << failed;
}

TEST_F(ValueCommandsTest, DoRunsTextInTheHandlersScope) {
  const Case cases[] = {
      {"  put 2 into x\n  do \"put x * 3 into y\"\n  return y\n", "6"},
      // Several lines; a variable the text makes is the handler's from then on.
      {"  do \"put 1 into a\" & return & \"put a + 1 into b\"\n  return a & b\n", "12"},
      // The text may be built at run time, and run again with other values.
      {"  put empty into s\n  repeat with i = 1 to 3\n    do \"put i after s\"\n  end repeat\n  return s\n", "123"},
      // A text that changes itself while it runs.
      {"  put \"put 5 into t\" into t\n  do t\n  return t\n", "5"},
      // Handlers of the script are called from the text.
      {"  do \"put g(4) into r\"\n  return r\n", "16"},
      {"  do empty\n  return \"ok\"\n", "ok"},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_EQ(call(c.body, "function g n\n  return n * n\nend g\n"), c.result) << c.body;
  }
}

TEST_F(ValueCommandsTest, DoErrors) {
  // A text that does not parse or fails reports the text's errors and fails the handler.
  for (const char* body : {"  do \"put\"\n  return 1\n", "  do \"put 1/0 into x\"\n  return 1\n",
                           "  do \"1 + 2\"\n  return 1\n", "  do 1/0\n  return 1\n"}) {
    reset();
    EXPECT_EQ(call(body).rfind("<error 0", 0), 0u) << body;
  }
  reset();
  EXPECT_NE(call("  do 1/0\n").find("163,2,"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({{"do\n", "83"}, {"do 1 as\n", "84"}, {"debugdo\n", "83"}});
}

TEST_F(ValueCommandsTest, DoAsAnotherLanguageIsNotFound) {
  EXPECT_EQ(call("  do \"tell application x\" as \"applescript\"\n"), "alternate language not found");
  // Both texts are evaluated first.
  reset();
  EXPECT_NE(call("  do 1/0 as \"x\"\n").find("163,"), std::string::npos);
  reset();
  EXPECT_NE(call("  do \"x\" as 1/0\n").find("164,"), std::string::npos);
}

TEST_F(ValueCommandsTest, DebugDoWithoutTheDebuggerRunsLikeDo) {
  EXPECT_EQ(call("  put 2 into x\n  debugdo \"put x + 1 into x\"\n  return x\n"), "3");
}

TEST_F(ValueCommandsTest, Replace) {
  const Case cases[] = {
      // Matches do not overlap.
      {"  put \"aaaa\" into x\n  replace \"aa\" with \"a\" in x\n  return x\n", "aa"},
      {"  put \"banana\" into x\n  replace \"a\" with \"xyz\" in x\n  return x\n", "bxyznxyznxyz"},
      {"  put \"banana\" into x\n  replace \"a\" with empty in x\n  return x\n", "bnn"},
      {"  put \"banana\" into x\n  replace \"banana\" with empty in x\n  return x\n", ""},
      // Without case sensitivity capitals match.
      {"  put \"aAa\" into x\n  replace \"A\" with \"b\" in x\n  return x\n", "bbb"},
      {"  put \"AcabxAB\" into x\n  replace \"aB\" with \"-\" in x\n  return x\n", "Ac-x-"},
      // "with" and "in" may be left out.
      {"  put \"abc\" into x\n  replace \"b\" \"B\" x\n  return x\n", "aBc"},
      // No match, and a container shorter than the search text, stay as they were.
      {"  put \"abc\" into x\n  replace \"z\" with \"y\" in x\n  return x\n", "abc"},
      {"  put \"ab\" into x\n  replace \"abc\" with \"y\" in x\n  return x\n", "ab"},
      // The replacement may hold the search text: it is not scanned again.
      {"  put \"aXa\" into x\n  replace \"a\" with \"aa\" in x\n  return x\n", "aaXaa"},
      // A longer replacement grows the result more than once while it is built.
      {"  put \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" into x\n  replace \"A\" with \"bcdef\" in x\n"
       "  return the number of chars in x && char 1 to 10 of x && char -5 to -1 of x\n",
       "200 bcdefbcdef bcdef"},
      // Numbers are texts here, and so is an element.
      {"  put 1.5 into x\n  replace \".\" with \",\" in x\n  return x\n", "1,5"},
      {"  put \"a-b\" into v[1]\n  replace \"-\" with \"+\" in v[1]\n  return v[1]\n", "a+b"},
      // A chunk of a variable: only that piece changes.
      {"  put \"ab,ab,ab\" into x\n  replace \"b\" with \"XY\" in item 2 of x\n  return x\n", "ab,aXY,ab"},
      {"  put \"b\" & return & \"bb\" into x\n  replace \"b\" with \"c\" in line 2 of x\n  return x\n",
       "b\ncc"},
      {"  put \"ab ab\" into x\n  replace \"a\" with empty in word 2 of x\n  return x\n", "ab b"},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_EQ(call(c.body), c.result) << c.body;
  }
}

TEST_F(ValueCommandsTest, ReplaceHonoursCaseSensitivity) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\n  local x\nend h\n", "h"));
  QBExecPoint ep;
  QBHandlerActivation activation(*handler_, ep, nullptr);
  ASSERT_TRUE(activation.installed());
  auto put = parse("put \"aAa\" into x\n");
  auto replace = parse("replace \"A\" with \"b\" in x\n");
  ASSERT_NE(put, nullptr);
  ASSERT_NE(replace, nullptr);
  ep.caseSensitive = true;
  ASSERT_EQ(put->exec(ep), QBExecStatus::kNormal);
  ASSERT_EQ(replace->exec(ep), QBExecStatus::kNormal);
  QBVarLocation x;
  ASSERT_EQ(handler_->lookupVar(str("x"), x), QBLookupResult::kFound);
  EXPECT_EQ(value_of(QBStatement::resolveVariable(x)), "aba");
}

TEST_F(ValueCommandsTest, ReplaceErrors) {
  struct Failure {
    const char* body;
    const char* code;
  };
  const Failure failures[] = {
      {"  put \"abc\" into x\n  replace empty with \"y\" in x\n", "497,3,"},
      {"  put \"abc\" into x\n  replace 1/0 with \"y\" in x\n", "497,3,"},
      {"  put \"abc\" into x\n  replace \"a\" with 1/0 in x\n", "498,3,"},
      {"  replace \"a\" with \"b\" in x[1/0]\n", "499,2,"},
  };
  for (const Failure& f : failures) {
    reset();
    const std::string got = call(f.body);
    EXPECT_NE(got.find(f.code), std::string::npos) << f.body << got;
  }
  // A failed replace leaves the container as it was.
  reset();
  EXPECT_EQ(call("  put \"abc\" into x\n  try\n    replace \"b\" with 1/0 in x\n  catch e\n  end try\n"
                 "  return x\n"),
            "abc");
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({
      {"replace\n", "340"},
      {"replace \"a\" with\n", "340"},
      {"replace \"a\" with \"b\"\n", "339"},
      {"replace \"a\" with \"b\" in\n", "339"},
      {"replace \"a\" with \"b\" in 5\n", "339"},
  });
}

TEST_F(ValueCommandsTest, ConvertWritesTheContainerOrIt) {
  ScopedTimeZone tz("UTC0");
  const Case cases[] = {
      {"  put \"12/25/2002\" into t\n  convert t to seconds\n  return t\n", "1040781600"},
      {"  put \"12/25/2002 10:30 PM\" into t\n  convert t to long date and short time\n  return t\n",
       "Wednesday, December 25, 2002 10:30 PM"},
      {"  put 1040808615 into t\n  convert t to date\n  return t\n", "Wed, Dec 25, 2002"},
      {"  put 1040808615 into t\n  convert t to internet date\n  return t\n", "Wed, 25 Dec 2002 09:30:15 +0000"},
      {"  put 1040808615 into t\n  convert t to dateItems\n  return t\n", "2002,12,25,9,30,15,4"},
      {"  put 1040808615 into t\n  convert t to english short date and long time\n  return t\n",
       "12/25/02 9:30:15 AM"},
      {"  put 1040808615 into t[1]\n  convert t[1] to short time\n  return t[1]\n", "9:30 AM"},
      // A source form and an expression, whose value goes to "it".
      {"  convert \"2002,12,25,0,0,0,4\" from dateItems to short date\n  return it\n", "12/25/02"},
      {"  convert \"10:30 PM 12/25/2002\" from short time and short date to seconds\n  return it\n",
       "1040855400"},
      {"  convert the long date & \" 12:00 PM\" to long time\n  return it\n", "12:00:00 PM"},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_EQ(call(c.body), c.result) << c.body;
  }
}

TEST_F(ValueCommandsTest, ConvertOfNoDateSetsTheResult) {
  // Without a return the result is what convert left.
  EXPECT_EQ(call("  put \"soon\" into t\n  convert t to seconds\n"), "invalid date");
  EXPECT_EQ(call("  put \"soon\" into t\n  convert t to seconds\n  return t\n"), "soon");
  // The next convert clears it.
  EXPECT_EQ(call("  convert \"soon\" to seconds\n  convert 5 to seconds\n"), "");
}

TEST_F(ValueCommandsTest, ConvertParseErrors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({
      {"convert\n", "59"},
      {"convert t\n", "62"},
      {"convert t seconds\n", "62"},
      {"convert t to\n", "60"},
      {"convert t to long\n", "60"},
      {"convert t to long width\n", "61"},
      {"convert t to and date\n", "58"},
      {"convert t to date and\n", "60"},
      {"convert t from long to date\n", "61"},
  });
}

TEST_F(ValueCommandsTest, DoMenuRunsTheItemsScript) {
  QBdefaultstack = &card_script_.stack;
  // Any letter case; the script runs in the context of the running object.
  EXPECT_EQ(call("  doMenu \"QUIT\"\n  return \"after\"\n"), "");
  EXPECT_TRUE(QBquit);
  EXPECT_EQ(stackCalls(), "shutDownRequest;shutDown;");
}

TEST_F(ValueCommandsTest, DoMenuOfAnUnknownItem) {
  EXPECT_EQ(call("  doMenu \"Frobnicate\"\n"), "doMenu \"Frobnicate\" not implemented");
  // A longer or shorter name is not the item.
  reset();
  EXPECT_EQ(call("  doMenu \"quit \"\n"), "doMenu \"quit \" not implemented");
  reset();
  EXPECT_FALSE(QBquit);
  EXPECT_NE(call("  doMenu 1/0\n").find("169,2,"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({{"domenu\n", "85"}});
}

TEST_F(ValueCommandsTest, WaitForATime) {
  for (const char* body : {"  wait 0\n", "  wait 1 tick\n", "  wait 2 ticks\n", "  wait 10 milliseconds\n",
                           "  wait 10 millisecs\n", "  wait 0.01 seconds\n", "  wait 0.01 second\n",
                           "  wait for 0.01 secs\n", "  wait -5 seconds\n", "  wait 1 with messages\n",
                           "  wait 0 with\n"}) {
    reset();
    EXPECT_EQ(call(std::string(body) + "  return \"done\"\n"), "done") << body;
  }
  reset();
  const std::string bad = call("  wait \"soon\"\n");
  EXPECT_NE(bad.find("618,2,1,soon\n622,2,1,soon"), std::string::npos) << bad;
  reset();
  EXPECT_NE(call("  wait 1/0\n").find("621,2,"), std::string::npos);
}

// A queued message is delivered during a wait only with "with messages".
TEST_F(ValueCommandsTest, WaitDeliversQueuedMessagesWithMessages) {
  const std::string handlers = "on ping\n  global gPinged\n  put \"yes\" into gPinged\nend ping\n";
  const std::string body = "  global gPinged\n  return gPinged\n";
  const auto queue_ping = [this] {
    char* name = util_clone_text(str("ping"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(QBpending.queueMessage(&card_script_.card, name, QBpending.now(), nullptr), 0u);
  };
  ASSERT_NO_FATAL_FAILURE(queue_ping());
  EXPECT_EQ(call("  wait 20 milliseconds\n" + body, handlers), "");
  EXPECT_EQ(QBpending.count(), 1u);
  EXPECT_EQ(call("  wait 20 milliseconds with messages\n" + body, handlers), "yes");
  EXPECT_EQ(QBpending.count(), 0u);
  // A wait of no time delivers what is due, and only with messages.
  reset();
  ASSERT_NO_FATAL_FAILURE(queue_ping());
  EXPECT_EQ(call("  global gPinged\n  put empty into gPinged\n  wait 0\n" + body, handlers), "");
  EXPECT_EQ(call("  wait 0 with messages\n" + body, handlers), "yes");
  EXPECT_EQ(QBpending.count(), 0u);

  // A condition waited for comes true through the message.
  reset();
  ASSERT_NO_FATAL_FAILURE(queue_ping());
  EXPECT_EQ(call("  global gPinged\n  put empty into gPinged\n"
                 "  wait until gPinged is \"yes\" with messages\n" + body, handlers),
            "yes");
  // Waiting for messages returns after the first one.
  reset();
  ASSERT_NO_FATAL_FAILURE(queue_ping());
  EXPECT_EQ(call("  global gPinged\n  put empty into gPinged\n  wait for messages\n" + body, handlers), "yes");
}

TEST_F(ValueCommandsTest, WaitUntilAndWhileRecheckTheCondition) {
  const std::string counter = "function bump\n  global gTicks\n  put gTicks + 1 into gTicks\n"
                              "  return gTicks\nend bump\n";
  const Case cases[] = {
      {"  wait until true\n  return \"done\"\n", "done"},
      {"  wait until \"TRUE\"\n  return \"done\"\n", "done"},
      {"  wait while false\n  return \"done\"\n", "done"},
      {"  global gTicks\n  put 0 into gTicks\n  wait until bump() >= 3\n  return gTicks\n", "3"},
      {"  global gTicks\n  put 0 into gTicks\n  wait while bump() < 2\n  return gTicks\n", "2"},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_EQ(call(c.body, counter), c.result) << c.body;
  }
}

TEST_F(ValueCommandsTest, WaitEndsWhenTheEngineQuits) {
  QBquit = true;
  for (const char* body : {"  wait 10 seconds\n", "  wait until false\n"}) {
    reset();
    EXPECT_NE(call(body).find("620,2,"), std::string::npos) << body;
  }
  // Waiting forever is what quitting ends, without an error: the handler stops.
  for (const char* body : {"  wait forever\n", "  wait forever with messages\n"}) {
    reset();
    EXPECT_EQ(call(std::string(body) + "  return \"not reached\"\n"), "") << body;
  }
}

TEST_F(ValueCommandsTest, WaitForeverEndsWhenTheScriptIsInterrupted) {
  QBinterruptcheck = [] { return true; };
  EXPECT_NE(call("  wait forever\n").find("620,2,"), std::string::npos);
  QBinterruptcheck = nullptr;
}

// Without a user interface only queued messages can come: with none queued the wait
// for one returns at once instead of sleeping for nothing.
TEST_F(ValueCommandsTest, WaitForMessagesWithNothingQueuedDoesNotHang) {
  QBnoui = true;
  EXPECT_EQ(call("  wait for messages\n  return \"done\"\n"), "done");
}

TEST_F(ValueCommandsTest, WaitParseErrorsAndForeignForms) {
  // Forms wait has no meaning for fail with an error of the wait's own.
  for (const char* body : {"  wait each 1\n  return 1\n", "  wait step 1\n  return 1\n"}) {
    reset();
    EXPECT_NE(call(body).find("621,2,"), std::string::npos) << body;
  }
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({{"wait\n", "449"}, {"wait for\n", "448"}, {"wait until (\n", "448"}});
}

TEST_F(ValueCommandsTest, QuitWithAStatus) {
  QBdefaultstack = &card_script_.stack;
  struct Status {
    const char* quit;
    int32_t code;
  };
  const Status statuses[] = {
      {"quit", 0},          {"quit 3", 3},        {"quit 2.5", 3},       {"quit -2.5", -3},
      {"quit \"7\"", 7},    {"quit \"x\"", 0},    {"quit 1e12", INT32_MAX}, {"quit -1e12", INT32_MIN},
      {"quit 1/0", 0},
  };
  for (const Status& s : statuses) {
    reset();
    QBquit = false;
    QBexitcode = 0;
    card_script_.stack.calls.clear();
    // Nothing after quit runs: every handler ends.
    EXPECT_EQ(call(std::string("  ") + s.quit + "\n  return \"after\"\n"), "") << s.quit;
    EXPECT_TRUE(QBquit) << s.quit;
    EXPECT_EQ(QBexitcode, s.code) << s.quit;
    EXPECT_EQ(stackCalls(), "shutDownRequest;shutDown;") << s.quit;
  }
}

TEST_F(ValueCommandsTest, AShutDownRequestHandlerRefusesToQuit) {
  QBdefaultstack = &card_script_.stack;
  card_script_.stack.setScript("on shutDownRequest\nend shutDownRequest\n");
  EXPECT_EQ(call("  quit 4\n  return \"still here\"\n"), "still here");
  EXPECT_FALSE(QBquit);
  EXPECT_EQ(QBexitcode, 0);
  EXPECT_EQ(stackCalls(), "shutDownRequest;");
  // A handler that passes the request lets the engine quit.
  card_script_.stack.setScript("on shutDownRequest\n  pass shutDownRequest\nend shutDownRequest\n");
  card_script_.stack.calls.clear();
  EXPECT_EQ(call("  quit 4\n  return \"still here\"\n"), "");
  EXPECT_TRUE(QBquit);
  EXPECT_EQ(QBexitcode, 4);
}

}  // namespace
