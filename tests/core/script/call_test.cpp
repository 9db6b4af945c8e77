// User command and function calls sent along the message path from a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/script/commandcall.h"
#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/script/globals.h"
#include "core/script/handlercall.h"
#include "core/script/handlerlist.h"
#include "core/script/messagetarget.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "support/object_tree.h"
#include "support/recording_display.h"
#include "support/test_object.h"

namespace {

const char* const kButtonId = "button id 5 of card id 3 of stack id 2";
const char* const kCardId = "card id 3 of stack id 2";

class CallTest : public ObjectTreeFixture {
 protected:
  // The names of the messages the object received, in order.
  static std::vector<std::string> received(const QBTestObject& object) {
    std::vector<std::string> names;
    for (const QBTestObject::Call& call : object.calls) names.push_back(call.name);
    return names;
  }
  // The call of that name the object received last.
  static const QBTestObject::Call* lastCall(const QBTestObject& object, const char* name) {
    for (auto it = object.calls.rbegin(); it != object.calls.rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  }
  static std::string errors() { return text_of(QBexecerrors.getText()); }
};

using Names = std::vector<std::string>;

TEST_F(CallTest, CommandRunsTheHandlerOfTheObjectOrOfAnOwner) {
  tree_.button.setScript(
      "on trial\n myCommand 1, 2\nend trial\n"
      "on myCommand a, b\n if a + b <> 3 then nosuch\nend myCommand\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(received(tree_.button), (Names{"trial", "myCommand"}));
  const QBTestObject::Call* call = lastCall(tree_.button, "myCommand");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->kind, QB_HANDLER_MESSAGE);
  EXPECT_TRUE(call->pass);
  EXPECT_EQ(call->params, 2u);
  EXPECT_TRUE(tree_.card.calls.empty());

  // The handler of an owner takes it when the object has none.
  tree_.path.clear();
  tree_.button.setScript("on trial\n myCommand 1, 2\nend trial\n");
  tree_.stack.setScript("on myCommand a, b\n if a + b <> 3 then nosuch\nend myCommand\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(tree_.path, (Names{"btn", "btn", "cd", "stk"}));
  EXPECT_TRUE(QBexecerrors.isEmpty());
}

TEST_F(CallTest, CommandThatNobodyHandlesNamesTheCommand) {
  tree_.button.setScript("on trial\n myCommand 1, 2\nend trial\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kError);
  EXPECT_EQ(tree_.path, (Names{"btn", "btn", "cd", "stk", "root"}));
  EXPECT_EQ(execLines(), (Names{"572,2,1,myCommand", "240,2,1,trial", std::string("352,0,0,") + kButtonId}));
}

TEST_F(CallTest, CommandParameterThatIsAVariablePassesTheVariable) {
  // A repeat variable that is the formal parameter stores through it.
  tree_.button.setScript(
      "on trial\n global g\n myCommand g\nend trial\n"
      "on myCommand @v\n repeat with v = 1 to 3\n end repeat\nend myCommand\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(globalValue("g"), "3");

  // By value the caller's variable stays as it was.
  tree_.button.setScript(
      "on trial\n global h\n myCommand h\nend trial\n"
      "on myCommand v\n repeat with v = 1 to 3\n end repeat\nend myCommand\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(globalValue("h"), "");
}

TEST_F(CallTest, PassedCommandCountsAsDoneForTheCaller) {
  tree_.button.setScript(
      "on trial\n myCommand\n after\nend trial\n"
      "on myCommand\n pass myCommand\nend myCommand\n");
  tree_.card.setScript("on after\nend after\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  // The pass went on along the path, and the caller went on with its next statement.
  EXPECT_EQ(received(tree_.card), (Names{"myCommand", "after"}));
  EXPECT_EQ(received(tree_.root), (Names{"myCommand"}));
  EXPECT_TRUE(QBexecerrors.isEmpty());
}

TEST_F(CallTest, ExitToTopStopsTheCommandHandlerAndItsCaller) {
  tree_.button.setScript(
      "on trial\n myCommand\n nosuch\nend trial\n"
      "on myCommand\n exit to top\n nosuch\nend myCommand\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(received(tree_.button), (Names{"trial", "myCommand"}));
  EXPECT_TRUE(tree_.card.calls.empty());
  EXPECT_TRUE(QBexecerrors.isEmpty());
  EXPECT_TRUE(QBabortall);
}

TEST_F(CallTest, ControlOnACardVisitsBackgroundsAndOneInAGroupDoesNot) {
  const char* script = "on trial\n myCommand\n get f()\nend trial\non myCommand\nend myCommand\n"
                       "function f\n return 1\nend f\n";
  struct Case {
    QBTestObject* caller;
    bool visit;
  };
  const Case cases[] = {
      {&tree_.button, true}, {&tree_.card, true}, {&tree_.inner, false}, {&tree_.group, false}};
  for (const Case& c : cases) {
    c.caller->setScript(script);
    c.caller->calls.clear();
    EXPECT_EQ(send(*c.caller, "trial"), QBMessageStatus::kHandled) << c.caller->getName() << " " << errors();
    for (const char* name : {"myCommand", "f"}) {
      const QBTestObject::Call* call = lastCall(*c.caller, name);
      ASSERT_NE(call, nullptr) << name;
      EXPECT_EQ(call->visitBackgrounds, c.visit) << c.caller->getName() << " " << name;
      EXPECT_TRUE(call->pass);
    }
    c.caller->setScript(nullptr);
  }
  EXPECT_EQ(lastCall(tree_.button, "f")->kind, QB_HANDLER_FUNCTION);
}

TEST_F(CallTest, FrontScriptsTakeOrPassCommandsAndFunctions) {
  QBTestObject front(QB_TYPE_BUTTON, "button", &tree_.card, 20, "front", nullptr, &tree_.path);
  insertFront(front);
  tree_.button.setScript(
      "global it\non trial\n myCommand\n get f()\nend trial\n"
      "on myCommand\nend myCommand\nfunction f\n return \"object\"\nend f\n");
  front.setScript("on myCommand\nend myCommand\nfunction f\n return \"front\"\nend f\n");
  QBdynamiccard = &tree_.card;
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(received(tree_.button), (Names{"trial"}));
  EXPECT_EQ(received(front), (Names{"myCommand", "f"}));
  EXPECT_EQ(globalValue("it"), "front");
  for (const QBTestObject::Call& call : front.calls) {
    EXPECT_FALSE(call.pass);
    EXPECT_FALSE(call.visitBackgrounds);
    // The call point is the caller's already; the dynamic path is noted only after
    // the front scripts.
    EXPECT_FALSE(call.dynamicPath);
  }
  EXPECT_NE(lastCall(front, "f")->callpoint, nullptr);

  // Passed by the front script: the call goes on to the object.
  front.setScript("on myCommand\n pass myCommand\nend myCommand\nfunction f\n pass f\nend f\n");
  tree_.button.calls.clear();
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(received(tree_.button), (Names{"trial", "myCommand", "f"}));
  EXPECT_EQ(globalValue("it"), "object");
  EXPECT_TRUE(lastCall(tree_.button, "f")->dynamicPath);
}

// A call node remembers the handler it found; the handler must still be the one its
// name finds now, wherever the path's scripts changed in between.
TEST_F(CallTest, CallFindsTheHandlerOfTheScriptsAsTheyAreNow) {
  tree_.button.setScript("global it\non cmd\n myCommand\nend cmd\non fn\n get f()\nend fn\n");
  const auto both = [](const char* value) {
    return std::string("on myCommand\n global it\n get \"") + value + "\"\nend myCommand\n" +
           "function f\n return \"" + value + "\"\nend f\n";
  };
  const auto run = [&](const char* message, const char* value) {
    EXPECT_EQ(send(tree_.button, message), QBMessageStatus::kHandled) << message << ": " << errors();
    EXPECT_EQ(globalValue("it"), value) << message;
  };
  tree_.card.setScript(both("one").c_str());
  run("cmd", "one");
  run("fn", "one");
  // A changed script: the handler of the new text runs.
  tree_.card.setScript(both("two").c_str());
  run("cmd", "two");
  run("fn", "two");
  // A handler now nearer on the path takes the call.
  tree_.stack.setScript(both("far").c_str());
  tree_.card.setScript(nullptr);
  run("cmd", "far");
  run("fn", "far");
  QBTestObject front(QB_TYPE_BUTTON, "button", &tree_.card, 20, "front", both("front").c_str());
  QBInsertedScript* entry = insertFront(front);
  run("cmd", "front");
  run("fn", "front");
  entry->removed = true;
  run("cmd", "far");
  // Deleted handlers are not found: the calls fail as calls nobody handles.
  tree_.stack.setScript("on other\nend other\n");
  EXPECT_EQ(send(tree_.button, "cmd"), QBMessageStatus::kError);
  EXPECT_NE(errors().find("572,3,1,myCommand"), std::string::npos) << errors();
  QBexecerrors.clear();
  EXPECT_EQ(send(tree_.button, "fn"), QBMessageStatus::kError);
  EXPECT_NE(errors().find("218,"), std::string::npos) << errors();
}

TEST_F(CallTest, FailingFrontScriptStopsTheCall) {
  QBTestObject front(QB_TYPE_BUTTON, "button", &tree_.card, 20, "front", "on myCommand\n nosuch\nend myCommand\n");
  insertFront(front);
  tree_.button.setScript("on trial\n myCommand\nend trial\non myCommand\nend myCommand\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kError);
  EXPECT_EQ(received(tree_.button), (Names{"trial"}));
  std::vector<std::string> lines = execLines();
  ASSERT_EQ(lines.size(), 6u) << errors();
  EXPECT_EQ(lines[2], "352,0,0,button id 20 of card id 3 of stack id 2");
  EXPECT_EQ(lines[3], "572,2,1,myCommand");
  EXPECT_EQ(QBerrorobject, &front);
}

TEST_F(CallTest, InterruptKeyStopsCallsWith239) {
  QBRecordingDisplay display;
  display.abort = true;
  QBSavedGlobal<QBDisplay*> screen(QBscreen, &display);
  // The call whose turn it is to ask the interrupt check stops.
  for (const char* script : {"on trial\n myCommand\nend trial\n", "on trial\n get f()\nend trial\n"}) {
    QBexecerrors.clear();
    tree_.button.setScript(script);
    tree_.button.calls.clear();
    QBcallsbeforecheck = 1;
    EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kError) << script;
    std::vector<std::string> lines = execLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "239,0,0") << script;
    EXPECT_EQ(received(tree_.button), (Names{"trial"})) << script;
    EXPECT_EQ(QBcallsbeforecheck, kCallsPerInterruptCheck) << script;
  }
  // Calls ask it once in so many: a recursion stops at the first call that asks.
  QBexecerrors.clear();
  tree_.button.setScript("function deep n\n  return deep(n + 1)\nend deep\non trial\n  get deep(1)\nend trial\n");
  tree_.button.calls.clear();
  QBcallsbeforecheck = 3;
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kError);
  std::vector<std::string> lines = execLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "239,0,0");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "240,2,1,deep"), 2) << errors();
  EXPECT_EQ(received(tree_.button), (Names{"trial", "deep", "deep"}));
}

TEST_F(CallTest, RecursionThroughAParameterEndsAtTheStackGuard) {
  // Found by fuzzing: every level fails on the way out and adds its lines, thousands
  // in all, which must not cost the square of the list's length.
  char base = 0;
  QBSavedGlobal<const char*> stack_base(QBstackbase, &base);
  tree_.button.setScript(
      "function fact n\n  in n * fact(n - 2)\nend fact\non calc\n  get facT(11)\nend calc\n");
  EXPECT_EQ(send(tree_.button, "calc"), QBMessageStatus::kError);
  std::vector<std::string> lines = execLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "2,0,0");
  EXPECT_GT(std::count(lines.begin(), lines.end(), "240,2,1,fact"), 100);
  EXPECT_EQ(lines[lines.size() - 2], "240,5,1,calc");
  EXPECT_EQ(lines.back(), std::string("352,0,0,") + kButtonId);
  EXPECT_EQ(tree_.button.getHandlerDepth(), 0u);
}

TEST_F(CallTest, FailingParameterStopsTheCallBeforeItIsSent) {
  struct Case {
    const char* script;
    const char* code;  // of the call's own line
  };
  const Case cases[] = {
      {"on trial\n myCommand \"a\" + 1\nend trial\non myCommand\nend myCommand\n", "571,2,1"},
      {"on trial\n get f(\"a\" + 1)\nend trial\nfunction f\n return 1\nend f\n", "219,2,"},
  };
  for (const Case& c : cases) {
    QBexecerrors.clear();
    tree_.button.setScript(c.script);
    tree_.button.calls.clear();
    EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kError) << c.script;
    EXPECT_EQ(received(tree_.button), (Names{"trial"})) << c.script;
    // The parameter's own error, then the call's.
    const std::string text = errors();
    const size_t param = text.find("\n379,");
    const size_t call = text.find(std::string("\n") + c.code);
    EXPECT_NE(param, std::string::npos) << text;
    EXPECT_NE(call, std::string::npos) << text;
    EXPECT_LT(param, call) << text;
  }
}

TEST_F(CallTest, CallPointAndDynamicPathComeBackAfterEveryCall) {
  QBExecPoint outer;
  tree_.button.setScript(
      "on trial\n myCommand\n get f()\nend trial\n"
      "on myCommand\nend myCommand\nfunction f\n return 1\nend f\n"
      "on bad\n myCommand\n nosuch\nend bad\non badf\n get f() + g()\nend badf\n");
  QBdynamiccard = &tree_.card;
  for (const char* message : {"trial", "bad", "badf"}) {
    QBcallpoint = &outer;
    QBdynamicpath = false;
    tree_.button.calls.clear();
    send(tree_.button, message);
    EXPECT_EQ(QBcallpoint, &outer) << message;
    EXPECT_FALSE(QBdynamicpath) << message;
    const QBTestObject::Call* call = lastCall(tree_.button, message[3] == 'f' || message[0] == 't' ? "f" : "myCommand");
    ASSERT_NE(call, nullptr) << message;
    // While the call ran, the call point was the calling handler's exec point.
    EXPECT_NE(call->callpoint, &outer) << message;
    EXPECT_NE(call->callpoint, nullptr) << message;
    EXPECT_TRUE(call->dynamicPath) << message;
  }
  // Without a dynamic card the path stays off.
  QBdynamiccard = nullptr;
  tree_.button.calls.clear();
  send(tree_.button, "trial");
  EXPECT_FALSE(lastCall(tree_.button, "myCommand")->dynamicPath);
}

TEST_F(CallTest, ErrorTrailRunsFromTheInnermostStatementOutwards) {
  tree_.button.setScript("on trial\n\n   myCommand 1\nend trial\n");
  tree_.card.setScript("on myCommand\n global g\n  nosuch\nend myCommand\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kError);
  EXPECT_EQ(execLines(), (Names{"572,3,1,nosuch", "240,3,1,myCommand", std::string("352,0,0,") + kCardId,
                               "572,3,1,myCommand", "240,3,1,trial", std::string("352,0,0,") + kButtonId}));
  EXPECT_EQ(QBerrorobject, &tree_.card);

  // The same through a function call.
  QBexecerrors.clear();
  QBerrorobject = nullptr;
  tree_.button.setScript("on trial\n get 1 + f()\nend trial\n");
  tree_.card.setScript("function f\n nosuch\n return 1\nend f\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kError);
  std::vector<std::string> lines = execLines();
  ASSERT_GE(lines.size(), 5u) << errors();
  EXPECT_EQ(lines[0], "572,2,1,nosuch");
  EXPECT_EQ(lines[1], "240,2,1,f");
  EXPECT_EQ(lines[2], std::string("352,0,0,") + kCardId);
  EXPECT_EQ(lines[3].substr(0, 6), "218,2,");
  EXPECT_EQ(lines[3].substr(lines[3].size() - 2), ",f");
  EXPECT_EQ(lines[lines.size() - 2], "240,2,1,trial");
  EXPECT_EQ(lines.back(), std::string("352,0,0,") + kButtonId);
  EXPECT_EQ(QBerrorobject, &tree_.card);
}

TEST_F(CallTest, FunctionParameterThatIsAVariablePassesTheVariable) {
  tree_.button.setScript(
      "global it, g\non trial\n get f(g)\nend trial\n"
      "function f @p\n repeat with p = 1 to 2\n end repeat\n return \"done\"\nend f\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(globalValue("g"), "2");
  EXPECT_EQ(globalValue("it"), "done");
}

TEST_F(CallTest, FunctionValuesAndResults) {
  tree_.button.setScript(
      "global it\n"
      "on va\n get f(1 + 1)\nend va\non vb\n get noArgs()\nend vb\non vc\n get fact(10)\nend vc\n"
      "on vd\n get same(1.50)\nend vd\non ve\n get same(3 * 0.5)\nend ve\n"
      "on vf\n put 1.50 into v\n get same(v)\nend vf\non vg\n put 3 * 0.5 into v\n get same(v)\nend vg\n"
      "function f p\n return p * 2\nend f\n"
      "function same p\n return p\nend same\n"
      "function noArgs\n return \"nothing\"\nend noArgs\n"
      "function fact n\n if n <= 1 then return 1\n return n * fact(n - 1)\nend fact\n");
  struct Case {
    const char* message;
    const char* value;
  };
  // fact shares its call node's parameters across the recursion.
  // A number written in the script arrives as written; a computed one as a number.
  const Case cases[] = {{"va", "4"}, {"vb", "nothing"}, {"vc", "3628800"}, {"vd", "1.50"}, {"ve", "1.5"},
                        {"vf", "1.50"}, {"vg", "1.5"}};
  for (const Case& c : cases) {
    EXPECT_EQ(send(tree_.button, c.message), QBMessageStatus::kHandled) << errors() << parseErrors();
    EXPECT_EQ(globalValue("it"), c.value) << c.message;
  }
  EXPECT_EQ(lastCall(tree_.button, "f")->params, 1u);
  EXPECT_EQ(lastCall(tree_.button, "noArgs")->params, 0u);
}

TEST_F(CallTest, FunctionThatPassesGivesTheResultAndOneThatNobodyHandlesFails) {
  // Passed and nobody further handles it: still a result.
  tree_.button.setScript("global it\non trial\n get f()\nend trial\nfunction f\n return 5\n pass f\nend f\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(globalValue("it"), "5");

  // Handled by an owner.
  tree_.button.setScript("global it\non trial\n get f()\nend trial\n");
  tree_.stack.setScript("function f\n return \"stack\"\nend f\n");
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(globalValue("it"), "stack");

  // Nobody: 218 with the name.
  tree_.stack.setScript(nullptr);
  tree_.path.clear();
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kError);
  EXPECT_EQ(tree_.path, (Names{"btn", "btn", "cd", "stk", "root"}));
  std::vector<std::string> lines = execLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(0, 4), "218,") << errors();
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), ",f") << errors();
}

TEST_F(CallTest, FunctionCallClearsTheAbortFlag) {
  tree_.button.setScript("global it\non trial\n get f()\nend trial\nfunction f\n get 1\n return it\nend f\n");
  QBabortall = true;
  // A statement list stops after each statement while the flag is set, so the
  // function's second statement runs only when the call cleared it.
  EXPECT_EQ(send(tree_.button, "trial"), QBMessageStatus::kHandled) << errors();
  EXPECT_EQ(globalValue("it"), "1");
  EXPECT_FALSE(QBabortall);
}

// The script layer sends through the message-target interface alone: a target that
// is no object gets the call, with pass on and its own answer for backgrounds.
struct BareTarget : QBMessageTarget {
  QBMessageStatus handleMessage(uint16_t, const QBString& name, QBParameter*, bool pass, bool visitBackgrounds) override {
    heard.push_back(std::string(name.sptr, name.length) + (pass ? " pass" : "") + (visitBackgrounds ? " bg" : ""));
    return QBMessageStatus::kHandled;
  }
  bool visitsBackgrounds() const override { return true; }
  std::vector<std::string> heard;
};

TEST(MessageTarget, CallsReachATargetThatIsNoObject) {
  BareTarget target;
  QBExecPoint ep;
  EXPECT_EQ(QBHandlerCall::send(ep, &target, QB_HANDLER_MESSAGE, QBString::fromCString("hello"), nullptr),
            QBMessageStatus::kHandled);
  EXPECT_EQ(target.heard, std::vector<std::string>{"hello pass bg"});
  EXPECT_EQ(QBHandlerCall::send(ep, nullptr, QB_HANDLER_MESSAGE, QBString::fromCString("hello"), nullptr),
            QBMessageStatus::kNotHandled);
}

}  // namespace
