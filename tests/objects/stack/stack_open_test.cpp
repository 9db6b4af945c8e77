// Opening, closing and going from card to card through a recording display: the
// whole order of the messages scripts see, the locks that hold them back, and what
// reaches the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "objects/base/globals.h"
#include "objects/control/group.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "support/stack_commands.h"

namespace {

// A front script that notes every message with the name of its target, and fails
// the one it is told to.
class MessageLog : public QBObject {
 public:
  std::vector<std::string> lines;
  // Compared exactly with the message name. Empty by default, which matches no named message; once
  // set it stays set, so later messages of that name fail too.
  std::string fail;  // a message answered with an error
  // Runs inside handleMessage, after the line is logged and before the status goes back, so a test
  // can act on the stack in the middle of a change.
  std::function<void(const std::string&)> on_message;

  // Writes "message target", such as "closeCard c1", and answers kNotHandled unless the name
  // equals `fail`. The name is built from pointer and length, so it needs no terminating zero.
  QBMessageStatus handleMessage(uint16_t, const QBString& name, QBParameter*, bool, bool) override {
    const std::string message(name.sptr, name.length);
    // Adding a null pointer to a std::string is undefined, so a missing target or a target without
    // a name is written as "?".
    const char* target = QBtargetobject != nullptr && QBtargetobject->getName() != nullptr ? QBtargetobject->getName() : "?";
    lines.push_back(message + " " + target);
    // The line is already logged here, so messages that the callback sets off come after the one
    // that caused them.
    if (on_message) on_message(message);
    return message == fail ? QBMessageStatus::kError : QBMessageStatus::kNotHandled;
  }
};

using Lines = std::vector<std::string>;

// The three cards are c1, c2 and c3. The first two share a background and c3 has another, which is
// why a move to or from c3 also brings background messages.
class StackOpenTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    // The log goes in front once the base fixture is set up, so it holds nothing from building the
    // stack.
    insertFront(log_);
  }

  // Opens the stack and forgets what that logged and drew.
  void opened() {
    // A failed ASSERT in a helper leaves only the helper: the calling test runs on, with its logs
    // not cleared.
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    log_.lines.clear();
    display_.calls.clear();
  }
  // The number comes back through the reference argument, not as a return value.
  uint16_t cards() {
    uint16_t count = 0;
    stack_->count(QB_TYPE_CARD, 0, nullptr, count);
    return count;
  }
  // Hands over the log and empties it, so each call gives just what was sent since the last one.
  std::vector<std::string> taken() {
    std::vector<std::string> lines = log_.lines;
    log_.lines.clear();
    return lines;
  }

  MessageLog log_;
};

// The three preOpen messages all come before the first open message, and each group runs stack,
// background, card. Even the stack and background messages have the current card as their target.
TEST_F(StackOpenTest, OpeningSendsTheOpenMessagesInOrder) {
  EXPECT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  EXPECT_EQ(taken(), (Lines{"preOpenStack c1", "preOpenBackground c1", "preOpenCard c1", "openStack c1",
                            "openBackground c1", "openCard c1"}));
  EXPECT_EQ(stack_->getMode(), QB_MODE_TOPLEVEL);
  EXPECT_TRUE(QBstacks.contains(stack_));
  EXPECT_EQ(QBtopstack, stack_);
  EXPECT_EQ(QBstaticdefaultstack, stack_);
  EXPECT_EQ(display_.liveWindows(), 1u);
  EXPECT_EQ(QBrecentcards.peek(QBCardListMove::finish, 0), c1_);
}

