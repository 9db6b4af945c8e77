#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "support/object_tree.h"
#include "support/test_object.h"

namespace {

// A test object that also notes each arrival with its parameter texts, the target
// and the default stack it saw, and can run a hook before handling.
class Recorder : public QBTestObject {
 public:
  using QBTestObject::QBTestObject;

  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override {
    std::string line(name.sptr != nullptr ? name.sptr : "", name.length);
    for (QBParameter* p = params; p != nullptr; p = p->next) {
      QBExecPoint ep;
      p->eval(ep);
      if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
      line += p == params ? "(" : ",";
      line.append(ep.text != nullptr ? ep.text : "", ep.length);
    }
    if (params != nullptr) line += ")";
    arrivals.push_back(line);
    targets.push_back(QBtargetobject);
    defaults.push_back(QBdefaultstack);
    if (hook != nullptr) hook(*this);
    return QBTestObject::handleMessage(kind, name, params, pass, visitBackgrounds);
  }

  std::vector<std::string> arrivals;
  std::vector<QBObject*> targets;
  std::vector<QBObject*> defaults;
  void (*hook)(Recorder&) = nullptr;
};

double virtual_now = 0;
double virtual_clock() { return virtual_now; }

class MessageTest : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    virtual_now = 1000;
    QBpending.setClock(virtual_clock);
  }

  // Serves the queue at the virtual time.
  static void serve(double at) {
    virtual_now = at;
    double now = at;
    double next = at + 1000;
    QBpending.dispatchPending(now, next, true);
  }
  static QBMessageStatus sendTo(QBObject& object, const char* name, bool explicitSend = false) {
    return object.sendMessage(QBString::fromCString(name), nullptr, true, explicitSend);
  }
  static std::string resultText() {
    QBExecPoint ep;
    QBresult->fetch(ep, false);
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return std::string(ep.text != nullptr ? ep.text : "", ep.length);
  }
  static void setResult(const char* text) { QBresult->setString(QBString::fromCString(text)); }
  static char* name(const char* text) { return util_clone_cstring(text); }

  // A stack of the tree's own plus a button on its card, all recording.
  Recorder stack_{QB_TYPE_STACK, "stack", &tree_.root, 10, "rstk", nullptr, &tree_.path};
  Recorder card_{QB_TYPE_CARD, "card", &stack_, 11, "rcd", nullptr, &tree_.path};
  Recorder button_{QB_TYPE_BUTTON, "button", &card_, 12, "rbtn", nullptr, &tree_.path};
};

TEST_F(MessageTest, FrontScriptsThenTheTargetThenEachOwner) {
  Recorder front(QB_TYPE_BUTTON, "button", &tree_.card, 20, "front", nullptr, &tree_.path);
  insertFront(front);
  EXPECT_EQ(sendTo(button_, "m"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"front", "rbtn", "rcd", "rstk", "root"}));
  // The front script sees it without pass; the target with pass, on a card with
  // its backgrounds.
  EXPECT_FALSE(front.calls[0].pass);
  EXPECT_TRUE(button_.calls[0].pass);
  EXPECT_TRUE(button_.calls[0].visitBackgrounds);

  // A front script that handles it ends the send: the target never sees it.
  tree_.path.clear();
  front.setScript("on m\nend m\n");
  EXPECT_EQ(sendTo(button_, "m"), QBMessageStatus::kHandled);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"front"}));

  // A pass goes on to the target; a pass that nobody further takes answers 7.
  tree_.path.clear();
  front.setScript("on m\n pass m\nend m\n");
  card_.setScript("on m\n pass m\nend m\n");
  EXPECT_EQ(sendTo(button_, "m"), QBMessageStatus::kPassed);
  EXPECT_EQ(tree_.path, (std::vector<std::string>{"front", "rbtn", "rcd", "rstk", "root"}));
  stack_.setScript("on m\nend m\n");
  EXPECT_EQ(sendTo(button_, "m"), QBMessageStatus::kHandled);
}

