// The commands that act as the user would (type, click, drag, focus) and move, run
// from the handlers of a runner stack against an open default stack whose script
// notes the keys it receives. The queue's clock moves on a little at every reading,
// so that the waits of the commands end; a timer of the test runs during those
// waits to watch the pointer or delete the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "expressions/base/globals.h"
#include "objects/base/globals.h"
#include "objects/base/moves.h"
#include "objects/base/objecthandle.h"
#include "objects/control/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/movie.h"
#include "support/control_doubles.h"
#include "support/sound_device.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

double virtual_now = 0;
constexpr double kClockStep = 0.01;
double stepping_clock() { return virtual_now += kClockStep; }

// The default stack's handlers: each key it gets, in order.
constexpr char kStackScript[] =
    "global gKeys\n"
    "on keyDown k\n  put k after gKeys\nend keyDown\n"
    "on returnKey\n  put \"<R>\" after gKeys\nend returnKey\n"
    "on tabKey\n  put \"<T>\" after gKeys\nend tabKey\n"
    "on commandKeyDown k\n  put \"<C\" & k & \">\" after gKeys\nend commandKeyDown\n"
    "on keyUp k\n  put \"^\" after gKeys\nend keyUp\n";

// An engine timer of the test: every `interval` milliseconds `tick` runs, during the
// waits of the commands too (they serve the engine's timers).
class TestTimer : public QBPendingTarget {
 public:
  static constexpr char kName[] = "testTick";
  ~TestTimer() { QBpending.cancelMessage(this, nullptr); }
  void start(uint16_t interval, std::function<void()> tick) {
    interval_ = interval;
    tick_ = std::move(tick);
    QBpending.addMessage(this, kName, interval_);
  }
  void pendingDue(const char*, QBParameter*, const char*) override {
    QBpending.addMessage(this, kName, interval_);
    tick_();
  }
  bool appendLongId(QBExecPoint&) const override { return true; }

 private:
  uint16_t interval_ = 0;
  std::function<void()> tick_;
};

class EventCommandsTest : public StackCommandFixture {
 protected:
  void SetUp() override {
    StackCommandFixture::SetUp();
    virtual_now = 1000;
    QBpending.setClock(stepping_clock);
    QBtypingrate = 0;
    stack_ = newStack("stk");
    card_ = newCard(stack_, "c1");
    ASSERT_TRUE(stack_->setScript(kStackScript));
    button_ = new QBTestControl(QB_TYPE_BUTTON, "button", 8);
    button_->setId(stack_->newObjectId());
    button_->setName("b");
    button_->setFlag(true, QB_FLAG_TRAVERSAL_ON);
    button_->heard = &heard_;
    QBRectangle rect{0, 0, 20, 10};
    button_->setRect(rect);
    stack_->addControl(button_);
    card_->addControl(button_);
    runner_ = newStack("runner");
    runner_card_ = newCard(runner_, "r1");
    closed_ = newStack("closed");
    newCard(closed_, "x1");
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  }
  void TearDown() override {
    QBmoves.clear();
    QBquit = false;
    StackCommandFixture::TearDown();
  }

  // Runs the body as handler t of the runner stack with `stack` (the open stack when
  // null) as the default stack: "ok", or the code of the failing statement's error.
  std::string run(const std::string& body, QBStack* stack = nullptr) {
    script_ = "global gKeys\non t\n" + body + "end t\n";
    EXPECT_TRUE(runner_->setScript(script_.c_str()));
    QBdefaultstack = stack != nullptr ? stack : stack_;
    QBexecerrors.clear();
    QBparseerrors.clear();
    clearGlobal("gKeys");
    const QBMessageStatus status = send(*runner_card_, "t");
    if (status == QBMessageStatus::kHandled) return "ok";
    const std::vector<std::string> lines = execLines();
    // The statement's own error comes before the handler's and the script's.
    if (lines.size() < 3) return "<status " + std::to_string(static_cast<int>(status)) + " " + text_of(QBexecerrors.getText()) + ">";
    return lines[lines.size() - 3].substr(0, lines[lines.size() - 3].find(','));
  }
  // The token of the statement's error line (the text it names).
  static std::string errorToken() {
    const std::vector<std::string> lines = execLines();
    if (lines.size() < 3) return "";
    const std::string& line = lines[lines.size() - 3];
    size_t at = 0;
    for (int field = 0; field < 3 && at != std::string::npos; ++field) at = line.find(',', at + 1);
    return at == std::string::npos ? "" : line.substr(at + 1);
  }
  // Each statement fails to parse inside a handler, with its code on the last error line.
  static void expectParseErrors(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [statement, code] : cases) expectParseError(statement, code);
  }

  // The pointer globals as one text: x,y buttons modifiers and the mouse stack's name.
  static std::string pointer() {
    return std::to_string(QBmousex) + "," + std::to_string(QBmousey) + " b" + std::to_string(QBbuttonstate) + " m" +
           std::to_string(QBmodifierstate) + " " + (QBmousestack != nullptr ? QBmousestack->getName() : "none");
  }

  QBStack* stack_ = nullptr;  // the main stacks are owned by their list
  QBStack* runner_ = nullptr;
  QBStack* closed_ = nullptr;
  QBCard* card_ = nullptr;
  QBCard* runner_card_ = nullptr;
  QBTestControl* button_ = nullptr;  // owned by stack_
  std::vector<std::string> heard_;
  std::string script_;
};