// Each case opens a stack of its own, so no property set for one case reaches the next.
TEST_F(StackOpenTest, TheWindowIsToldWhetherTheDecorationsWereSet) {
  const struct {
    uint16_t property;
    const char* text;
    const char* decorations;  // as the display is told them
  } cases[] = {
      {QB_P_DECORATIONS, "default", "decorations 0"},
      // Set to nothing is no frame at all, not the default frame.
      {QB_P_DECORATIONS, "", "decorations 0 set"},
      {QB_P_DECORATIONS, "title,close", "decorations 17 set"},
      {QB_P_WINDOW_SHAPE, "7", "decorations 32 set"},
  };
  for (const auto& c : cases) {
    QBStack* stack = newStack("framed");
    // The stack gets its card up front; openWindow would otherwise make one itself.
    newCard(stack, "c");
    stack->setRect(QBRectangle{40, 50, 300, 200});
    ASSERT_EQ(stack->setPropertyText(c.property, QBString::fromCString(c.text)), QBEvalStatus::kOk) << c.text;
    // Emptied just before opening, so that the first call recorded is the createWindow.
    display_.calls.clear();
    ASSERT_TRUE(stack->openWindow(stack->getRect(), QB_MODE_AS_STYLE));
    ASSERT_FALSE(display_.calls.empty());
    // The display numbers its windows from 1 and each case creates one, so the third case, at
    // index 2, expects "w3". The subtraction needs `c` to be a reference into the array; a copy
    // would have an unrelated address.
    const std::string window = " w" + std::to_string(&c - cases + 1);
    EXPECT_EQ(display_.calls.front(), "createWindow 40,50,300,200 mode 1 style 0 " + std::string(c.decorations) + window)
        << c.text;
    stack->close();
  }
}

TEST_F(StackOpenTest, OpeningShowsTheWindowWithTitleAndCard) {
  // The window is created at 40,50 with a size of 300 by 200, while the card is drawn in the
  // window's own coordinates: 0,0 with the same size.
  stack_->setRect(QBRectangle{40, 50, 300, 200});
  display_.calls.clear();
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  const std::vector<std::string> calls = display_.calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "createWindow 40,50,300,200 mode 1 style 0 decorations 0 w1");
  auto has = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line) != calls.end(); };
  EXPECT_TRUE(has("setTitle w1 stk (1) *"));
  EXPECT_TRUE(has("showWindow w1"));
  EXPECT_TRUE(has("beginCard 0,0,300,200"));
}

// Asked for "as style", the stack takes its mode from the style bits: 0 gives toplevel, 1
// modeless, 2 palette. A mode asked for by name wins over the style, as in the last case, but
// cantModify turns toplevel into locked either way.
TEST_F(StackOpenTest, ModeFromStyleAndCantModify) {
  struct Case {
    uint16_t style;
    bool cant_modify;
    uint16_t asked;
    uint16_t mode;
  };
  const Case cases[] = {
      {0, false, QB_MODE_AS_STYLE, QB_MODE_TOPLEVEL}, {1, false, QB_MODE_AS_STYLE, QB_MODE_MODELESS},
      {2, false, QB_MODE_AS_STYLE, QB_MODE_PALETTE},  {0, true, QB_MODE_TOPLEVEL, QB_MODE_LOCKED},
      {0, true, QB_MODE_AS_STYLE, QB_MODE_LOCKED},    {2, false, QB_MODE_MODELESS, QB_MODE_MODELESS},
  };
  for (const Case& c : cases) {
    // Clearing comes first because setting a flag only adds bits: style 2 after style 1 would
    // otherwise leave 3. It is also the only step that gives style 0, since setting no bits
    // changes nothing.
    stack_->setFlag(false, QB_STACK_STYLE | QB_STACK_CANT_MODIFY);
    stack_->setFlag(true, c.style);
    stack_->setFlag(c.cant_modify, QB_STACK_CANT_MODIFY);
    EXPECT_TRUE(stack_->openWindow(stack_->getRect(), c.asked));
    EXPECT_EQ(stack_->getMode(), c.mode) << c.style << " " << c.asked;
    // Without the close, the next case would meet an open stack and take the path for reopening.
    stack_->close();
    EXPECT_EQ(stack_->getMode(), 0);
  }
}

// The style resolves to the mode the stack already has, so no message is sent and the window is
// neither created nor drawn again.
TEST_F(StackOpenTest, ReopeningInTheSameModeOnlyRaises) {
  opened();
  EXPECT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  EXPECT_TRUE(taken().empty());
  EXPECT_EQ(display_.take(), "raiseWindow w1\nsetInputFocus w1");
}

