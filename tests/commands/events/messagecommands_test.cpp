// The message and library commands run from a stack's handlers: send and call to
// cards of two stacks, delayed sends served on a virtual clock and cancelled, the
// fallback that runs an unhandled message as a statement, beep, insert and remove
// script, and start and stop using.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/events/beep.h"
#include "commands/events/insert.h"
#include "commands/events/library.h"
#include "commands/events/message.h"
#include "commands/events/remove.h"
#include "commands/events/reply.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/nodefactory.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/globals.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

double virtual_now = 0;
double virtual_clock() { return virtual_now; }

// Handlers of card c2 of the first stack.
constexpr char kCardScript[] =
    "global gOut\n"
    "on rec a, b, c\n  put a & \"|\" & b & \"|\" & c after gOut\nend rec\n"
    "on where\n  put the defaultStack & \";\" after gOut\nend where\n"
    "on passes\n  put \"card;\" after gOut\n  pass passes\nend passes\n"
    "on fails\n  put 1 + \"x\" into y\nend fails\n"
    "on locked\n  put the lockMessages & \";\" after gOut\nend locked\n"
    "on again n\n  if n > 0 then send \"again\" && n - 1 to me\n  put n & \";\" after gOut\nend again\n";

// Handlers of the library stack.
constexpr char kLibraryScript[] =
    "global gOut\n"
    "on libraryStack\n  put \"lib;\" after gOut\nend libraryStack\n"
    "on releaseStack\n  put \"released;\" after gOut\nend releaseStack\n"
    "on fromLib\n  put \"fromLib;\" after gOut\nend fromLib\n";

class MessageCommandsTest : public StackCommandFixture {
 protected:
  void SetUp() override {
    StackCommandFixture::SetUp();
    QBmsg = &msg_;
    virtual_now = 1000;
    QBpending.setClock(virtual_clock);
    stack_ = newStack("stk");
    c1_ = newCard(stack_, "c1");
    c2_ = newCard(stack_, "c2");
    ASSERT_TRUE(c2_->setScript(kCardScript));
    other_ = newStack("other");
    o1_ = newCard(other_, "o1");
    ASSERT_TRUE(o1_->setScript(kCardScript));
    lib_ = newStack("lib");
    newCard(lib_, "l1");
    ASSERT_TRUE(lib_->setScript(kLibraryScript));
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    QBdefaultstack = stack_;
  }
  void TearDown() override {
    while (QBbackscripts != nullptr) {
      QBInsertedScript* entry = QBbackscripts;
      QBListNode* head = QBbackscripts;
      entry->removeFrom(head);
      QBbackscripts = static_cast<QBInsertedScript*>(head);
      delete entry;
    }
    QBmsg = nullptr;
    QBlockmessages = false;
    StackCommandFixture::TearDown();
  }

  // Runs the body as handler t of the first stack, sent to its card c1: the message
  // status; gOut, the result and the errors tell the rest.
  QBMessageStatus run(const std::string& body, const std::string& handlers = "") {
    script_ = "global gOut\non t\n" + body + "end t\n" + handlers;
    EXPECT_TRUE(stack_->setScript(script_.c_str()));
    QBdefaultstack = stack_;
    QBexecerrors.clear();
    QBparseerrors.clear();
    result_.clear(true);
    clearGlobal("gOut");
    return send(*c1_, "t");
  }
  // gOut after running the body, or the status and errors when it failed.
  std::string out(const std::string& body, const std::string& handlers = "") {
    const QBMessageStatus status = run(body, handlers);
    if (status != QBMessageStatus::kHandled) {
      return "<status " + std::to_string(static_cast<int>(status)) + " " + text_of(QBexecerrors.getText()) + ">";
    }
    return globalValue("gOut");
  }
  static void serve(double at) {
    virtual_now = at;
    double now = at;
    double next = at + 1000;
    QBpending.dispatchPending(now, next, true);
  }
  std::string result() { return value_of(&result_); }
  std::string beeps() const {
    std::string text;
    for (const std::string& call : display_.calls) {
      if (call == "beep") text += "b";
    }
    return text;
  }
  std::string libraries() const {
    std::string names;
    for (uint16_t i = 0; i < QBlibrarystackcount; ++i) names += std::string(QBlibrarystacks[i]->getName()) + ";";
    return names;
  }
  static uint32_t liveEntries(QBInsertedScript* ring) {
    uint32_t n = 0;
    QBInsertedScript* entry = ring;
    if (entry == nullptr) return 0;
    do {
      if (!entry->removed) ++n;
      entry = qb_next(entry);
    } while (entry != ring);
    return n;
  }