TEST_F(EventCommandsTest, StatementsThatDoNotParse) {
  expectParseErrors({
      {"type", "428"},
      {"type \"a\" with", "396"},
      {"type \"a\" with shiftKey,", "392"},
      {"click", "47"},
      {"click 10,10", "47"},
      {"click button at 1,1", "45"},
      {"click at", "46"},
      {"click at 1,1 with banana", "392"},
      {"drag 1,1", "89"},
      {"drag button", "86"},
      {"drag from", "88"},
      {"drag from 1,1", "90"},
      {"drag from 1,1 at 2,2", "90"},
      {"drag from 1,1 to", "87"},
      {"focus", "136"},
      {"focus on", "136"},
      {"move", "246"},
      {"move button 1", "250"},
      {"move button 1 from", "248"},
      {"move button 1 to", "247"},
      {"move button 1 to 1,1 in", "391"},
      {"move button 1 to 1,1 without", "249"},
      {"move button 1 to 1,1 without care", "249"},
  });
}

// Each operand that cannot be worked out gives its own error, and nothing is sent.
TEST_F(EventCommandsTest, OperandsThatCannotBeWorkedOut) {
  const struct {
    const char* statement;
    const char* code;
  } cases[] = {
      {"type (1/0)", "604"},
      {"click at (1/0)", "100"},
      {"click button (1/0) at 1,1", "99"},
      {"drag from (1/0) to 1,1", "175"},
      {"drag from 1,1 to (1/0)", "173"},
      {"drag button (1/0) from 1,1 to 2,2", "172"},
      {"move button \"b\" of card 1 of stack \"stk\" to (1/0)", "325"},
      {"move button \"b\" of card 1 of stack \"stk\" from (1/0) to 1,1", "329"},
      {"move button \"b\" of card 1 of stack \"stk\" to 1,1 in (1/0)", "326"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(std::string(c.statement) + "\n"), c.code) << c.statement;
    EXPECT_EQ(globalValue("gKeys"), "") << c.statement;
  }
}

TEST_F(EventCommandsTest, TypeSendsEachKeyToTheDefaultStack) {
  EXPECT_EQ(run("type \"ab\" & return & tab & \"c\"\n"), "ok");
  // Control characters go by their key code, without a key text or a keyUp.
  EXPECT_EQ(globalValue("gKeys"), "a^b^<R><T>c^");
  // Modifiers reach the keys and are put back afterwards.
  QBmodifierstate = 0x80;
  EXPECT_EQ(run("type \"x\" with commandKey\n"), "ok");
  EXPECT_EQ(globalValue("gKeys"), "<Cx>^");
  EXPECT_EQ(QBmodifierstate, 0x80);
  EXPECT_EQ(run("type empty\n"), "ok");
  EXPECT_EQ(globalValue("gKeys"), "");
}

TEST_F(EventCommandsTest, TypeTypesEveryCharacterOfALongText) {
  ASSERT_TRUE(stack_->setScript("global gKeys\non keyDown k\n  add 1 to gKeys\nend keyDown\n"));
  EXPECT_EQ(run("put 0 into gKeys\ntype format(\"%65537s\", \"x\")\n"), "ok");
  EXPECT_EQ(globalValue("gKeys"), "65537");
}

TEST_F(EventCommandsTest, TypeWaitsTypingRateBetweenKeys) {
  QBtypingrate = 50;
  const double before = virtual_now;
  EXPECT_EQ(run("type \"abcd\"\n"), "ok");
  EXPECT_GE(virtual_now - before, 0.2);
  EXPECT_EQ(globalValue("gKeys"), "a^b^c^d^");
}