// The old window closes without its close messages, then the full opening sequence follows. The
// message lock has to be off again afterwards, or scripts would stop hearing anything.
TEST_F(StackOpenTest, AnotherModeClosesQuietlyAndReopens) {
  opened();
  EXPECT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_MODELESS));
  EXPECT_EQ(taken(), (Lines{"preOpenStack c1", "preOpenBackground c1", "preOpenCard c1", "openStack c1",
                            "openBackground c1", "openCard c1"}));
  EXPECT_EQ(stack_->getMode(), QB_MODE_MODELESS);
  EXPECT_FALSE(QBlockmessages);
  // The window of the old mode went; the new one is the only one.
  EXPECT_EQ(display_.liveWindows(), 1u);
}

// Closing runs from the inside out: card, background, stack. The focusOut comes last, after
// closeStack.
TEST_F(StackOpenTest, ClosingSendsTheCloseMessagesAndLeavesTheList) {
  opened();
  stack_->close();
  EXPECT_EQ(taken(), (Lines{"closeCard c1", "closeBackground c1", "closeStack c1", "focusOut c1"}));
  EXPECT_FALSE(stack_->isOpen());
  EXPECT_FALSE(QBstacks.contains(stack_));
  EXPECT_EQ(QBtopstack, nullptr);
  EXPECT_NE(std::find(display_.calls.begin(), display_.calls.end(), "hideWindow w1"), display_.calls.end());
  // Closing a closed stack does nothing.
  stack_->close();
  EXPECT_TRUE(taken().empty());
}

TEST_F(StackOpenTest, DestroyWindowGoesWithTheClose) {
  stack_->setFlag(true, QB_STACK_DESTROY_WINDOW);
  // Only the first stack of a standalone keeps its window.
  dispatcher_.setFlag(true, QB_DISPATCH_HOME_LOADED);
  opened();
  stack_->close();
  EXPECT_EQ(display_.liveWindows(), 0u);
}

// The old card's close messages come first, then the preOpen messages of the new one, then
// focusOut for the old card, and last the open messages. Background messages appear only when the
// two cards have different backgrounds.
TEST_F(StackOpenTest, GoingBetweenCards) {
  struct Case {
    const char* what;
    uint16_t ordinal;
    // Points to the fixture's members, so the card is looked up when the case runs.
    QBCard** from;
    QBCard** to;
    Lines messages;
  };
  const Case cases[] = {
      {"next, same background", QB_ORDINAL_NEXT, &c1_, &c2_, {"closeCard c1", "preOpenCard c2", "focusOut c1", "openCard c2"}},
      {"previous, same background", QB_ORDINAL_PREVIOUS, &c2_, &c1_, {"closeCard c2", "preOpenCard c1", "focusOut c2", "openCard c1"}},
      {"next, another background",
       QB_ORDINAL_NEXT,
       &c2_,
       &c3_,
       {"closeCard c2", "closeBackground c2", "preOpenBackground c3", "preOpenCard c3", "focusOut c2",
        "openBackground c3", "openCard c3"}},
      {"next from the last is the first",
       QB_ORDINAL_NEXT,
       &c3_,
       &c1_,
       {"closeCard c3", "closeBackground c3", "preOpenBackground c1", "preOpenCard c1", "focusOut c3",
        "openBackground c1", "openCard c1"}},
      {"last", QB_ORDINAL_LAST, &c1_, &c3_,
       {"closeCard c1", "closeBackground c1", "preOpenBackground c3", "preOpenCard c3", "focusOut c1",
        "openBackground c3", "openCard c3"}},
      {"first", QB_ORDINAL_FIRST, &c2_, &c1_, {"closeCard c2", "preOpenCard c1", "focusOut c2", "openCard c1"}},
      {"this card again", QB_ORDINAL_THIS, &c2_, &c2_, {}},
  };
  opened();
  for (const Case& c : cases) {
    // Puts the stack on the starting card, since next, previous and this count from the current
    // card. The messages of this move are thrown away.
    stack_->goCard(*c.from, false, false);
    log_.lines.clear();
    QBCard* card = stack_->cardByOrdinal(c.ordinal, QBString(), QB_TYPE_CARD);
    ASSERT_EQ(card, *c.to) << c.what;
    EXPECT_TRUE(stack_->goCard(card, true, false)) << c.what;
    EXPECT_EQ(taken(), c.messages) << c.what;
    EXPECT_EQ(stack_->getCurrentCard(), *c.to) << c.what;
    EXPECT_TRUE((*c.to)->isOpen()) << c.what;
    // Going to the card already shown sends nothing and leaves it open, so there is no old card to
    // find closed.
    if (*c.from != *c.to) {
      EXPECT_FALSE((*c.from)->isOpen()) << c.what;
    }
  }
}