TEST_F(MessageTest, NothingRunsWithoutOwnerWhileLockedAbortedOrDeaf) {
  Recorder front(QB_TYPE_BUTTON, "button", &tree_.card, 20, "front", nullptr, &tree_.path);
  insertFront(front);
  Recorder lone(QB_TYPE_BUTTON, "button", nullptr, 21, "lone", "on m\nend m\n", &tree_.path);
  EXPECT_EQ(sendTo(lone, "m"), QBMessageStatus::kNotHandled);
  QBlockmessages = true;
  EXPECT_EQ(sendTo(button_, "m", true), QBMessageStatus::kNotHandled);
  QBlockmessages = false;
  QBabortall = true;
  EXPECT_EQ(sendTo(button_, "m", true), QBMessageStatus::kNotHandled);
  QBabortall = false;
  button_.allowMessages(false);
  EXPECT_EQ(sendTo(button_, "m", true), QBMessageStatus::kNotHandled);
  EXPECT_TRUE(tree_.path.empty());
  button_.allowMessages(true);
  EXPECT_EQ(sendTo(button_, "m"), QBMessageStatus::kNotHandled);
  EXPECT_FALSE(tree_.path.empty());
}

TEST_F(MessageTest, DisabledObjectHearsOnlyExplicitSends) {
  button_.setScript("on mouseUp\nend mouseUp\n");
  button_.setFlag(true, QB_FLAG_DISABLED);
  EXPECT_EQ(sendTo(button_, "mouseUp"), QBMessageStatus::kNotHandled);
  EXPECT_TRUE(button_.arrivals.empty());
  EXPECT_EQ(sendTo(button_, "mouseUp", true), QBMessageStatus::kHandled);
  EXPECT_EQ(button_.arrivals.size(), 1u);
}