TEST_F(EventCommandsTest, TypeStopsWhenInterruptedOrTheStackGoes) {
  QBtypingrate = 50;
  QBmodifierstate = 4;
  QBquit = true;
  EXPECT_EQ(run("type \"ab\" with shiftKey\n"), "603");
  EXPECT_EQ(QBmodifierstate, 4);
  QBquit = false;
  // A timer deletes the stack while the statement waits after the first key.
  TestTimer timer;
  timer.start(20, [this] {
    if (stack_ != nullptr) dispatcher_.deleteStack(stack_, true);
    stack_ = nullptr;
  });
  EXPECT_EQ(run("type \"abc\" with shiftKey\n"), "603");
  EXPECT_EQ(globalValue("gKeys"), "a^");
  EXPECT_EQ(QBmodifierstate, 4);
  EXPECT_EQ(run("type \"abc\"\n", runner_), "ok");  // the runner has no key handlers
}

TEST_F(EventCommandsTest, ClickPressesAndReleasesAndPutsThePointerBack) {
  QBmousex = 3;
  QBmousey = 4;
  QBmodifierstate = 0x80;
  QBbuttonstate = 4;
  std::vector<std::string> during;
  TestTimer timer;
  timer.start(50, [&] { during.push_back(pointer()); });
  EXPECT_EQ(run("click button 2 at 10,20 with shiftKey, optionKey\n"), "ok");
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(during.front(), "10,20 b6 m5 stk");
  EXPECT_EQ(QBclickx, 10);
  EXPECT_EQ(QBclicky, 20);
  EXPECT_EQ(pointer(), "3,4 b4 m128 none");
}

TEST_F(EventCommandsTest, ClickFailures) {
  struct Case {
    const char* statement;
    const char* code;
    const char* token;
  };
  const Case cases[] = {
      {"click at 5", "101", "5"},
      {"click at \"1,2,3\"", "101", "1,2,3"},
      {"click button \"x\" at 1,1", "99", ""},
      {"click button 0 at 1,1", "99", ""},
      {"click button 9 at 1,1", "99", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(std::string(c.statement) + "\n"), c.code) << c.statement;
    if (c.token[0] != '\0') {
      EXPECT_EQ(errorToken(), c.token) << c.statement;
    }
  }
  // The default stack has no window.
  EXPECT_EQ(run("click at 7,8\n", closed_), "102");
  EXPECT_EQ(errorToken(), "7,8");
  // Nor has a stack that was open and closed.
  ASSERT_TRUE(closed_->openWindow(closed_->getRect(), QB_MODE_AS_STYLE));
  closed_->close();
  EXPECT_EQ(run("click at 7,8\n", closed_), "102");
  QBquit = true;
  QBbuttonstate = 1;
  EXPECT_EQ(run("click at 1,1\n"), "98");
  EXPECT_EQ(pointer(), "0,0 b1 m0 none");
}

TEST_F(EventCommandsTest, ClickLeavesTheMouseStackWhenThatStackClosed) {
  ASSERT_TRUE(runner_->openWindow(runner_->getRect(), QB_MODE_AS_STYLE));
  QBmousestack = runner_;
  QBmousex = 5;
  TestTimer timer;
  timer.start(50, [this] { runner_->close(); });
  EXPECT_EQ(run("click at 10,20\n"), "ok");
  EXPECT_EQ(pointer(), "10,20 b0 m0 stk");
}

TEST_F(EventCommandsTest, DragAtOnceAndInSteps) {
  QBmousex = 1;
  QBmodifierstate = 0x80;
  EXPECT_EQ(run("drag from 0,0 to 30,40 with shiftKey\n"), "ok");
  EXPECT_TRUE(QBscripteddrag);
  EXPECT_EQ(pointer(), "1,0 b0 m128 none");
  // At 100 pixels a second the path of 50 pixels takes half a second; a timer
  // watches the pointer on the way.
  QBdragspeed = 100;
  QBsyncrate = 20;
  std::vector<std::string> during;
  TestTimer timer;
  timer.start(30, [&] { during.push_back(pointer()); });
  EXPECT_EQ(run("drag with button 3 from 0,0 to 30,40\n"), "ok");
  ASSERT_GE(during.size(), 3u);
  int16_t last = -1;
  for (const std::string& seen : during) {
    const int x = std::stoi(seen);
    const int y = std::stoi(seen.substr(seen.find(',') + 1));
    EXPECT_LT(std::abs(x * 4 - y * 3), 4) << seen;  // on the line, each cut to whole pixels
    EXPECT_GE(x, last) << seen;
    last = static_cast<int16_t>(x);
    EXPECT_NE(seen.find(" b4 m0"), std::string::npos) << seen;
  }
  EXPECT_EQ(pointer(), "1,0 b0 m128 none");
  // The same point at both ends moves nothing and ends.
  EXPECT_EQ(run("drag from 5,5 to 5,5\n"), "ok");
}