// The lock holds back the messages but not the work: the stack still opens, changes card and
// closes.
TEST_F(StackOpenTest, LockMessagesSendsNothing) {
  QBlockmessages = true;
  EXPECT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  EXPECT_TRUE(stack_->goCard(c3_, true, false));
  EXPECT_EQ(stack_->getCurrentCard(), c3_);
  stack_->close();
  EXPECT_TRUE(taken().empty());
  // The lock is global and would silence the tests that follow.
  QBlockmessages = false;
}

TEST_F(StackOpenTest, LockScreenHoldsTheRedrawUntilUnlocked) {
  opened();
  // Two moves under the lock must end in one redraw, of the last card only: one beginCard, and a
  // title with the number 3 for c3.
  QBlockscreen = 1;
  stack_->goCard(c2_, true, false);
  stack_->goCard(c3_, true, false);
  // Nothing of the cards reaches the window while locked.
  for (const std::string& line : display_.calls) EXPECT_EQ(line.rfind("beginCard", 0), std::string::npos) << line;
  // From here the counts cover only what redrawAll draws.
  display_.calls.clear();
  QBlockscreen = 0;
  QBstacks.redrawAll(false);
  const std::vector<std::string> calls = display_.calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "beginCard 0,0,256,256"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "setTitle w1 stk (3) *"), 1);
  display_.calls.clear();
  // The first call used up the pending redraw, so a second one has nothing to draw.
  QBstacks.redrawAll(false);
  EXPECT_TRUE(display_.calls.empty());
}

// An error from closeCard stops the move before anything has changed: c1 stays current and c2
// never hears preOpenCard.
TEST_F(StackOpenTest, AFailingCloseCardKeepsTheOldCard) {
  opened();
  log_.fail = "closeCard";
  EXPECT_FALSE(stack_->goCard(c2_, true, false));
  EXPECT_EQ(stack_->getCurrentCard(), c1_);
  const Lines lines = taken();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "closeCard c1");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "preOpenCard c2"), 0);
}

// One step later than closeCard the move can no longer be taken back: c1 is already closed and c2
// is current, although goCard reports failure.
TEST_F(StackOpenTest, AFailingPreOpenCardLeavesTheNewCardCurrent) {
  opened();
  log_.fail = "preOpenCard";
  EXPECT_FALSE(stack_->goCard(c2_, true, false));
  EXPECT_EQ(stack_->getCurrentCard(), c2_);
  EXPECT_FALSE(c1_->isOpen());
}

// A false result does not mean a closed stack. No further open message is sent, but the stack
// counts as open and its window is shown.
TEST_F(StackOpenTest, AFailingPreOpenStackStopsTheOpening) {
  log_.fail = "preOpenStack";
  EXPECT_FALSE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  EXPECT_EQ(taken(), (Lines{"preOpenStack c1"}));
  EXPECT_TRUE(stack_->isOpen());
  EXPECT_TRUE(std::find(display_.calls.begin(), display_.calls.end(), "showWindow w1") != display_.calls.end());
}

TEST_F(StackOpenTest, AHandlerThatGoesElsewhereEndsTheChangeQuietly) {
  opened();
  bool went = false;
  log_.on_message = [&](const std::string& message) {
    if (message != "closeCard" || went) return;
    // Set before the inner goCard, which may send closeCard itself and would come back into this
    // callback.
    went = true;
    stack_->goCard(c3_, false, false);
  };
  // The result is true although c2 was never reached: the handler's own move to c3 stands and the
  // outer one gives way without an error.
  EXPECT_TRUE(stack_->goCard(c2_, true, false));
  EXPECT_EQ(stack_->getCurrentCard(), c3_);
  // The callback refers to locals of this test, while the log lives on until the fixture is gone.
  log_.on_message = nullptr;
}