TEST_F(MessageTest, TargetAndDefaultStackHoldForTheSendAndComeBack) {
  QBTestObject other(QB_TYPE_STACK, "stack", &tree_.root, 30, "other");
  QBdefaultstack = &other;
  QBtargetobject = &tree_.card;
  EXPECT_EQ(sendTo(button_, "m"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(button_.targets[0], &button_);
  EXPECT_EQ(button_.defaults[0], &stack_);
  EXPECT_EQ(stack_.targets[0], &button_);
  EXPECT_EQ(QBdefaultstack, &other);
  EXPECT_EQ(QBtargetobject, &tree_.card);

  // Without changeDefault both stay as they were.
  button_.sendMessage("m"_qb, nullptr, false, false);
  EXPECT_EQ(button_.targets[1], &tree_.card);
  EXPECT_EQ(button_.defaults[1], &other);

  // A handler that moves the default stack: an explicit send keeps the move, the
  // engine's own send undoes it.
  static QBObject* moved_to = nullptr;
  moved_to = &tree_.stack;
  button_.hook = [](Recorder&) { QBdefaultstack = moved_to; };
  sendTo(button_, "m");
  EXPECT_EQ(QBdefaultstack, &other);
  sendTo(button_, "m", true);
  EXPECT_EQ(QBdefaultstack, &tree_.stack);
}

TEST_F(MessageTest, EngineSendsEmptyTheResultAndScriptSendsLeaveIt) {
  setResult("kept");
  sendTo(button_, "m", true);
  EXPECT_EQ(resultText(), "kept");
  sendTo(button_, "m");
  EXPECT_EQ(resultText(), "");
}

TEST_F(MessageTest, WrappersBuildTheirParameters) {
  button_.sendMessageWithString("a"_qb, "text"_qb);
  button_.sendMessageWithString2("b"_qb, "t2"_qb);
  button_.sendMessageWithTwoStrings("c"_qb, "x"_qb, "y"_qb);
  button_.sendMessageWithNumber("d"_qb, -7);
  button_.sendMessageWithTwoNumbers("e"_qb, 1, 2);
  // Each rectangle value is taken as an unsigned 16-bit number.
  button_.sendMessageWithRect("f"_qb, -1, 2, 65536 + 3, 4);
  EXPECT_EQ(button_.arrivals, (std::vector<std::string>{"a(text)", "b(t2)", "c(x,y)", "d(-7)", "e(1,2)",
                                                       "f(65535,2,3,4)"}));
}

TEST_F(MessageTest, WithoutUserInterfaceTheFirstErrorPositionGoesToStandardError) {
  QBnoui = true;
  QBcmdname = "/opt/qb/engine";
  button_.setScript("on m\n get 1\n nosuch\nend m\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(sendTo(button_, "m"), QBMessageStatus::kError);
  // The lists are cleared: the next failure reports its own position, and nothing
  // is posted.
  card_.setScript("on n\n\n\n   other\nend n\n");
  EXPECT_EQ(sendTo(card_, "n", true), QBMessageStatus::kError);
  const std::string printed = testing::internal::GetCapturedStderr();
  // Each line is followed by the error list as "errorDialog" would get it.
  EXPECT_EQ(printed,
            "/opt/qb/engine: Script execution error at line 3, column 1\n"
            "572,3,1,nosuch\n240,3,1,m\n352,0,0,button id 12 of card id 11 of stack id 10\n"
            "/opt/qb/engine: Script execution error at line 4, column 1\n"
            "572,4,1,other\n240,4,1,n\n352,0,0,card id 11 of stack id 10\n");
  // The program that ends after them says it failed.
  EXPECT_EQ(QBexitcode, 1);
  EXPECT_TRUE(QBexecerrors.isEmpty());
  EXPECT_EQ(QBerrorobject, nullptr);
  EXPECT_EQ(QBpending.count(), 0u);
  QBcmdname = nullptr;
}

TEST_F(MessageTest, FailureIsPostedOnceAsErrorDialogToTheObjectThatRaisedIt) {
  button_.setScript("on m\n nosuch\nend m\n");
  tree_.button.setScript("on m\nend n\n");  // a parse error waiting in its list
  EXPECT_FALSE(tree_.button.compileScript(false));
  EXPECT_EQ(sendTo(button_, "m"), QBMessageStatus::kError);
  EXPECT_TRUE(QBexecerrors.isEmpty());
  EXPECT_TRUE(QBparseerrors.isEmpty());
  EXPECT_EQ(QBerrorobject, nullptr);
  ASSERT_EQ(QBpending.count(), 1u);
  EXPECT_EQ(QBpending.entry(0).object, static_cast<QBPendingTarget*>(&button_));

  button_.arrivals.clear();
  serve(virtual_now);
  ASSERT_EQ(button_.arrivals.size(), 1u);
  const std::string& dialog = button_.arrivals[0];
  EXPECT_EQ(dialog.rfind("errorDialog(572,2,1,nosuch\n240,2,1,m\n352,0,0,button id 12", 0), 0u) << dialog;
  // The second text: the parse errors, then the line naming the error object.
  EXPECT_NE(dialog.find("\n1,0,0,button id 12 of card id 11"), std::string::npos) << dialog;
  // Nobody shows it: it is dropped, not reported again.
  EXPECT_EQ(button_.arrivals.size(), 1u);
  EXPECT_EQ(QBpending.count(), 0u);

  // A script's own send reports nothing itself: the errors wait for the caller.
  EXPECT_EQ(sendTo(button_, "m", true), QBMessageStatus::kError);
  EXPECT_FALSE(QBexecerrors.isEmpty());
  EXPECT_EQ(QBpending.count(), 0u);

  // lockErrorDialogs: the dialog goes to the target instead.
  QBexecerrors.clear();
  QBerrordialogtarget = &card_;
  sendTo(button_, "m");
  ASSERT_EQ(QBpending.count(), 1u);
  EXPECT_EQ(QBpending.entry(0).object, static_cast<QBPendingTarget*>(&card_));
}

TEST_F(MessageTest, MachineStackGuardStopsARecursionWithOneErrorDialog) {
  char base = 0;
  QBstackbase = &base;
  QBrecursionlimit = 64 * 1024;
  button_.setScript("on m\n m\nend m\n");
  EXPECT_EQ(sendTo(button_, "m"), QBMessageStatus::kError);
  ASSERT_EQ(QBpending.count(), 1u);
  serve(virtual_now);
  ASSERT_FALSE(button_.arrivals.empty());
  const std::string dialog = button_.arrivals.back();
  ASSERT_EQ(dialog.rfind("errorDialog(2,0,0\n", 0), 0u) << dialog.substr(0, 80);
  // Every level the failure passed through names the object.
  size_t chain = 0;
  for (size_t at = dialog.find("352,0,0,button id 12"); at != std::string::npos;
       at = dialog.find("352,0,0,button id 12", at + 1)) {
    ++chain;
  }
  EXPECT_GT(chain, 2u);
  EXPECT_EQ(button_.getHandlerDepth(), 0u);
}

TEST_F(MessageTest, ScriptThatFailsToCompileHearsItsParseErrors) {
  button_.setScript("on m\nend n\n");
  EXPECT_EQ(sendTo(button_, "m"), QBMessageStatus::kNotHandled);
  ASSERT_GE(button_.arrivals.size(), 2u);
  const std::string& heard = button_.arrivals[1];
  EXPECT_EQ(heard.rfind("scriptParsingError(", 0), 0u) << heard;
  EXPECT_NE(heard.find("\n1,0,0,button id 12 of card id 11 of stack id 10"), std::string::npos) << heard;
  EXPECT_TRUE(QBparseerrors.isEmpty());
  EXPECT_EQ(button_.getScriptFlags(), QB_SCRIPT_FAILED);
}

TEST_F(MessageTest, DelayedMessagesArriveInTimeOrderAfterTheRunningHandlerAndSurviveAFailure) {
  static Recorder* queue_from = nullptr;
  queue_from = &button_;
  // While "kick" runs, it queues three messages; none arrives before it ends.
  button_.hook = [](Recorder& self) {
    if (self.arrivals.back() != "kick") return;
    QBParameter* p = new QBParameter;
    p->setNumber(3);
    QBpending.queueMessage(queue_from, util_clone_cstring("late"), virtual_now + 3, p);
    QBpending.queueMessage(queue_from, util_clone_cstring("fails"), virtual_now + 1, nullptr);
    QBpending.queueMessage(queue_from, util_clone_cstring("soon"), virtual_now + 2, nullptr);
    EXPECT_EQ(self.arrivals.size(), 1u);
  };
  button_.setScript("on kick\nend kick\non fails\n nosuch\nend fails\non soon\nend soon\non late x\nend late\n");
  EXPECT_EQ(sendTo(button_, "kick"), QBMessageStatus::kHandled);
  EXPECT_EQ(QBpending.count(), 3u);
  serve(virtual_now + 10);
  // "fails" raised an error (its unknown command went along the path too): reported
  // as an errorDialog posted while the queue is served, and the later messages still
  // came, in time order.
  ASSERT_EQ(button_.arrivals.size(), 6u);
  EXPECT_EQ(button_.arrivals[1], "fails");
  EXPECT_EQ(button_.arrivals[2], "nosuch");
  EXPECT_EQ(button_.arrivals[3], "soon");
  EXPECT_EQ(button_.arrivals[4], "late(3)");
  EXPECT_EQ(button_.arrivals[5].rfind("errorDialog(572,4,1,nosuch", 0), 0u) << button_.arrivals[5];
  EXPECT_EQ(QBpending.count(), 0u);
}

TEST_F(MessageTest, UnhandledDelayedMessageRunsAsACommandWithQuotedValues) {
  QBpending.queueMessage(&button_, name("cmd"), virtual_now, nullptr);
  QBParameter* p = new QBParameter;
  p->setText("a b"_qb);
  p->next = new QBParameter;
  p->next->setNumber(2.5);
  QBpending.queueMessage(&button_, name("cmd"), virtual_now, p);
  serve(virtual_now);
  // Each arrives as a message, then once more as the command of that name.
  EXPECT_EQ(button_.arrivals, (std::vector<std::string>{"cmd", "cmd", "cmd(a b,2.5)", "cmd(a b,2.5)"}));
  EXPECT_EQ(QBpending.count(), 0u);
}

TEST_F(MessageTest, DelayedMessageTextNeverAddsStatements) {
  // A parameter with a line end or a quote, or a name that is no word, cannot be
  // written as one command: it is reported as a message nobody handles.
  const char* texts[] = {"x\nnosuch", "x\"\nnosuch \"", "x\rnosuch"};
  for (const char* text : texts) {
    QBParameter* p = new QBParameter;
    p->setText(QBString::fromCString(text));
    QBpending.queueMessage(&button_, name("cmd"), virtual_now, p);
  }
  QBpending.queueMessage(&button_, name("cmd\nnosuch"), virtual_now, nullptr);
  QBpending.queueMessage(&button_, name("two words"), virtual_now, nullptr);
  serve(virtual_now);
  // Each arrives once as a message; each report is an errorDialog that nobody shows.
  int messages = 0;
  int dialogs = 0;
  for (const std::string& a : button_.arrivals) {
    if (a.rfind("errorDialog(572,0,0,", 0) == 0) {
      ++dialogs;
    } else {
      // Only the messages themselves: no "nosuch" ever ran as a command of its own.
      EXPECT_TRUE(a.rfind("cmd", 0) == 0 || a == "two words") << a;
      ++messages;
    }
  }
  EXPECT_EQ(messages, 5);
  EXPECT_EQ(dialogs, 5);
  EXPECT_EQ(QBpending.count(), 0u);
}

TEST_F(MessageTest, PassedDelayedMessageDoesNotRunAsACommand) {
  button_.setScript("on cmd\n pass cmd\nend cmd\n");
  QBpending.queueMessage(&button_, name("cmd"), virtual_now, nullptr);
  serve(virtual_now);
  EXPECT_EQ(button_.arrivals, (std::vector<std::string>{"cmd"}));
}

TEST_F(MessageTest, QueuedMessageRunsWithFreshLocksAndLeavesTheOuterOnes) {
  QBlockmessages = true;
  QBerrordialogtarget = &card_;
  button_.setScript("on m\nend m\n");
  button_.hook = [](Recorder&) {
    EXPECT_EQ(QBerrordialogtarget, nullptr);
    QBlockmessages = true;  // the handler locks messages for its own event
  };
  QBpending.queueMessage(&button_, name("m"), virtual_now, nullptr);
  serve(virtual_now);
  EXPECT_EQ(button_.arrivals.size(), 1u);
  EXPECT_TRUE(QBlockmessages);
  EXPECT_EQ(QBerrordialogtarget, &card_);
  QBlockmessages = false;
}

TEST_F(MessageTest, IdleTicksFollowTheIdleHandler) {
  QBidleinterval = 50;
  button_.open();
  button_.setScript("on idle\nend idle\n");
  // An open object whose script handles idle starts its ticks when it compiles.
  ASSERT_TRUE(button_.compileScript(true));
  ASSERT_EQ(QBpending.count(), 1u);
  EXPECT_DOUBLE_EQ(QBpending.entry(0).time, virtual_now + 0.05);
  serve(virtual_now + 0.05);
  EXPECT_EQ(button_.arrivals, (std::vector<std::string>{"idle"}));
  // Each tick queues the next one an idle interval later.
  ASSERT_EQ(QBpending.count(), 1u);
  EXPECT_DOUBLE_EQ(QBpending.entry(0).time, virtual_now + 0.05);
  serve(virtual_now + 0.05);
  EXPECT_EQ(button_.arrivals.size(), 2u);

  // A new script cancels the queued tick; without an idle handler no tick is sent.
  button_.setScript("on other\nend other\n");
  ASSERT_TRUE(button_.compileScript(true));
  EXPECT_EQ(QBpending.count(), 0u);
  QBpending.addMessage(&button_, QB_MESSAGE_IDLE, 0);
  serve(virtual_now + 1);
  EXPECT_EQ(button_.arrivals.size(), 2u);
  EXPECT_EQ(QBpending.count(), 0u);

  // A closed object neither starts ticks at compile nor takes one that is due.
  button_.close();
  button_.setScript("on idle\nend idle\n");
  ASSERT_TRUE(button_.compileScript(true));
  EXPECT_EQ(QBpending.count(), 0u);
  QBpending.addMessage(&button_, QB_MESSAGE_IDLE, 0);
  serve(virtual_now + 1);
  EXPECT_EQ(button_.arrivals.size(), 2u);
  EXPECT_EQ(QBpending.count(), 0u);
}

TEST_F(MessageTest, EngineMouseDownStartsIdleTicksForMouseStillDown) {
  button_.setScript("on mouseStillDown\nend mouseStillDown\n");
  ASSERT_TRUE(button_.compileScript(true));
  // A script's own "mouseDown" text is not the engine's.
  const char scripted[] = "mouseDown";
  button_.sendMessage(QBString(scripted, 9), nullptr, true, true);
  EXPECT_EQ(QBpending.count(), 0u);
  button_.sendMessage(QBString(QB_MESSAGE_MOUSE_DOWN, 9), nullptr, true, false);
  ASSERT_EQ(QBpending.count(), 1u);
  EXPECT_EQ(QBpending.entry(0).name, QB_MESSAGE_IDLE);
}

TEST_F(MessageTest, DestroyedObjectLeavesNothingQueued) {
  {
    Recorder gone(QB_TYPE_BUTTON, "button", &card_, 40, "gone");
    QBpending.addMessage(&gone, QB_MESSAGE_IDLE, 0);
    QBpending.queueMessage(&gone, name("m"), virtual_now, nullptr);
    QBpending.queueMessage(&button_, name("m"), virtual_now, nullptr);
  }
  ASSERT_EQ(QBpending.count(), 1u);
  EXPECT_EQ(QBpending.entry(0).object, static_cast<QBPendingTarget*>(&button_));
}

TEST_F(MessageTest, ListingNamesEachObjectByItsLongId) {
  QBpending.queueMessage(&button_, name("m"), 1001.5, nullptr);
  QBExecPoint ep;
  ASSERT_TRUE(QBpending.listMessages(ep));
  EXPECT_EQ(text_of(ep.getString()),
            "1,1001.500000,m,button id 12 of card id 11 of stack id 10");
}

TEST_F(MessageTest, TextRunsAsATemporaryHandlerOfTheObject) {
  EXPECT_TRUE(button_.doText("get 1 + 2"));
  EXPECT_EQ(button_.getHandlerlist(), nullptr);  // the object's own script is untouched
  // A failure drops its execution errors; a parse failure keeps its parse errors.
  EXPECT_FALSE(button_.doText("nosuch"));
  EXPECT_TRUE(QBexecerrors.isEmpty());
  EXPECT_FALSE(button_.doText("get (1"));
  EXPECT_FALSE(QBparseerrors.isEmpty());
  QBparseerrors.clear();
  // The command went along the path with the object as target.
  button_.targets.clear();
  button_.doText("another");
  ASSERT_FALSE(button_.targets.empty());
  EXPECT_EQ(button_.targets.back(), &button_);
  EXPECT_EQ(QBtargetobject, nullptr);

  QBExecPoint ep;
  EXPECT_TRUE(button_.evalText("2 * 21", ep));
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  EXPECT_EQ(text_of(ep.getString()), "42");
  EXPECT_FALSE(button_.evalText("(2", ep));
  EXPECT_EQ(text_of(ep.getString()), "Error parsing expression\n");
  QBparseerrors.clear();
  EXPECT_FALSE(button_.evalText("nosuchfn()", ep));
  EXPECT_EQ(text_of(ep.getString()), "Error parsing expression\n");
}

}  // namespace