  // The code of the failing statement's own error: the line before the handler's
  // (240) and the script's (352).
  static std::string errorCode() {
    const std::vector<std::string> lines = execLines();
    return lines.size() < 3 ? "" : lines[lines.size() - 3].substr(0, lines[lines.size() - 3].find(','));
  }

  QBVariable msg_{QBString::fromCString("msg")};
  QBStack* stack_ = nullptr;  // the main stacks are owned by their list
  QBStack* other_ = nullptr;
  QBStack* lib_ = nullptr;
  QBCard* c1_ = nullptr;
  QBCard* c2_ = nullptr;
  QBCard* o1_ = nullptr;
  std::string script_;
};

TEST_F(MessageCommandsTest, FactoryMakesTheMessageCommands) {
  const auto made = [](uint16_t id) { return std::unique_ptr<QBStatement>(new_statement(id)); };
  EXPECT_NE(dynamic_cast<QBMessage*>(made(QB_CMD_SEND).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBMessage*>(made(QB_CMD_CALL).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBCancel*>(made(QB_CMD_CANCEL).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBBeep*>(made(QB_CMD_BEEP).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBInsert*>(made(QB_CMD_INSERT).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBRemove*>(made(QB_CMD_REMOVE).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBStart*>(made(QB_CMD_START).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBStart*>(made(QB_CMD_LIBRARY).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBStop*>(made(QB_CMD_STOP).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBReply*>(made(QB_CMD_REPLY).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBRequest*>(made(QB_CMD_REQUEST).get()), nullptr);
}

TEST_F(MessageCommandsTest, SendCutsTheParametersAtCommasOutsideQuotes) {
  struct Case {
    const char* body;
    const char* out;
  };
  const Case cases[] = {
      {"  send \"rec 1+1,\" & quote & \"a,b\" & quote & \",zz\" to card \"c2\"\n", "2|a,b|zz"},
      // A piece that is no expression arrives as its own text.
      {"  send \"rec 1+,(2\" to card 2\n", "1+|(2|"},
      // Pieces are expressions of the sending handler: its variables are seen.
      {"  put 5 into v\n  send \"rec v*2,v\" to card 2\n", "10|5|"},
      // A value that reads like script stays a value.
      {"  put \"x\" & return & \"put 9 into gOut\" into v\n  send \"rec v\" to card 2\n",
       "x\nput 9 into gOut||"},
      {"  send \"rec\" to card 2\n", "||"},
      {"  send \"rec \" to card 2\n", "||"},
      // "of" and "on" open the target too.
      {"  send \"rec 1\" of card 2\n", "1||"},
      // Digits arrive as written, as a number too.
      {"  send \"rec 007,12, 3\" to card 2\n", "007|12|3"},
      {"  send \"rec 007+1,0\" to card 2\n", "8|0|"},
      // One send run again with fewer or more pieces than the last time.
      {"  repeat with i = 1 to 4\n    send \"rec\" && char 1 to i of \"5,6,7\" to card 2\n"
       "    put \";\" after gOut\n  end repeat\n",
       "5||;5||;5|6|;5|6|;"},
      // A send reached again from the handler it calls keeps each call's parameters.
      {"  send \"again 2\" to card 2\n", "0;1;2;"},
  };
  for (const Case& c : cases) EXPECT_EQ(out(c.body), c.out) << c.body;
}

// One send statement run again and again finds each time the handler that the path
// holds then: for another name, after a script changed, or from inside its own send.
TEST_F(MessageCommandsTest, ASendRunAgainFindsTheHandlerThePathHoldsNow) {
  struct Case {
    const char* body;
    const char* handlers;
    const char* out;
  };
  const Case cases[] = {
      {"  put \"rec 1,where,rec 2,up,passes,rec 3\" into v\n  replace comma with return in v\n"
       "  repeat for each line m in v\n    send m to card 2\n  end repeat\n",
       "on up\n  put \"stack;\" after gOut\nend up\non passes\n  put \"stk;\" after gOut\nend passes\n",
       "1||stack \"stk\";2||stack;card;stk;3||"},
      // The card gains a handler of the name between two sends, then loses it.
      {"  repeat with i = 1 to 3\n    send \"who\" to card 2\n"
       "    if i = 1 then set the script of card 2 to \"global gOut\" & return & \"on who\" & return & "
       "\"put \" & quote & \"card;\" & quote & \" after gOut\" & return & \"end who\"\n"
       "    if i = 2 then set the script of card 2 to empty\n  end repeat\n",
       "on who\n  put \"stack;\" after gOut\nend who\n", "stack;card;stack;"},
      // The same statement sends another name while its first send is going on; each
      // passes its own name on.
      {"  repeat 2\n    send \"hop 3\" to card 1 of stack \"other\"\n  end repeat\n", "",
       "3;2;5;other;other;3;2;5;other;other;"},
  };
  ASSERT_TRUE(o1_->setScript("global gOut\non hop n\n  put n & \";\" after gOut\n"
                             "  if n > 1 then send item n - 1 of \"rec 5,hop 2\" to me\n  pass hop\nend hop\n"
                             "on rec a\n  put a & \";\" after gOut\nend rec\n"));
  ASSERT_TRUE(other_->setScript("global gOut\non hop\n  put \"other;\" after gOut\nend hop\n"
                                "on rec\n  put \"wrong;\" after gOut\nend rec\n"));
  for (const Case& c : cases) EXPECT_EQ(out(c.body, c.handlers), c.out) << c.body;
}

// A message written as a word joined to a value ("name" && v, "name " & v) gives what
// the same join gives inside parentheses, where the whole message text is made and
// cut: the same parameters as texts and numbers, target, me, default stack, result,
// errors and, when nobody takes the message, the same statement run in the target.
TEST_F(MessageCommandsTest, AWordJoinedToAValueSendsWhatItsWholeTextSends) {
  ASSERT_TRUE(c2_->setScript(
      "global gOut\n"
      "on probe\n"
      "  put the paramCount & \"|\" & the params & \"|\" & param(1) & \"|\" & (param(1) is a number) & \"|\" & "
      "the target & \"|\" & the name of me & \"|\" & the defaultStack after gOut\n"
      // The texts stay as sent whatever the receiver's number format.
      "  set the numberFormat to \"0.00\"\n"
      "  put \"|\" & param(1) after gOut\n"
      "  if param(1) is a number then put \"|\" & param(1) + 1 after gOut\n"
      "  put \";\" after gOut\n"
      "  return \"r\" & param(1)\n"
      "end probe\n"
      "on passer p\n  put \"passer\" && p & \";\" after gOut\n  pass passer\nend passer\n"
      "on fails\n  put 1 + \"x\" into y\nend fails\n"));
  const std::string handlers =
      "function f\n  add 1 to gCalls\n  return gCalls\nend f\n";
  struct Value {
    const char* setup;
    const char* value;
  };
  const Value values[] = {
      {"", "n"},
      {"  put 0 into k\n  add 5 to k\n", "k"},
      {"  put 007 into k\n", "k"},
      {"  put 0 into k\n  add 5 to k\n  put \"00\" before k\n", "k"},
      {"  local k\n", "k"},
      {"  put 5 into k[1]\n", "k[1]"},
      {"  put 2 into k\n", "k * 3"},
      {"", "4 * 25"},
      {"", "\"5\""},
      {"", "007"},
      {"", "5.0"},
      {"", "2.5 * 2"},
      {"", "-3"},
      {"", "0 * -1"},
      {"", "1 / 4"},
      {"", "123456789 * 1000000"},
      {"", "1234567890 * 1000000"},
      {"", "\"1,2\""},
      {"", "\"1,\" & quote & \"a,b\" & quote & \",3\""},
      {"", "\"a b\""},
      {"", "empty"},
      {"", "space & 5"},
      {"", "\"1+1\""},
      {"", "\"1+\""},
      {"  put \"x\" & return & \"put 9 into gOut\" into v\n", "v"},
      {"  put 1 into a[1]\n", "a"},
      {"  set the numberFormat to \"000\"\n", "2 + 3"},
      {"  set the numberFormat to \"0.00\"\n", "2 + 3"},
      {"  set the numberFormat to \"0.##\"\n", "2 + 3"},
      {"  set the numberFormat to \"0.0#\"\n", "2 + 3"},
      {"", "f()"},
      {"", "1 + \"x\""},
  };
  const char* const messages[] = {"send \"probe", "call \"probe", "send \"passer", "send \"put",
                                  "send \"nosuch", "send \"fails"};
  // What a body did: status, gOut, the message box, the result, the calls of f and
  // the codes of the errors (a parenthesis adds one of its own, and moves columns).
  const auto outcome = [&](const std::string& body) {
    msg_.clear(true);
    clearGlobal("gCalls");
    const QBMessageStatus status = run("  put 5 into n\n" + body + "  put \"/\" & the defaultStack after gOut\n", handlers);
    std::string codes;
    for (const std::string& line : execLines()) {
      const std::string code = line.substr(0, line.find(','));
      if (code != "238") codes += code + ",";
    }
    return std::to_string(static_cast<int>(status)) + " " + globalValue("gOut") + " msg=" + value_of(&msg_) + " result=" +
           result() + " calls=" + globalValue("gCalls") + " errors=" + codes;
  };
  for (const char* message : messages) {
    for (const Value& v : values) {
      const std::string target = std::string(message).rfind("call", 0) == 0 ? " of card 2\n" : " to card 2\n";
      // Twice, so that the second send reuses what the first one kept.
      const auto twice = [&](const std::string& send) {
        return std::string(v.setup) + "  repeat 2\n    " + send + target + "  end repeat\n";
      };
      for (const char* join : {"\" && ", " \" & "}) {
        const std::string word = std::string(message) + join + v.value;
        const std::string whole = std::string(message).insert(5, "(") + join + v.value + ")";
        EXPECT_EQ(outcome(twice(word)), outcome(twice(whole))) << word;
      }
    }
  }
  // One statement sending number after number: across a carry, after the same or a
  // smaller number, a change of number format, a text or a fraction.
  struct Run {
    const char* setup;
    int passes;
    const char* value;
  };
  const Run runs[] = {
      {"", 12, "put j into w"},
      {"", 5, "put j + 97 into w"},
      {"  set the numberFormat to \"000\"\n", 5, "put j + 996 into w"},
      {"  set the numberFormat to \"000\"\n", 4, "put j + 7 into w"},
      {"", 4, "put 10 div 2 into w"},
      {"", 4, "put 10 - j into w"},
      {"", 5, "if j = 3 then set the numberFormat to \"00\"\n    put j into w"},
      {"  set the numberFormat to \"0\"\n", 5, "if j = 3 then set the numberFormat to \"00\"\n    put j into w"},
      {"", 3, "if j = 2 then put \"50\" into w\n    else put j - j div 3 into w"},
      {"", 6, "if j mod 2 = 0 then put \"x\" into w\n    else put j into w"},
      {"", 5, "put j / 2 into w"},
  };
  for (const Run& r : runs) {
    for (const char* message : {"send \"probe", "send \"put"}) {
      const auto loop = [&](const std::string& send) {
        return std::string(r.setup) + "  repeat with j = 1 to " + std::to_string(r.passes) + "\n    " + r.value +
               "\n    " + send + " to card 2\n  end repeat\n";
      };
      const std::string word = std::string(message) + "\" && w";
      EXPECT_EQ(outcome(loop(word)), outcome(loop(std::string(message).insert(5, "(") + "\" && w)")))
          << r.value << " " << word;
    }
  }
  // One statement sending numbers and texts by turns reuses what the other kind kept.
  for (const char* join : {"\"probe\" && w", "(\"probe\" && w)"}) {
    EXPECT_EQ(outcome(std::string("  repeat with j = 1 to 6\n"
                                  "    if j mod 3 = 1 then put j * 5 into w\n"
                                  "    if j mod 3 = 2 then put \"1,\" & j into w\n"
                                  "    if j mod 3 = 0 then put \"x\" into w\n"
                                  "    send ") + join + " to card 2\n  end repeat\n"),
              "1 1|probe \"5\"|5|true|card \"c2\"|card \"c2\"|stack \"stk\"|5|6.00;"
              "2|probe \"1\",\"2\"|1|true|card \"c2\"|card \"c2\"|stack \"stk\"|1|2.00;"
              "1|probe \"x\"|x|false|card \"c2\"|card \"c2\"|stack \"stk\"|x;"
              "1|probe \"20\"|20|true|card \"c2\"|card \"c2\"|stack \"stk\"|20|21.00;"
              "2|probe \"1\",\"5\"|1|true|card \"c2\"|card \"c2\"|stack \"stk\"|1|2.00;"
              "1|probe \"x\"|x|false|card \"c2\"|card \"c2\"|stack \"stk\"|x;"
              "/stack \"stk\" msg= result=rx calls=<none> errors=")
        << join;
  }
}

TEST_F(MessageCommandsTest, SendMovesTheDefaultStackAndCallDoesNot) {
  EXPECT_EQ(out("  send \"where\" to card 1 of stack \"other\"\n"), "stack \"other\";");
  EXPECT_EQ(QBdefaultstack, stack_);
  EXPECT_EQ(out("  call \"where\" of card 1 of stack \"other\"\n"), "stack \"stk\";");
  // Without a target the message goes to the handler's own object.
  EXPECT_EQ(out("  send \"mine\"\n", "on mine\n  put \"mine\" into gOut\nend mine\n"), "mine");
}

TEST_F(MessageCommandsTest, APassedMessageLetsTheSenderGoOn) {
  EXPECT_EQ(out("  send \"passes\" to card 2\n  put \"after\" after gOut\n"), "card;after");
}

TEST_F(MessageCommandsTest, ASendWhileMessagesAreLockedStillGoesOut) {
  EXPECT_EQ(out("  set the lockMessages to true\n  send \"locked\" to card 2\n"
                "  put the lockMessages after gOut\n"),
            "false;true");
}

TEST_F(MessageCommandsTest, AMessageNobodyHandlesRunsTheCommandWithTheSendersValues) {
  EXPECT_EQ(out("  send \"beep 2\" to card 2\n"), "");
  EXPECT_EQ(beeps(), "bb");
  // A piece that is no expression stays the command's own words, commas kept.
  EXPECT_EQ(out("  send \"put 1+2,3 into msg\" to card 2\n"), "");
  EXPECT_EQ(value_of(&msg_), "3,3");
  // The pieces are the sender's: its locals are seen, and each is evaluated once.
  const char* bump = "function bump\n  global gCount\n  add 1 to gCount\n  return gCount\nend bump\n";
  EXPECT_EQ(out("  global gCount\n  put 0 into gCount\n  put \"hello\" into tV\n"
                "  send \"put tV & bump(),tV\" to card 2\n  put gCount into gOut\n", bump),
            "1");
  EXPECT_EQ(value_of(&msg_), "hello1,hello");
  // A value holding quotes, commas and lines reaches the command whole.
  EXPECT_EQ(out("  put quote & \"a,b\" & return & \"c\" into tV\n  send \"put tV\" to card 2\n"), "");
  EXPECT_EQ(value_of(&msg_), "\"a,b\nc");
  // Neither handled nor a command.
  EXPECT_EQ(run("  send \"nosuch 1\" to card 2\n"), QBMessageStatus::kError);
  EXPECT_EQ(errorCode(), "572");
}

TEST_F(MessageCommandsTest, ExecutionErrors) {
  struct Case {
    const char* body;
    const char* code;
  };
  const Case cases[] = {
      {"  send \"rec\" to card \"none\"\n", "531"},
      {"  send \"rec\" to card 2 in \"soon\" seconds\n", "529"},
      {"  send \"fails\" to card 2\n", "528"},
      {"  cancel \"x\"\n", "58"},
      {"  send \"rec\" to program \"p\" with \"short\"\n", "528"},
      {"  send \"rec\" to program (1/0)\n", "530"},
      {"  reply (1/0)\n", "503"},
      {"  reply 1 with keyword (1/0)\n", "502"},
      {"  request ae data with keyword (1/0)\n", "504"},
      {"  request (1/0) from program \"p\"\n", "505"},
      {"  request \"x\" from program (1/0)\n", "506"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.body), QBMessageStatus::kError) << c.body;
    EXPECT_EQ(errorCode(), c.code) << c.body << " " << text_of(QBexecerrors.getText());
  }
}

TEST_F(MessageCommandsTest, ParseErrors) {
  expectParseError("send", "368");
  expectParseError("send \"m\" to", "370");
  expectParseError("send \"m\" to card 1 in", "391");
  expectParseError("send \"m\" to program", "370");
  expectParseError("send \"m\" to program \"p\" with (", "369");
  expectParseError("cancel", "30");
  expectParseError("insert script", "200");
  expectParseError("insert the script of", "197");
  expectParseError("insert the script of me", "198");
  expectParseError("insert the script of me into middle", "199");
  expectParseError("remove the script of me", "315");
  expectParseError("remove the script of me from", "316");
  expectParseError("start", "389");
  expectParseError("start walking", "388");
  expectParseError("start using", "387");
  expectParseError("stop", "402");
  expectParseError("stop walking", "401");
  expectParseError("stop moving", "400");
  expectParseError("stop using", "387");
  expectParseError("reply", "342");
  expectParseError("reply 1 with", "343");
  expectParseError("request ae", "346");
  expectParseError("request ae thing", "347");
  expectParseError("request ae data with keyword", "344");
  expectParseError("request", "344");
  expectParseError("request \"x\" from program", "345");
}

TEST_F(MessageCommandsTest, ReplyAndRequestReachNoProgram) {
  const char* const bodies[] = {
      "  reply \"v\"\n",
      "  reply error \"v\" with keyword \"k\"\n",
      "  put \"x\" into it\n  request ae data with keyword \"k\"\n  put it into gOut\n",
      "  put \"x\" into it\n  request appleevent sender\n  put it into gOut\n",
      "  put \"x\" into it\n  request \"q\" from program \"editor\"\n  put it into gOut\n",
      "  put \"x\" into it\n  request \"q\" of application \"editor\"\n  put it into gOut\n",
  };
  for (const char* body : bodies) {
    EXPECT_EQ(out(body), "") << body;
    EXPECT_EQ(result(), "not supported") << body;
  }
  QBnofiles = true;
  EXPECT_EQ(run("  request ae data\n"), QBMessageStatus::kError);
  QBnofiles = false;
  EXPECT_EQ(errorCode(), "507");
}

TEST_F(MessageCommandsTest, ProgramMessagesAreNotSupported) {
  EXPECT_EQ(out("  send \"hello\" to program \"editor\" with \"abcdefgh\" without reply\n"),
            "");
  EXPECT_EQ(result(), "not supported");
  QBnofiles = true;
  EXPECT_EQ(run("  send \"hello\" to program \"editor\"\n"), QBMessageStatus::kError);
  QBnofiles = false;
  EXPECT_EQ(errorCode(), "532");
}

TEST_F(MessageCommandsTest, ADelayedSendIsQueuedWithItsIdAndDeliveredWhenDue) {
  EXPECT_EQ(out("  put 4 into v\n  send \"rec v,2\" to card 2 in 2 seconds\n  put \"sent;\" into gOut\n"), "sent;");
  const std::string id = result();
  ASSERT_EQ(QBpending.count(), 1u);
  EXPECT_EQ(std::to_string(QBpending.entry(0).id), id);
  EXPECT_DOUBLE_EQ(QBpending.entry(0).time, 1002);
  serve(1001);
  EXPECT_EQ(globalValue("gOut"), "sent;");
  serve(1002);
  // The parameters were evaluated when the message was sent.
  EXPECT_EQ(globalValue("gOut"), "sent;4|2|");
  EXPECT_EQ(QBpending.count(), 0u);

  struct Unit {
    const char* clause;
    double due;
  };
  const Unit units[] = {{"in 500 milliseconds", 1002.5}, {"in 30 ticks", 1002.5}, {"in 30", 1002.5}, {"in 1 second", 1003}};
  for (const Unit& u : units) {
    QBpending.clear();
    run(std::string("  send \"rec\" to card 2 ") + u.clause + "\n");
    ASSERT_EQ(QBpending.count(), 1u) << u.clause;
    EXPECT_DOUBLE_EQ(QBpending.entry(0).time, u.due) << u.clause;
  }
}

TEST_F(MessageCommandsTest, CancelRemovesTheQueuedMessage) {
  run("  send \"rec 1\" to card 2 in 1 second\n  send \"rec 2\" to card 2 in 1 second\n");
  ASSERT_EQ(QBpending.count(), 2u);
  const std::string second = result();
  EXPECT_EQ(out("  put " + second + " into v\n  cancel v\n  cancel 0\n  cancel -1\n  cancel 99999\n"
                "  cancel 1e300\n  cancel -1e300\n  cancel 4294967296\n"), "");
  ASSERT_EQ(QBpending.count(), 1u);
  serve(1001);
  EXPECT_EQ(globalValue("gOut"), "1||");
}

TEST_F(MessageCommandsTest, ADelayedMessageNobodyHandlesRunsTheCommandWithTheSentValues) {
  run("  put 7 into v\n  send \"put 1+1,v into msg\" to card 2 in 1 second\n");
  serve(1001);
  // "v into msg" is no expression: it runs in the target, as written.
  EXPECT_EQ(value_of(&msg_), "2,v");
  run("  send \"beep 2\" to card 2 in 1 second\n");
  serve(1002);
  EXPECT_EQ(beeps(), "bb");
  // A piece that is one has the value it had when the message was sent.
  run("  put 7 into v\n  send \"put v\" to card 2 in 1 second\n  put 8 into v\n");
  serve(1003);
  EXPECT_EQ(value_of(&msg_), "7");
}

TEST_F(MessageCommandsTest, BeepCountsAreBoundedAndPauseFromTheSecondOn) {
  // Every pause ends at once: time moves on a second whenever the queue looks.
  QBpending.setStepper([](double& now, double&) { now += 1; });
  struct Case {
    const char* body;
    size_t beeps;
  };
  const Case cases[] = {
      {"  beep\n", 1}, {"  beep 0\n", 0}, {"  beep 2\n", 2}, {"  beep 3\n", 3}, {"  beep -3\n", 0},
      {"  beep 1.6\n", 2}, {"  beep 1e12\n", QBBeep::kMaxBeeps}, {"  beep -1e12\n", 0},
      // A count that does not parse is dropped: one beep.
      {"  if true then beep else put 1 into gOut\n", 1},
  };
  for (const Case& c : cases) {
    display_.calls.clear();
    EXPECT_EQ(out(c.body), "") << c.body;
    EXPECT_EQ(beeps().size(), c.beeps) << c.body;
  }
  QBpending.setStepper(nullptr);
  EXPECT_EQ(run("  beep \"x\"\n"), QBMessageStatus::kError);
  EXPECT_EQ(errorCode(), "44");
}

TEST_F(MessageCommandsTest, InsertedScriptsJoinEveryMessagePath) {
  const std::string handlers = "on front\n  put \"stack;\" after gOut\nend front\n";
  ASSERT_TRUE(o1_->setScript("global gOut\non front\n  put \"o1;\" after gOut\n  pass front\nend front\n"));
  EXPECT_EQ(out("  insert the script of card 1 of stack \"other\" into front\n  send \"front\" to card 2\n", handlers),
            "o1;stack;");
  // Inserting it again leaves one live entry.
  EXPECT_EQ(out("  insert script of card 1 of stack \"other\" into front\n  send \"front\" to card 2\n", handlers),
            "o1;stack;");
  EXPECT_EQ(liveEntries(QBfrontscripts), 1u);
  EXPECT_EQ(out("  remove the script of card 1 of stack \"other\" from front\n  send \"front\" to card 2\n", handlers),
            "stack;");
  EXPECT_EQ(liveEntries(QBfrontscripts), 0u);
  // A back script takes what the path leaves.
  ASSERT_TRUE(o1_->setScript("global gOut\non behind\n  put \"back;\" after gOut\nend behind\n"));
  EXPECT_EQ(out("  insert the script of card 1 of stack \"other\" into back\n  send \"behind\" to card 2\n"), "back;");
  EXPECT_EQ(run("  remove all scripts from back\n  send \"behind\" to card 2\n"), QBMessageStatus::kError);
  EXPECT_EQ(errorCode(), "572");
  EXPECT_EQ(liveEntries(QBbackscripts), 0u);
}

TEST_F(MessageCommandsTest, InsertFailsForAnObjectOrScriptThatIsNotThere) {
  EXPECT_EQ(run("  insert the script of card \"none\" into front\n"), QBMessageStatus::kError);
  EXPECT_EQ(errorCode(), "264");
  ASSERT_TRUE(o1_->setScript("on broken\n  if\nend broken\n"));
  EXPECT_EQ(run("  insert the script of card 1 of stack \"other\" into back\n"), QBMessageStatus::kError);
  EXPECT_EQ(errorCode(), "264");
  EXPECT_EQ(liveEntries(QBbackscripts), 0u);
}

TEST_F(MessageCommandsTest, StartUsingPutsTheStackOnceAtTheNewestPlace) {
  EXPECT_EQ(out("  start using stack \"lib\"\n  fromLib\n"), "lib;fromLib;");
  EXPECT_EQ(out("  start using \"other\"\n  library stack \"lib\"\n"), "lib;");
  EXPECT_EQ(libraries(), "other;lib;");
  EXPECT_EQ(out("  stop using stack \"lib\"\n"), "released;");
  EXPECT_EQ(libraries(), "other;");
  EXPECT_EQ(out("  release library \"other\"\n"), "");
  EXPECT_EQ(libraries(), "");
  EXPECT_EQ(run("  fromLib\n"), QBMessageStatus::kError);

  EXPECT_EQ(run("  start using stack \"(nowhere\"\n"), QBMessageStatus::kError);
  EXPECT_EQ(errorCode(), "567");
  EXPECT_EQ(run("  stop using stack \"(nowhere\"\n"), QBMessageStatus::kError);
  EXPECT_EQ(errorCode(), "574");
  // Only players and groups start.
  EXPECT_EQ(run("  start editing card 1\n"), QBMessageStatus::kError);
  EXPECT_EQ(errorCode(), "569");
  EXPECT_EQ(run("  stop editing card 1\n"), QBMessageStatus::kError);
  EXPECT_EQ(errorCode(), "575");
  EXPECT_EQ(run("  stop playing\n  stop recording\n  stop editing\n  stop moving card 1\n"), QBMessageStatus::kHandled);
}

TEST_F(MessageCommandsTest, PutBeforeTheMessageBoxPrepends) {
  EXPECT_EQ(out("  put \"b\"\n  put \"a\" before msg\n  put \"c\" after message box\n  put msg into gOut\n"), "abc");
  EXPECT_EQ(out("  put \"x\" into msg\n  put 1/4 before msg\n  put msg into gOut\n"), "0.25x");
}

}  // namespace