// On a closed stack goCard only chooses the card and sends nothing. The messages come with
// openWindow, without any for a background because o1 has none.
TEST_F(StackOpenTest, GoingToACardOfAnotherStack) {
  opened();
  auto* other = new QBStack;
  other->setName("other");
  other->setOwner(&dispatcher_);
  QBStack::addMainStack(other);
  auto* card = new QBCard;
  card->setName("o1");
  card->setId(other->newObjectId());
  other->appendCard(card);
  // What the go command does: the other stack opens at its card.
  other->goCard(card, true, false);
  EXPECT_TRUE(taken().empty());
  EXPECT_TRUE(other->openWindow(other->getRect(), QB_MODE_AS_STYLE));
  EXPECT_EQ(taken(), (Lines{"preOpenStack o1", "preOpenCard o1", "openStack o1", "openCard o1"}));
  EXPECT_EQ(QBtopstack, other);
  EXPECT_EQ(display_.liveWindows(), 2u);
}

TEST_F(StackOpenTest, ModalWindowWaitsUntilClosed) {
  struct Closer : QBObject {
    QBStack* stack = nullptr;
    // Runs while openWindow is still waiting, which is what lets that call return.
    void timer(const char*, QBParameter*) override { stack->close(); }
  };
  stack_->setFlag(true, 3);  // modal
  // Without a user interface nothing could close it: the opener goes on at once.
  EXPECT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  EXPECT_TRUE(stack_->isOpen());
  // An open stack would only be raised by the next openWindow, so it has to be closed before the
  // waiting case.
  stack_->close();
  // With one, the opener waits for the event that closes it.
  display_.user_interface = true;
  Closer closer;
  closer.stack = stack_;
  static constexpr char kClose[] = "close";
  // Queued before the opening, because openWindow does not return until something has closed the
  // stack.
  QBpending.addMessage(&closer, kClose, 0);
  // True says that the opening worked, not that the stack is still open: it was closed during the
  // wait.
  EXPECT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  EXPECT_FALSE(stack_->isOpen());
}

// Repeated calls send nothing more. The first focusIn brings no resumeStack, since the stack was
// not suspended before; the second does, after a suspendStack.
TEST_F(StackOpenTest, FocusSuspendsAndResumes) {
  opened();
  stack_->focusIn();
  EXPECT_EQ(QBfocusedstack, stack_);
  // A card where no control takes the focus gets it itself.
  EXPECT_EQ(taken(), (Lines{"focusIn c1"}));
  stack_->focusIn();  // focused already: nothing more
  stack_->focusOut();
  stack_->focusOut();
  EXPECT_EQ(QBfocusedstack, nullptr);
  stack_->focusIn();
  EXPECT_EQ(taken(), (Lines{"suspendStack c1", "focusOut c1", "resumeStack c1", "focusIn c1"}));
  // A stack with the focus gives it to the new card when it goes there.
  EXPECT_TRUE(stack_->goCard(c2_, true, false));
  EXPECT_TRUE((stack_->getState() & QB_STACK_FOCUSED) != 0);
  // Closing forgets the focus.
  stack_->close();
  EXPECT_EQ(QBfocusedstack, nullptr);
}