TEST_F(EventCommandsTest, DragFailures) {
  struct Case {
    const char* statement;
    const char* code;
  };
  const Case cases[] = {
      {"drag from 1 to 2,2", "176"},
      {"drag from 1,1 to \"a,b\"", "174"},
      {"drag button \"two\" from 1,1 to 2,2", "172"},
      {"drag from 1,1 to 2,2 with commandKey", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(std::string(c.statement) + "\n"), c.code) << c.statement;
  QBdragspeed = 10;
  QBquit = true;
  QBbuttonstate = 2;
  EXPECT_EQ(run("drag from 1,1 to 100,100\n"), "171");
  EXPECT_EQ(pointer(), "0,0 b2 m0 none");
}

TEST_F(EventCommandsTest, FocusGivesTheControlTheKeyboardFocus) {
  EXPECT_EQ(run("focus on button \"b\" of card 1 of stack \"stk\"\n"), "ok");
  EXPECT_NE(button_->getState() & QB_STATE_FOCUSED, 0u);
  ASSERT_NE(card_->getFocusedChild(), nullptr);
  EXPECT_EQ(card_->getFocusedChild()->getControl(), button_);
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "focusIn"), 1);
  // Focusing it again changes nothing.
  EXPECT_EQ(run("focus button \"b\" of card 1 of stack \"stk\"\n"), "ok");
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "focusIn"), 1);
  // A second control takes the focus from the first.
  auto* second = new QBTestControl(QB_TYPE_BUTTON, "button", 8);
  second->setId(stack_->newObjectId());
  second->setName("b2");
  second->setFlag(true, QB_FLAG_TRAVERSAL_ON);
  stack_->addControl(second);
  card_->addControl(second);
  EXPECT_EQ(run("focus on button \"b2\" of card 1 of stack \"stk\"\n"), "ok");
  EXPECT_EQ(card_->getFocusedChild()->getControl(), second);
  EXPECT_EQ(button_->getState() & QB_STATE_FOCUSED, 0u);
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "focusOut"), 1);
  button_->setFlag(false, QB_FLAG_TRAVERSAL_ON);
  EXPECT_EQ(run("focus on button \"b\" of card 1 of stack \"stk\"\n"), "213");
  EXPECT_EQ(run("focus on card 1 of stack \"stk\"\n"), "213");
  EXPECT_EQ(run("focus on button \"nothing\"\n"), "213");
}

TEST_F(EventCommandsTest, MoveAlongAPathAndWaitForTheEnd) {
  QBmovespeed = 500;
  // From the button's centre (10,5) to the point: 50 pixels at 500 a second.
  const double before = virtual_now;
  EXPECT_EQ(run("move button \"b\" of card 1 of stack \"stk\" to 40,45\n"), "ok");
  EXPECT_GE(virtual_now - before, 0.1);
  EXPECT_EQ(button_->getRect().x, 30);
  EXPECT_EQ(button_->getRect().y, 40);
  EXPECT_TRUE(QBmoves.empty());
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "moveStopped"), 0);
  // Relative to the centre, and in a time of its own.
  EXPECT_EQ(run("move button \"b\" of card 1 of stack \"stk\" relative 10,0 in 100 milliseconds\n"), "ok");
  EXPECT_EQ(button_->getRect().x, 40);
  // A list of points is the path itself; "from" gives the start.
  EXPECT_EQ(run("move button \"b\" of card 1 of stack \"stk\" to \"0,0\" & return & \"100,5\" in 6 ticks\n"), "ok");
  EXPECT_EQ(button_->getRect().x, 90);
  EXPECT_EQ(run("move button \"b\" of card 1 of stack \"stk\" from 0,0 to 20,5 in 0.1 seconds\n"), "ok");
  EXPECT_EQ(button_->getRect().x, 10);
  EXPECT_EQ(button_->getRect().y, 0);
  // Nothing to go to.
  EXPECT_EQ(run("move button \"b\" of card 1 of stack \"stk\" to empty\n"), "ok");
  EXPECT_EQ(button_->getRect().x, 10);
}

