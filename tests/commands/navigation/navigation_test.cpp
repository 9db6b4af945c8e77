// go, push, pop and visual, and close with a stack, run from a stack's handler over a
// stack of three cards in two backgrounds, on a recording display: the card reached,
// the history, the result when nothing is found, the errors, and the effects queued.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/navigation/navigation.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/scriptpoint.h"
#include "core/script/keywords.h"
#include "core/script/nodefactory.h"
#include "objects/base/globals.h"
#include "objects/control/group.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/effectrequest.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/os.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

class NavigationTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    QBdefaultstack = stack_;
  }

  // Runs the body as handler t of the stack, sent to its current card: the message
  // status (the execution errors are in QBexecerrors).
  QBMessageStatus run(const std::string& body) {
    script_ = "global gOut\non t\n" + body + "end t\n";
    EXPECT_TRUE(stack_->setScript(script_.c_str()));
    QBdefaultstack = stack_;
    return send(*stack_->getCurrentCard(), "t");
  }
  // From card `from`, runs the body: empty when it was handled, else its status and
  // execution errors.
  std::string failedFrom(QBCard* from, const std::string& body) {
    stack_->goCard(from, false, false);
    result_.clear(true);
    QBexecerrors.clear();
    const QBMessageStatus status = run(body);
    if (status == QBMessageStatus::kHandled) return std::string();
    return "<status " + std::to_string(static_cast<int>(status)) + " " + text_of(QBexecerrors.getText()) + ">";
  }
  // From card `from`, runs the body: the name of the card it ends on.
  std::string from(QBCard* from, const std::string& body) {
    const std::string failed = failedFrom(from, body);
    return failed.empty() ? std::string(stack_->getCurrentCard()->getName()) : failed;
  }
  // From card `from`, runs the body: where it ends, as "default stack/its card".
  std::string landed(QBCard* from, const std::string& body) {
    const std::string failed = failedFrom(from, body);
    if (!failed.empty()) return failed;
    auto* at = dynamic_cast<QBStack*>(QBdefaultstack);
    return std::string(at->getName()) + "/" + at->getCurrentCard()->getName();
  }
  std::string result() { return value_of(&result_); }
  static void setGlobal(const char* name, const std::string& bytes) {
    QBVariable* v = QBglobals;
    while (v != nullptr && text_of(v->getName()) != name) v = v->getNext();
    if (v == nullptr) {
      v = new QBVariable(QBString::fromCString(name));
      v->setNext(QBglobals);
      QBglobals = v;
    }
    ASSERT_TRUE(v->setString(QBString(bytes.data(), static_cast<uint32_t>(bytes.size()))));
  }
  static std::string longId(QBCard& card) {
    QBExecPoint ep;
    card.getProperty(0, QB_LONG_ID, ep, QBString(), false);
    return text_of(ep.getString());
  }

  std::string script_;
};