TEST_F(StackOpenTest, CardsByOrdinalWithFilters) {
  // With c2 as the one marked card, the marked cases find c2 or nothing.
  c2_->setMarked(true);
  struct Case {
    const char* what;
    bool marked_only;
    // The id of the background the card must have; 0 sets no filter.
    uint32_t background;
    uint16_t ordinal;
    // Read for the expression and id cases; the other ordinals leave it empty.
    std::string text;
    QBCard** card;  // null: none
  };
  // Of the three cards only c3 has this background, so "next" from c1 passes over c2.
  uint32_t b2 = b2_->getId();
  const Case cases[] = {
      {"number 2", false, 0, QB_ORDINAL_EXPRESSION, "2", &c2_},
      {"number 0", false, 0, QB_ORDINAL_EXPRESSION, "0", nullptr},
      {"number 4", false, 0, QB_ORDINAL_EXPRESSION, "4", nullptr},
      {"by name", false, 0, QB_ORDINAL_EXPRESSION, "c3", &c3_},
      {"window", false, 0, QB_ORDINAL_EXPRESSION, "WINDOW", &c1_},
      {"by id", false, 0, QB_ORDINAL_ID, std::to_string(c3_->getId()), &c3_},
      {"by a bad id", false, 0, QB_ORDINAL_ID, "x", nullptr},
      {"middle", false, 0, QB_ORDINAL_MIDDLE, "", &c2_},
      {"third", false, 0, QB_ORDINAL_FIRST + 2, "", &c3_},
      {"marked: next", true, 0, QB_ORDINAL_NEXT, "", &c2_},
      {"marked: first", true, 0, QB_ORDINAL_FIRST, "", &c2_},
      {"marked: number 2", true, 0, QB_ORDINAL_EXPRESSION, "2", nullptr},
      {"marked: an unmarked id", true, 0, QB_ORDINAL_ID, std::to_string(c3_->getId()), nullptr},
      {"background: last", false, b2, QB_ORDINAL_LAST, "", &c3_},
      {"background: next", false, b2, QB_ORDINAL_NEXT, "", &c3_},
      {"another type", false, 0, QB_ORDINAL_FIRST, "", nullptr},
  };
  for (const Case& c : cases) {
    // Both filters stay on the stack until changed, so each case sets both. Numbers count only the
    // cards that pass: with c2 alone marked, number 2 finds none.
    stack_->setMarkedOnly(c.marked_only);
    stack_->setBackgroundFilter(c.background);
    // The label itself selects the group type, so rewording it would turn this case into a plain
    // search for the first card.
    const uint16_t type = std::string(c.what) == "another type" ? QB_TYPE_GROUP : QB_TYPE_CARD;
    QBCard* found = stack_->cardByOrdinal(c.ordinal, QBString(c.text.data(), static_cast<uint32_t>(c.text.size())), type);
    EXPECT_EQ(found, c.card != nullptr ? *c.card : nullptr) << c.what;
  }
  // With marked-only on and no card marked, "next" gives none.
  c2_->setMarked(false);
  stack_->setMarkedOnly(true);
  stack_->setBackgroundFilter(0);
  EXPECT_EQ(stack_->cardByOrdinal(QB_ORDINAL_NEXT, QBString(), QB_TYPE_CARD), nullptr);
}

TEST_F(StackOpenTest, AStackWithoutCardsOpensWithAFreshOne) {
  auto* bare = new QBStack;
  bare->setName("bare");
  bare->setOwner(&dispatcher_);
  QBStack::addMainStack(bare);
  EXPECT_TRUE(bare->openWindow(bare->getRect(), QB_MODE_AS_STYLE));
  ASSERT_NE(bare->getCurrentCard(), nullptr);
  EXPECT_EQ(bare->getCurrentCard()->getId(), 1002u);
}

// A new card goes in after the current one and becomes current, giving c1, new, c2, c3. Deleting
// it moves on to the next card, c2.
TEST_F(StackOpenTest, AddingAndDeletingCards) {
  opened();
  auto* added = new QBCard;
  added->setName("new");
  added->setId(stack_->newObjectId());
  stack_->addCard(added);
  EXPECT_EQ(stack_->getCurrentCard(), added);
  EXPECT_EQ(qb_next(c1_), added);
  EXPECT_EQ(taken().back(), "newCard new");
  stack_->deleteCard(added);
  EXPECT_EQ(stack_->getCurrentCard(), c2_);
  EXPECT_EQ(cards(), 3);
  // deleteCard takes the card out of the stack but does not free it; that is left to the caller,
  // here and in the loop below.
  delete added;
  // Deleting every card leaves a fresh one.
  for (QBCard* card : {c1_, c2_, c3_}) {
    // c1 goes while c2 is current, then c2 gives way to c3, and with c3 gone the stack makes a
    // card of its own. The fixture's three card pointers must not be used after this.
    stack_->deleteCard(card);
    delete card;
  }
  ASSERT_NE(stack_->getCurrentCard(), nullptr);
  EXPECT_EQ(cards(), 1);
  EXPECT_TRUE(stack_->getCurrentCard()->isOpen());
}

}  // namespace