TEST_F(EventCommandsTest, MoveWithoutWaitingGoesOnAtOnce) {
  EXPECT_EQ(run("move button \"b\" of card 1 of stack \"stk\" from 0,0 to 100,0 in 10 seconds without waiting\n"),
            "ok");
  EXPECT_FALSE(QBmoves.empty());
  EXPECT_EQ(button_->getRect().x, -10);
  QBmoves.stopMove(button_, false);
}

TEST_F(EventCommandsTest, MoveFailures) {
  struct Case {
    const char* statement;
    const char* code;
  };
  const Case cases[] = {
      {"move button \"none\" to 1,1", "324"},
      {"move button \"b\" of card 1 of stack \"stk\" to \"1,1\" & return & \"2\"", "328"},
      {"move button \"b\" of card 1 of stack \"stk\" from 0,0 to \"1,1\" & return & \"2,2\"", "328"},
      {"move button \"b\" of card 1 of stack \"stk\" from 5 to 1,1", "330"},
      {"move button \"b\" of card 1 of stack \"stk\" to 1,1 in \"soon\"", "327"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(std::string(c.statement) + "\n"), c.code) << c.statement;
  QBquit = true;
  EXPECT_EQ(run("move button \"b\" of card 1 of stack \"stk\" to 1,1 in 1 second\n"), "323");
}

TEST_F(EventCommandsTest, PlayStatementsThatDoNotParse) {
  expectParseErrors({
      {"play", "273"},
      {"prepare videoclip", "273"},
      {"play \"x\" of", "277"},
      {"play videoclip \"x\" at", "274"},
      {"play player \"x\" at 1,1 options", "275"},
      {"play \"x\" tempo", "276"},
  });
}

TEST_F(EventCommandsTest, PlayAnswersWhatCanBeDoneWithoutAMovie) {
  set_sound_device(kNoSoundDevice);
  struct Case {
    const char* statement;
    const char* outcome;  // "ok" then the result, or the error code
  };
  const Case cases[] = {
      {"play stop", "ok "},
      {"play stop videoclip", "ok "},
      {"play step videoclip", "ok "},
      // A text that names no clip or file is its own data, played as raw sound.
      {"play \"harpsichord\" tempo 200 \"c d e\"", "ok "},
      {"play audioclip \"beep\" of stack \"stk\" looping", "ok "},
      {"prepare ac url \"file:x.wav\"", "ok no data in audioClip"},
      {"play pause videoclip \"movie\"", "ok videoClip is not playing"},
      {"play step back videoclip \"movie\"", "ok videoClip is not playing"},
      {"play stop player id 4", "ok videoClip is not playing"},
      {"play \"x\" of stack \"none\"", "390"},
      {"play videoclip \"movie\" at \"x\"", "391"},
      {"play videoclip url \"http://nowhere/m.mov\"", "ok no data in videoClip"},
  };
  for (const Case& c : cases) {
    result_.setString(QBString::fromCString("old"));
    std::string outcome = run(std::string(c.statement) + "\n");
    if (outcome == "ok") outcome += " " + value_of(&result_);
    EXPECT_EQ(outcome, c.outcome) << c.statement;
  }
  // A text that names no clip or file is the movie's data, which no backend opens;
  // the player made for it goes again, and so does its file.
  const std::string unopened = os_movie_available() ? "could not open movie file" : "no movie support";
  for (const char* statement : {"play videoclip \"movie\" at 10,10 options \"x\"", "prepare background player \"p\" looping"}) {
    EXPECT_EQ(run(std::string(statement) + "\n"), "ok") << statement;
    EXPECT_EQ(value_of(&result_), unopened) << statement;
    EXPECT_EQ(card_->findChild(QB_FIND_FIRST, QBString(), QB_TYPE_PLAYER, 0), nullptr) << statement;
  }
  clear_sound_device();
}

TEST(ObjectHandleTest, ForgetsTheObjectWhenItIsDestroyed) {
  auto* object = new QBObject;
  QBObject other;
  QBObjectHandle handle(object);
  QBObjectHandle kept(&other);
  EXPECT_EQ(handle.get(), object);
  delete object;
  EXPECT_EQ(handle.get(), nullptr);
  EXPECT_EQ(kept.get(), &other);
}

}  // namespace