TEST_F(NavigationTest, FactoryMakesTheNavigationCommands) {
  const auto made = [](uint16_t id) { return std::unique_ptr<QBStatement>(new_statement(id)); };
  EXPECT_NE(dynamic_cast<QBGo*>(made(QB_CMD_GO).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBPush*>(made(QB_CMD_PUSH).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBPop*>(made(QB_CMD_POP).get()), nullptr);
  EXPECT_NE(dynamic_cast<QBVisualEffect*>(made(QB_CMD_VISUAL).get()), nullptr);
}

TEST_F(NavigationTest, GoesToTheCardTheDestinationNames) {
  struct Case {
    QBCard** start;
    const char* body;
    const char* card;
  };
  c3_->setMarked(true);
  const Case cases[] = {
      {&c1_, "  go next\n", "c2"},
      {&c1_, "  go to next card\n", "c2"},
      {&c1_, "  go to the next card\n", "c2"},
      {&c1_, "  go prev\n", "c3"},
      {&c2_, "  go first card\n", "c1"},
      {&c1_, "  go last card\n", "c3"},
      {&c1_, "  go card 2\n", "c2"},
      {&c1_, "  go to card \"c3\"\n", "c3"},
      {&c1_, "  go card 2 of this stack\n", "c2"},
      {&c1_, "  go to card \"c2\" of stack \"stk\"\n", "c2"},
      {&c3_, "  go this card\n", "c3"},
      // Ordinals count only the cards of the background, or only marked cards.
      {&c1_, "  go first card of background \"b2\"\n", "c3"},
      {&c2_, "  go to the first card of background 1\n", "c1"},
      {&c1_, "  go next marked card\n", "c3"},
      // A stack alone keeps its current card.
      {&c2_, "  go stack \"stk\"\n", "c2"},
      {&c2_, "  go this stack\n", "c2"},
      // A text naming a card through a chunk is followed.
      {&c1_, "  go \"card 3 of stack stk\"\n", "c3"},
      {&c1_, "  put \"c2\" into x\n  go card x\n", "c2"},
      // Window clauses that ask for nothing new.
      {&c1_, "  go card 3 in a new window without dialog\n", "c3"},
      {&c1_, "  go card 2 of stack \"stk\" in window \"stk\"\n", "c2"},
      {&c1_, "  go next card as toplevel\n", "c2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(from(*c.start, c.body), c.card) << c.body;
    EXPECT_EQ(result(), "") << c.body;
  }
  EXPECT_EQ(from(c1_, "  go card id " + std::to_string(c2_->getId()) + "\n"), "c2");
}

TEST_F(NavigationTest, ADestinationNotFoundSetsTheResultAndGoesOn) {
  struct Case {
    const char* body;
    const char* result;
  };
  const Case cases[] = {
      {"  go card \"nope\"\n", "No such card"},
      {"  go card 9\n", "No such card"},
      {"  go back \"x\"\n", "No such card"},
      {"  go first card of background \"none\"\n", "No such card"},
      // A name that no stack or file has is go's own outcome.
      {"  go stack \"(nothing here\"\n", "no such card"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(from(c2_, c.body), "c2") << c.body;
    EXPECT_EQ(result(), c.result) << c.body;
  }
  // The handler goes on after it.
  EXPECT_EQ(from(c2_, "  go card \"nope\"\n  go next\n"), "c3");
}

// Stacks other than the one running: a substack through its main stack, the home
// stack, a stack carried as a stack file's text, the window modes and "invisible".
TEST_F(NavigationTest, GoesToOtherStacks) {
  QBStack* other = newStack("other");
  newCard(other, "o1");
  QBCard* o2 = newCard(other, "o2");
  auto* sub = new QBStack;
  sub->setName("Sub");
  stack_->addSubstack(sub);
  newCard(sub, "s1");

  EXPECT_EQ(landed(c1_, "  go stack \"Sub\" of stack \"stk\"\n"), "Sub/s1");
  EXPECT_EQ(landed(c1_, "  go card 2 of stack \"other\"\n"), "other/o2");
  EXPECT_EQ(landed(c1_, "  go to stack \"other\"\n  go home\n"), "stk/c1");
  // Help is the stack of that name.
  EXPECT_EQ(landed(c1_, "  go help\n"), "stk/c1");
  EXPECT_EQ(result(), "No such card");
  QBStack* help = newStack("Help");
  newCard(help, "h1");
  EXPECT_EQ(landed(c1_, "  go help\n"), "Help/h1");
  // Home closes the stack it leaves.
  EXPECT_FALSE(other->isOpen());
  // A text naming a card of another stack through a chunk.
  EXPECT_EQ(landed(c1_, "  go \"card o1 of stack other\"\n"), "other/o1");
  EXPECT_EQ(result(), "");

  // "as" chooses the window's mode; without it the stack's style does.
  EXPECT_EQ(landed(c1_, "  go stack \"other\" as modeless\n"), "stk/c1");
  EXPECT_EQ(other->getMode(), QB_MODE_MODELESS);
  EXPECT_EQ(landed(c1_, "  go stack \"other\" as modal\n"), "stk/c1");
  EXPECT_EQ(other->getMode(), QB_MODE_MODAL);
  other->close();
  other->setFlag(true, 2);  // the palette style
  EXPECT_EQ(landed(c1_, "  go stack \"other\"\n"), "stk/c1");
  EXPECT_EQ(other->getMode(), QB_MODE_PALETTE);
  other->close();
  other->setFlag(false, QB_STACK_STYLE);

  // Invisible: the card is reached and the stack stays hidden.
  EXPECT_EQ(landed(c1_, "  go invisible card \"o2\" of stack \"other\"\n"), "other/o2");
  EXPECT_TRUE(other->isOpen());
  EXPECT_EQ(other->getFlags() & QB_FLAG_VISIBLE, 0u);
  other->setFlag(true, QB_FLAG_VISIBLE);

  // A pop with nothing pushed goes to the home stack's current card.
  QBpushedcards.clear();
  stack_->goCard(c3_, false, false);
  other->goCard(o2, false, false);
  QBdefaultstack = other;
  ASSERT_TRUE(other->setScript("on t\n  pop card\nend t\n"));
  EXPECT_EQ(send(*o2, "t"), QBMessageStatus::kHandled);
  EXPECT_EQ(QBdefaultstack, stack_);
  EXPECT_EQ(stack_->getCurrentCard(), c3_);
}

// "in window": the stack takes over another open stack's window, with its place and
// size, and the other stack closes; its scripts hear that once.
TEST_F(NavigationTest, GoesIntoTheWindowOfAnotherStack) {
  QBStack* giver = newStack("giver");
  ASSERT_TRUE(newCard(giver, "g1")->setScript(
      "global gOut\n"
      "on closeCard\n  put \"closeCard;\" after gOut\nend closeCard\n"
      "on closeStack\n  put \"closeStack;\" after gOut\nend closeStack\n"));
  giver->setRect(QBRectangle{40, 50, 300, 200});
  ASSERT_TRUE(giver->openWindow(giver->getRect(), QB_MODE_AS_STYLE));
  QBDrawable* window = giver->getWindow();
  ASSERT_NE(window, nullptr);
  QBStack* taker = newStack("taker");
  newCard(taker, "t1");
  QBCard* t2 = newCard(taker, "t2");
  ASSERT_TRUE(t2->setScript(
      "global gOut\n"
      "on resizeStack a, b, c, d\n  put \"resizeStack\" && a, b, c, d & \";\" after gOut\nend resizeStack\n"));
  taker->setRect(QBRectangle{0, 0, 100, 80});

  clearGlobal("gOut");
  QBexecerrors.clear();
  EXPECT_EQ(run("  go card 2 of stack \"taker\" in window \"giver\"\n"), QBMessageStatus::kHandled)
      << text_of(QBexecerrors.getText());
  EXPECT_EQ(globalValue("gOut"), "closeCard;closeStack;resizeStack 300,200,100,80;");
  EXPECT_TRUE(taker->isOpen());
  EXPECT_EQ(taker->getWindow(), window);
  EXPECT_EQ(taker->getCurrentCard(), t2);
  EXPECT_EQ(taker->getRect().x, 40);
  EXPECT_EQ(taker->getRect().width, 300);
  EXPECT_FALSE(giver->isOpen());
  EXPECT_EQ(giver->getWindow(), nullptr);
  EXPECT_EQ(QBdefaultstack, taker);

  // A stack that is not open has no window to give.
  EXPECT_NE(from(c1_, "  go stack \"taker\" in window \"giver\"\n").find("228,3,1"), std::string::npos);
  // The same size again: no resizeStack.
  ASSERT_TRUE(giver->openWindow(giver->getRect(), QB_MODE_AS_STYLE));
  taker->close();
  clearGlobal("gOut");
  EXPECT_EQ(run("  go stack \"taker\" in window \"giver\"\n"), QBMessageStatus::kHandled);
  EXPECT_EQ(globalValue("gOut"), "closeCard;closeStack;");
  EXPECT_TRUE(taker->isOpen());
  EXPECT_FALSE(giver->isOpen());

  // A stack that closes itself on hearing it has no window left to give.
  ASSERT_TRUE(giver->getCurrentCard()->setScript("on closeCard\n  close this stack\nend closeCard\n"));
  ASSERT_TRUE(giver->openWindow(giver->getRect(), QB_MODE_AS_STYLE));
  taker->close();
  EXPECT_NE(from(c1_, "  go stack \"taker\" in window \"giver\"\n").find("228,3,1"), std::string::npos);
  EXPECT_FALSE(taker->isOpen());
  EXPECT_FALSE(giver->isOpen());

  // A window named by the number the platform gave it.
  ASSERT_TRUE(giver->getCurrentCard()->setScript(""));
  ASSERT_TRUE(giver->openWindow(giver->getRect(), QB_MODE_AS_STYLE));
  const std::string id = std::to_string(display_.drawableToId(giver->getWindow()));
  EXPECT_NE(from(c1_, "  go stack \"taker\" in window 999\n").find("228,3,1"), std::string::npos);
  EXPECT_NE(from(c1_, "  go stack \"taker\" in window -1\n").find("228,3,1"), std::string::npos);
  EXPECT_FALSE(taker->isOpen());
  EXPECT_EQ(run("  go stack \"taker\" in window \"" + id + "\"\n"), QBMessageStatus::kHandled);
  EXPECT_TRUE(taker->isOpen());
  EXPECT_FALSE(giver->isOpen());

  // The default stack's window.
  taker->close();
  ASSERT_TRUE(giver->openWindow(giver->getRect(), QB_MODE_AS_STYLE));
  ASSERT_TRUE(giver->setScript("on t\n  go stack \"taker\" in window of this stack\nend t\n"));
  QBdefaultstack = giver;
  EXPECT_EQ(send(*giver->getCurrentCard(), "t"), QBMessageStatus::kHandled);
  EXPECT_TRUE(taker->isOpen());
  EXPECT_FALSE(giver->isOpen());
  ASSERT_TRUE(giver->setScript(""));

  // A stack that fails to open in the window still leaves the other closed.
  ASSERT_TRUE(giver->openWindow(giver->getRect(), QB_MODE_AS_STYLE));
  taker->close();
  ASSERT_TRUE(taker->setScript("on preOpenStack\n  put 1 + \"x\" into y\nend preOpenStack\n"));
  EXPECT_EQ(run("  go stack \"taker\" in window \"giver\"\n"), QBMessageStatus::kError);
  EXPECT_FALSE(giver->isOpen());
  EXPECT_EQ(giver->getWindow(), nullptr);
}

// A value holding a stack file's text opens the stack it carries, also when it is the
// value of a url.
TEST_F(NavigationTest, GoesToAStackCarriedInAText) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("qb_carried_" + std::to_string(os_process_id()) + ".qb")).string();
  {
    QBStack carried;
    carried.setName("carried");
    carried.setOwner(&dispatcher_);
    newCard(&carried, "k1");
    newCard(&carried, "k2");
    ASSERT_EQ(dispatcher_.saveStack(&carried, file.c_str()), QBStackFileStatus::kOk);
  }
  std::string bytes;
  {
    // Closed before the file is removed: Windows refuses to remove an open file.
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_NE(bytes.find("# Quillbox "), std::string::npos);
  setGlobal("gData", bytes);
  EXPECT_EQ(landed(c1_, "  global gData\n  go stack gData\n"), "carried/k1");
  EXPECT_EQ(landed(c1_, "  go url \"binfile:" + file + "\"\n"), "carried/k1");
  // A text that carries no stack, and one whose stack file is spoilt.
  setGlobal("gData", bytes.substr(0, 300));
  EXPECT_EQ(landed(c1_, "  global gData\n  go stack gData\n"), "stk/c1");
  // The reader says why.
  EXPECT_EQ(result(), "stack is corrupted, check for ~ backup file");
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// While go and pop change the card of a traced stack, the debugger is not told of the
// closing and opening handlers; the tracing goes on after them.
TEST_F(NavigationTest, TheDebuggerDoesNotStepThroughTheCardChange) {
  QBStack* debugger = newStack("Script Debugger");
  ASSERT_TRUE(newCard(debugger, "d1")->setScript(
      "global gLog\n"
      "on trace o, h, l\n  put h && l & \";\" after gLog\n  set the traceReturn to true\nend trace\n"
      "on traceDone\n  put \"done;\" after gLog\n  set the traceReturn to true\nend traceDone\n"));
  ASSERT_TRUE(c1_->setScript("on closeCard\n  put 1 into x\nend closeCard\n"));
  ASSERT_TRUE(c2_->setScript("on openCard\n  put 1 into x\nend openCard\n"));
  script_ = "on t\n  go card 2\n  go card 1\n  push card 2\n  pop card\n  put 2 into y\nend t\n";
  ASSERT_TRUE(stack_->setScript(script_.c_str()));
  stack_->goCard(c1_, false, false);
  QBtracestack = stack_;
  EXPECT_EQ(send(*stack_->getCurrentCard(), "t"), QBMessageStatus::kHandled);
  QBtracestack = nullptr;
  EXPECT_EQ(globalValue("gLog"), "t 1;t 2;t 3;t 4;t 5;t 6;t 7;done;");
  EXPECT_EQ(stack_->getCurrentCard(), c2_);
  EXPECT_FALSE(QBtracing);
}

TEST_F(NavigationTest, BackAndForthWalkTheHistory) {
  QBrecentcards.clear();
  EXPECT_EQ(from(c3_, "  go card 1\n  go card 2\n  go card 3\n"), "c3");
  stack_->goCard(c3_, false, false);
  EXPECT_EQ(run("  go back 2\n"), QBMessageStatus::kHandled);
  EXPECT_EQ(stack_->getCurrentCard(), c1_);
  EXPECT_EQ(run("  go forth\n"), QBMessageStatus::kHandled);
  EXPECT_EQ(stack_->getCurrentCard(), c2_);
  EXPECT_EQ(run("  go back\n"), QBMessageStatus::kHandled);
  EXPECT_EQ(stack_->getCurrentCard(), c1_);
  // Walking the history adds nothing to it.
  EXPECT_EQ(QBrecentcards.getCount(), 3u);
  EXPECT_EQ(run("  go finish\n"), QBMessageStatus::kHandled);
  EXPECT_EQ(stack_->getCurrentCard(), c3_);
  EXPECT_EQ(run("  go start\n"), QBMessageStatus::kHandled);
  EXPECT_EQ(stack_->getCurrentCard(), c1_);
  // The other words for the same walks.
  EXPECT_EQ(run("  go forward 2\n"), QBMessageStatus::kHandled);
  EXPECT_EQ(stack_->getCurrentCard(), c3_);
  EXPECT_EQ(run("  go backward\n"), QBMessageStatus::kHandled);
  EXPECT_EQ(stack_->getCurrentCard(), c2_);
  EXPECT_EQ(run("  go recent card\n"), QBMessageStatus::kHandled);
  EXPECT_EQ(stack_->getCurrentCard(), c1_);
  EXPECT_EQ(run("  go to the finish card\n"), QBMessageStatus::kHandled);
  EXPECT_EQ(stack_->getCurrentCard(), c3_);
  EXPECT_EQ(QBrecentcards.getCount(), 3u);
}

TEST_F(NavigationTest, ExecErrors) {
  struct Case {
    const char* body;
    const char* error;  // the first error line
  };
  const Case cases[] = {
      // There is no next stack: go fails with no error of its own, the handler's only.
      {"  go next stack\n", "<status 0 240,3,1"},
      {"  go stack (1/0)\n", "227,3,1"},
      {"  go this stack as popup\n", "229,3,1"},
      {"  go card 1 of stack \"stk\" in window \"elsewhere\"\n", "228,3,1"},
      {"  go background (1/0)\n", "225,3,1"},
  };
  for (const Case& c : cases) {
    const std::string got = from(c2_, c.body);
    EXPECT_NE(got.find(c.error), std::string::npos) << c.body << got;
    EXPECT_EQ(stack_->getCurrentCard(), c2_) << c.body;
  }
}

TEST_F(NavigationTest, GoParseErrors) {
  struct Case {
    const char* statement;
    const char* code;
  };
  const Case cases[] = {
      {"go", "159"},
      {"go to", "159"},
      {"go card 1 of stack 2 of card 3", "151"},
      {"go card 1 of background 1 of card 2", "151"},
      {"go button 1", "149"},
      {"go to as modal", "155"},
      {"go card 1 as sideways", "160"},
      {"go card 1 card 2", "158"},
      {"go cards", "158"},
      {"go card (", "150"},
      {"go card 1 in window (", "156"},
  };
  for (const Case& c : cases) expectParseError(c.statement, c.code);
}

TEST_F(NavigationTest, PushAndPop) {
  QBpushedcards.clear();
  EXPECT_EQ(from(c2_, "  push card\n  go card 3\n  pop card\n"), "c2");
  EXPECT_EQ(from(c1_, "  push card 3\n  pop card\n"), "c3");
  EXPECT_EQ(from(c1_, "  push this card\n  go next\n  go next\n  pop card\n"), "c1");
  // The recent card is the one last shown.
  EXPECT_EQ(from(c1_, "  go card 3\n  push recent card\n  go card 1\n  pop card\n"), "c3");
  // Pushed cards come back last first.
  EXPECT_EQ(from(c1_, "  push card 2\n  push card 3\n  pop card\n  pop card\n"), "c2");
  // Into a container the long id goes, and nothing moves.
  EXPECT_EQ(from(c1_, "  push card 3\n  pop card into gOut\n"), "c1");
  EXPECT_EQ(globalValue("gOut"), longId(*c3_));
  EXPECT_EQ(from(c1_, "  put \"x\" into gOut\n  push card 2\n  pop card before gOut\n"), "c1");
  EXPECT_EQ(globalValue("gOut"), longId(*c2_) + "x");
  EXPECT_EQ(QBpushedcards.getCount(), 0u);
}

TEST_F(NavigationTest, PushAndPopErrors) {
  EXPECT_NE(from(c1_, "  push this stack\n").find("462,3,1"), std::string::npos);
  EXPECT_NE(from(c1_, "  push card \"nope\"\n").find("463,3,1"), std::string::npos);
  struct Case {
    const char* statement;
    const char* code;
  };
  const Case cases[] = {
      {"pop", "280"},
      {"pop stack", "280"},
      {"pop card at x", "279"},
      {"pop card into", "278"},
      {"push card (", "298"},
  };
  for (const Case& c : cases) expectParseError(c.statement, c.code);
}

// The queue as lines "name|sound|effect direction speed final".
std::vector<std::string> queued() {
  std::vector<std::string> lines;
  for (const QBEffectRequest* r = QBeffectqueue; r != nullptr; r = r->next) {
    lines.push_back(std::string(r->effectName) + "|" + (r->soundName != nullptr ? r->soundName : "-") + "|" +
                    std::to_string(r->effect) + " " + std::to_string(r->direction) + " " +
                    std::to_string(r->speed) + " " + std::to_string(r->finalImage));
  }
  return lines;
}

TEST_F(NavigationTest, VisualQueuesEffectsInOrder) {
  struct Case {
    const char* body;
    std::vector<std::string> queue;
  };
  const Case cases[] = {
      {"  visual effect dissolve very fast to black\n", {"dissolve|-|17 0 34 37"}},
      {"  visual wipe left slowly\n", {"wipe|-|27 8 31 38"}},
      {"  visual iris open very slow to gray\n", {"iris|-|18 4 30 39"}},
      {"  visual effect plain with sound \"boing\"\n", {"plain|boing|19 0 32 38"}},
      // The effect words may come from a value.
      {"  put \"wipe left slowly\" into tEffect\n  visual effect tEffect\n", {"wipe left slowly|-|27 8 31 38"}},
      {"  put \"zoom in to white\" into tEffect\n  visual tEffect fast\n", {"zoom in to white|-|28 5 33 41"}},
      // Several wait in order; what one read from a value does not stay for the next.
      {"  repeat for each item e in \"wipe left,dissolve\"\n    visual e\n  end repeat\n",
       {"wipe left|-|27 8 32 38", "dissolve|-|17 0 32 38"}},
  };
  for (const Case& c : cases) {
    effect_queue_clear();
    EXPECT_EQ(from(c1_, c.body), "c1") << c.body;
    EXPECT_EQ(queued(), c.queue) << c.body;
  }
  effect_queue_clear();
}

// The next card change takes the queue (with no effect player the card shows at
// once); while the screen is locked the requests wait for a redraw.
TEST_F(NavigationTest, TheNextCardChangeTakesTheQueuedEffects) {
  effect_queue_clear();
  EXPECT_EQ(from(c1_, "  visual wipe left\n  visual dissolve\n"), "c1");
  EXPECT_EQ(queued().size(), 2u);
  EXPECT_EQ(from(c1_, "  go next\n"), "c2");
  EXPECT_EQ(QBeffectqueue, nullptr);
  EXPECT_EQ(from(c1_, "  set the lockScreen to true\n  visual dissolve\n  go next\n"), "c2");
  EXPECT_EQ(queued().size(), 1u);
  QBlockscreen = 0;
  EXPECT_EQ(from(c1_, "  visual iris\n  go card 3\n"), "c3");
  EXPECT_EQ(QBeffectqueue, nullptr);
}

TEST_F(NavigationTest, VisualErrors) {
  EXPECT_NE(from(c1_, "  visual effect (1/0)\n").find("619,3,1"), std::string::npos);
  EXPECT_NE(from(c1_, "  visual dissolve with sound (1/0)\n").find("619,3,1"), std::string::npos);
  EXPECT_EQ(QBeffectqueue, nullptr);
  struct Case {
    const char* statement;
    const char* code;
  };
  const Case cases[] = {
      {"visual", "447"},
      {"visual effect", "447"},
      {"visual dissolve sideways", "447"},
      {"visual dissolve with sound (", "447"},
      {"visual wipe left right", "443"},
  };
  for (const Case& c : cases) expectParseError(c.statement, c.code);
}

// close with a stack: the named one, or the default stack for a word of visual effect.
TEST_F(NavigationTest, CloseClosesAStack) {
  struct Case {
    const char* statement;
  };
  const Case cases[] = {{"close this stack"}, {"close stack \"stk\""}, {"close card window"}, {"close card"}};
  for (const Case& c : cases) {
    if (!stack_->isOpen()) {
      ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    }
    ASSERT_TRUE(stack_->isOpen());
    QBexecerrors.clear();
    run(std::string("  ") + c.statement + "\n");
    EXPECT_EQ(text_of(QBexecerrors.getText()), "") << c.statement;
    EXPECT_FALSE(stack_->isOpen()) << c.statement;
  }
}

TEST_F(NavigationTest, CloseErrors) {
  EXPECT_NE(from(c1_, "  close this card\n").find("108,3,1"), std::string::npos);
  EXPECT_TRUE(stack_->isOpen());
  EXPECT_NE(from(c1_, "  close stack \"nope\"\n").find("108,3,1"), std::string::npos);
  struct Case {
    const char* statement;
    const char* code;
  };
  const Case cases[] = {
      {"close", "52"},
      {"close (", "50"},
  };
  for (const Case& c : cases) expectParseError(c.statement, c.code);
}

}  // namespace
