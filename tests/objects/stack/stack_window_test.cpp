// A stack's window: the rectangle kept by a display without windows, the title bar,
// iconifying, and the tool tip's timing under a virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "controls/button/button.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/propertyids.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "objects/stack/tooltip.h"
#include "platform/files.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/stack_commands.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

double virtual_now = 0;
double virtual_clock() { return virtual_now; }

class StackWindowTest : public StackCommandFixture {
 protected:
  void SetUp() override {
    StackCommandFixture::SetUp();
    virtual_now = 1000;
    QBpending.setClock(virtual_clock);
    stack_ = newStack("stk", 1);
  }

  QBStack* newStack(const char* name, int cards) {
    QBStack* stack = StackCommandFixture::newStack(name);
    for (int i = 0; i < cards; ++i) {
      auto* card = new QBCard;
      card->setId(stack->newObjectId());
      stack->appendCard(card);
    }
    return stack;
  }
  bool drew(const std::string& line) const {
    return std::find(display_.calls.begin(), display_.calls.end(), line) != display_.calls.end();
  }
  // Moves the virtual clock on and delivers what fell due.
  void advance(double seconds) {
    virtual_now += seconds;
    double now = virtual_now;
    double next = now + 3600;
    QBpending.dispatchPending(now, next, true);
  }

  QBStack* stack_ = nullptr;  // owned by the list of main stacks
};

TEST(StackWindowHeadless, OpeningAndSavingKeepsTheRectangle) {
  QBDisplay headless;
  QBscreen = &headless;
  QBStack stack;
  stack.setName("kept");
  stack.setRect(QBRectangle{120, 80, 640, 480});
  ASSERT_TRUE(stack.openWindow(stack.getRect(), QB_MODE_AS_STYLE));
  stack.windowMoved();
  EXPECT_EQ(rect_text(stack.getRect()), "120,80,640,480");
  // The record written while open holds that rectangle, and reads back with it.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("qb_window_rect_" + std::to_string(os_process_id()))).generic_string();
  QBStream* out = os_open_file(path.c_str(), "wb", false, false, 0);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(stack.writeRecord(out), QBIOStatus::kNormal);
  ASSERT_EQ(os_close_file(out), QBIOStatus::kNormal);
  stack.close();
  std::string bytes;
  {
    // Closed before the remove: Windows refuses to delete a file that is open.
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  bytes.push_back('\0');  // the tag that ends the stack's children in a file
  std::filesystem::remove(path);
  ASSERT_FALSE(bytes.empty());
  QBStack copy;
  QBStream* in = os_open_memory_stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
  os_seek_set(in, 1);
  ASSERT_EQ(copy.readRecord(in, "2.4", static_cast<uint8_t>(bytes[0])), QBIOStatus::kNormal);
  os_close_file(in);
  EXPECT_EQ(rect_text(copy.getRect()), "120,80,640,480");
  QBscreen = nullptr;
}

// A stack without cards opens on a new one; when there is no memory for it, the
// stack says so and stays closed, without a window.
TEST_F(StackWindowTest, AStackWithoutCardsAndNoMemoryForOneStaysClosed) {
  QBStack* bare = newStack("bare", 0);
  QBexecerrors.clear();
  engine_fail_allocation_at(1);  // the card's
  const bool opened = bare->openWindow(bare->getRect(), QB_MODE_AS_STYLE);
  engine_fail_allocations_from(0);
  engine_restore_reserves();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(bare->isOpen());
  EXPECT_EQ(bare->getCards(), nullptr);
  EXPECT_EQ(bare->getWindow(), nullptr);
  EXPECT_EQ(text_of(QBexecerrors.getText()).rfind("1,", 0), 0u) << text_of(QBexecerrors.getText());
  QBexecerrors.clear();
  ASSERT_TRUE(bare->openWindow(bare->getRect(), QB_MODE_AS_STYLE));
  EXPECT_TRUE(bare->isOpen());
  EXPECT_NE(bare->getCurrentCard(), nullptr);
}

TEST_F(StackWindowTest, AWindowMovedByTheUserMovesTheStack) {
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  display_.moveWindow(stack_->getWindow(), QBRectangle{30, 40, 256, 256});
  stack_->windowMoved();
  EXPECT_EQ(rect_text(stack_->getRect()), "30,40,256,256");
  EXPECT_TRUE((stack_->getState() & QB_STACK_PLACED) != 0);
  // A new size makes a "resizeStack" and gives the card the size.
  display_.moveWindow(stack_->getWindow(), QBRectangle{30, 40, 300, 200});
  stack_->windowMoved();
  EXPECT_EQ(rect_text(stack_->getCurrentCard()->getRect()), "0,0,300,200");
}

TEST_F(StackWindowTest, TitleByModeCardsAndLabel) {
  struct Case {
    const char* what;
    int cards;
    int current;  // 1 based
    bool cant_modify;
    const char* label;
    const char* title;
  };
  const Case cases[] = {
      {"one card, editable", 1, 1, false, nullptr, "setTitle w1 s *"},
      {"three cards on the second", 3, 2, false, nullptr, "setTitle w1 s (2) *"},
      {"locked, three cards", 3, 3, true, nullptr, "setTitle w1 s (3)"},
      {"locked, one card", 1, 1, true, nullptr, "setTitle w1 s"},
      {"a label", 3, 2, false, "Label", "setTitle w1 Label"},
  };
  for (const Case& c : cases) {
    reset_stack_globals();
    QBRecordingDisplay display;
    QBscreen = &display;
    QBStack* stack = newStack("s", c.cards);
    stack->setFlag(c.cant_modify, QB_STACK_CANT_MODIFY);
    if (c.label != nullptr) stack->setTitle(c.label);
    QBCard* card = stack->getCards();
    for (int i = 1; i < c.current; ++i) card = qb_next(card);
    stack->setCurrentCard(card);
    ASSERT_TRUE(stack->openWindow(stack->getRect(), QB_MODE_AS_STYLE));
    EXPECT_NE(std::find(display.calls.begin(), display.calls.end(), c.title), display.calls.end()) << c.what;
    reset_stack_globals();
    QBscreen = &display_;
  }
}

TEST_F(StackWindowTest, IconifiedStacksAreCountedFromTheStacksThemselves) {
  QBStack* other = newStack("other", 1);
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_TRUE(other->openWindow(other->getRect(), QB_MODE_AS_STYLE));
  stack_->iconify();
  stack_->iconify();  // already iconified: nothing more
  EXPECT_EQ(QBstacks.iconifiedCount(), 1u);
  EXPECT_EQ(stack_->getMode(), QB_MODE_ICONIC);
  EXPECT_EQ(stack_->getWindow(), nullptr);
  // The iconic property sets the bit first: the window event after it changes nothing.
  ASSERT_EQ(other->setPropertyText(QB_P_ICONIC, "true"_qb), QBEvalStatus::kOk);
  EXPECT_TRUE(drew("iconifyWindow w2"));
  other->iconify();
  EXPECT_EQ(QBstacks.iconifiedCount(), 2u);
  // Closing an iconified stack takes it out of the count; it never goes below zero.
  other->close();
  EXPECT_EQ(QBstacks.iconifiedCount(), 1u);
  stack_->uniconify();
  stack_->uniconify();
  EXPECT_EQ(QBstacks.iconifiedCount(), 0u);
  EXPECT_EQ(stack_->getMode(), QB_MODE_TOPLEVEL);
}

class TooltipTest : public StackWindowTest {
 protected:
  void SetUp() override {
    StackWindowTest::SetUp();
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    QBtooltip = new QBTooltip;
  }

  // A control on the stack's card that the pointer rests on.
  QBTestObject button_{QB_TYPE_BUTTON, "button", nullptr, 5, "btn"};
};

TEST_F(TooltipTest, ShowsAfterTheDelayAndClosesAfterTheDisplayTime) {
  button_.setOwner(stack_->getCurrentCard());
  QBtooltip->setText("Hello");
  QBtooltip->arm(10, 20, &button_);
  advance(0.4);
  EXPECT_FALSE(QBtooltip->isOpen());
  display_.calls.clear();
  advance(0.1);
  ASSERT_TRUE(QBtooltip->isOpen());
  EXPECT_EQ(QBtooltip->getMode(), QB_MODE_TOOLTIP);
  EXPECT_TRUE(drew("drawString 4,16 Hello"));
  // Below the pointer's 16-pixel square, as wide as the text and its margins.
  EXPECT_EQ(rect_text(QBtooltip->getRect()), "10,36,48,19");
  advance(4.9);
  EXPECT_TRUE(QBtooltip->isOpen());
  advance(0.1);
  EXPECT_FALSE(QBtooltip->isOpen());
  // Resting again on the same text shows nothing until the text changes.
  QBtooltip->arm(10, 20, &button_);
  advance(1);
  EXPECT_FALSE(QBtooltip->isOpen());
  QBtooltip->setText("Other");
  advance(0.5);
  EXPECT_TRUE(QBtooltip->isOpen());
}

TEST_F(TooltipTest, ADelayOfZeroShowsNone) {
  button_.setOwner(stack_->getCurrentCard());
  QBtooltipdelay = 0;
  QBtooltip->setText("Hello");
  QBtooltip->arm(10, 20, &button_);
  advance(10);
  EXPECT_FALSE(QBtooltip->isOpen());
  EXPECT_EQ(QBpending.count(), 0u);
}

TEST_F(TooltipTest, KeepsItsOwnCopyOfTheText) {
  button_.setOwner(stack_->getCurrentCard());
  std::string text = "Shown";
  QBtooltip->setText(text.c_str());
  text.assign(64, 'x');
  text.clear();
  text.shrink_to_fit();
  QBtooltip->arm(0, 0, &button_);
  advance(0.5);
  ASSERT_TRUE(QBtooltip->isOpen());
  EXPECT_STREQ(QBtooltip->getText(), "Shown");
  // A new text while shown redraws it at once, with its own size.
  display_.calls.clear();
  QBtooltip->setText("Longer text");
  EXPECT_TRUE(QBtooltip->isOpen());
  EXPECT_TRUE(drew("drawString 4,16 Longer text"));
  EXPECT_EQ(QBtooltip->getRect().width, 11 * 8 + 8);
  // No text closes it and cancels its timers.
  QBtooltip->setText(nullptr);
  EXPECT_FALSE(QBtooltip->isOpen());
  EXPECT_EQ(QBpending.count(), 0u);
}

TEST_F(TooltipTest, ThePointerRestingOnAControlShowsItsToolTipInBrowseOnly) {
  QBCard* card = stack_->getCurrentCard();
  auto place = [&](const QBRectangle& rect, const char* tip) {
    auto* button = new QBButton;
    button->setId(stack_->newObjectId());
    button->setRect(rect);
    stack_->addControl(button);
    card->addControl(button);
    button->open();
    EXPECT_EQ(button->setPropertyText(QB_P_TOOL_TIP, QBString::fromCString(tip)), QBEvalStatus::kOk);
    return button;
  };
  QBButton* first = place(QBRectangle{10, 10, 80, 20}, "Press me");
  place(QBRectangle{10, 40, 80, 20}, "Other");
  ASSERT_TRUE(card->mouseMove(20, 15));
  advance(0.5);
  ASSERT_TRUE(QBtooltip->isOpen());
  EXPECT_STREQ(QBtooltip->getText(), "Press me");
  // A new toolTip of the control under the pointer shows at once.
  ASSERT_EQ(first->setPropertyText(QB_P_TOOL_TIP, "Changed"_qb), QBEvalStatus::kOk);
  EXPECT_STREQ(QBtooltip->getText(), "Changed");
  // Off the controls the tip goes; with the pointer tool no control gives one.
  card->mouseMove(200, 200);
  EXPECT_FALSE(QBtooltip->isOpen());
  QBtool = QB_TOOL_POINTER;
  card->mouseMove(20, 45);
  advance(1);
  EXPECT_FALSE(QBtooltip->isOpen());
  QBtool = QB_TOOL_BROWSE;
}

// The shown tip's window goes when the pointer leaves the stack's window or moves
// onto a control without a tip.
TEST_F(TooltipTest, ThePointerLeavingTakesTheShownTipAway) {
  QBCard* card = stack_->getCurrentCard();
  auto* button = new QBButton;
  button->setId(stack_->newObjectId());
  button->setRect(QBRectangle{10, 10, 80, 20});
  stack_->addControl(button);
  card->addControl(button);
  button->open();
  ASSERT_EQ(button->setPropertyText(QB_P_TOOL_TIP, "Tip"_qb), QBEvalStatus::kOk);
  auto* plain = new QBButton;
  plain->setId(stack_->newObjectId());
  plain->setRect(QBRectangle{10, 40, 80, 20});
  stack_->addControl(plain);
  card->addControl(plain);
  plain->open();
  const struct {
    const char* what;
    std::function<void()> leave;
  } cases[] = {
      {"out of the window", [&] { stack_->mouseLeave(); }},
      {"onto a control without a tip", [&] { card->mouseMove(20, 45); }},
  };
  for (const auto& c : cases) {
    QBmousestack = stack_;
    card->mouseMove(20, 15);
    advance(0.5);
    ASSERT_TRUE(QBtooltip->isOpen()) << c.what;
    const QBDrawable* window = QBtooltip->getWindow();
    ASSERT_NE(window, nullptr);
    const std::string hidden = "hideWindow w" + std::to_string(window->handle);
    display_.calls.clear();
    c.leave();
    EXPECT_FALSE(QBtooltip->isOpen()) << c.what;
    EXPECT_TRUE(drew(hidden)) << c.what;
    EXPECT_EQ(QBpending.count(), 0u) << c.what;
    card->mouseMove(200, 200);
  }
}

TEST_F(TooltipTest, AControlThatGoesLeavesNoOwner) {
  button_.setOwner(stack_->getCurrentCard());
  QBtooltip->setText("Hello");
  QBtooltip->arm(0, 0, &button_);
  QBtooltip->forgetOwner(&button_);
  advance(1);
  EXPECT_FALSE(QBtooltip->isOpen());
}

}  // namespace
