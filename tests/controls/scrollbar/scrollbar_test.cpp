// Scrollbars driven by keys, the mouse and the repeat timer: the part a press takes,
// the messages each step sends, the ends reached by Home and by Shift on an arrow,
// the fill of a progress bar, and ranges and sizes of nothing that must not move
// the thumb.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/scrollbar/scrollbar.h"
#include "core/base/error.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

enum : uint16_t {
  kStyle = 360,
  kThumbSize = 433,
  kThumbPosition = 434,
  kLineIncrement = 435,
  kPageIncrement = 436,
  kStartValue = 438,
  kEndValue = 439,
};

enum : uint32_t {
  kKeyHome = 0xFF50,
  kKeyUp = 0xFF52,
  kKeyDown = 0xFF54,
  kKeyNext = 0xFF56,
  kKeyEnd = 0xFF57,
};

constexpr uint16_t kShift = 1;

class ScrollbarTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    bar_ = new QBScrollbar;
    bar_->setName("s");
    bar_->setId(stack_->newObjectId());
    stack_->addControl(bar_);
    c1_->addControl(bar_);
    // 200 x 20: arrows of 20 at each end, the track between.
    bar_->setRect(QBRectangle{10, 10, 200, 20});
    ASSERT_TRUE(bar_->setScript(
        "on scrollbarLineInc v\nnoteIt \"lineInc\" && v\nend scrollbarLineInc\n"
        "on scrollbarLineDec v\nnoteIt \"lineDec\" && v\nend scrollbarLineDec\n"
        "on scrollbarPageInc v\nnoteIt \"pageInc\" && v\nend scrollbarPageInc\n"
        "on scrollbarBeginning v\nnoteIt \"beginning\" && v\nend scrollbarBeginning\n"
        "on scrollbarEnd v\nnoteIt \"end\" && v\nend scrollbarEnd\n"
        "on scrollbarDrag v\nnoteIt \"drag\" && v\nend scrollbarDrag\n"
        "on mouseUp\nnoteIt \"mouseUp\"\nend mouseUp\n"
        "on noteIt what\nglobal gLog\nput what & \";\" after gLog\nend noteIt"));
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    ASSERT_TRUE(bar_->isOpen());
  }
  void TearDown() override {
    QBbuttonstate = 0;
    QBmodifierstate = 0;
    QBexecerrors.clear();
    ThreeCardStackFixture::TearDown();
  }

  void set(uint16_t property, const std::string& value) {
    QBExecPoint ep;
    ep.copyString(value.data(), static_cast<uint32_t>(value.size()));
    ASSERT_EQ(bar_->setProperty(0, property, ep, QBString(), QBString(), false), QBEvalStatus::kOk)
        << property << " " << value;
  }
  // The messages sent since the last call.
  static std::string log() {
    for (QBVariable* v = QBglobals; v != nullptr; v = v->getNext()) {
      if (text_of(v->getName()) != "gLog") continue;
      const std::string got = value_of(v);
      v->setString(QBString());
      return got;
    }
    return std::string();
  }
  // A press of button 1 at (x, y) with the modifiers, held until release().
  void press(int16_t x, int16_t y, uint16_t modifiers = 0, uint16_t button = 1) {
    QBmodifierstate = modifiers;
    QBbuttonstate = button;
    bar_->mouseMove(x, y);
    bar_->mouseDown(button);
  }
  void release(uint16_t button = 1) {
    QBbuttonstate = 0;
    bar_->mouseUp(button);
    QBmodifierstate = 0;
  }

  QBScrollbar* bar_ = nullptr;  // owned by the stack
};

TEST_F(ScrollbarTest, KeysStepByLinesAndPagesAndReachBothEnds) {
  set(kThumbPosition, "30000");
  log();
  const struct {
    uint32_t key;
    double position;
    const char* messages;
  } cases[] = {
      {kKeyDown, 30512, "lineInc 30512;mouseUp;"},
      {kKeyUp, 30000, "lineDec 30000;mouseUp;"},
      {kKeyNext, 38192, "pageInc 38192;mouseUp;"},
      // The end leaves room for the thumb.
      {kKeyEnd, 65535 - 8192, "end 57343;mouseUp;"},
      {kKeyHome, 0, "beginning 0;mouseUp;"},
      // At the start already: nothing moves and no step is told.
      {kKeyHome, 0, "mouseUp;"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(bar_->keyDown("", c.key));
    EXPECT_EQ(bar_->getThumbPos(), c.position) << c.key;
    EXPECT_EQ(log(), c.messages) << c.key;
  }
}

TEST_F(ScrollbarTest, ShiftOnAnArrowGoesToThatEnd) {
  set(kThumbSize, "100");
  set(kStartValue, "100");
  set(kEndValue, "1100");
  set(kThumbPosition, "500");
  set(kLineIncrement, "10");
  log();
  press(15, 20, kShift);
  release();
  EXPECT_EQ(bar_->getThumbPos(), 100);
  EXPECT_EQ(log(), "beginning 100;mouseUp;");
  press(205, 20, kShift);
  release();
  EXPECT_EQ(bar_->getThumbPos(), 1100 - bar_->getThumbSize());
  EXPECT_EQ(log().rfind("end ", 0), 0u);
  // Without Shift the arrow steps one line.
  press(15, 20);
  release();
  EXPECT_EQ(bar_->getThumbPos(), 1100 - bar_->getThumbSize() - 10);
}

TEST_F(ScrollbarTest, AHeldArrowRepeatsUntilTheButtonIsUp) {
  set(kThumbPosition, "1000");
  log();
  press(205, 20);
  // The press steps at once; each repeat while the button is down steps again.
  EXPECT_EQ(bar_->getThumbPos(), 1512);
  bar_->timer("internal2", nullptr);
  bar_->timer("internal2", nullptr);
  EXPECT_EQ(bar_->getThumbPos(), 2536);
  EXPECT_EQ(log(), "lineInc 1512;lineInc 2024;lineInc 2536;");
  // A repeat that finds the button up ends the press instead of stepping.
  QBbuttonstate = 0;
  bar_->timer("internal2", nullptr);
  EXPECT_EQ(bar_->getThumbPos(), 2536);
  EXPECT_EQ(log(), "mouseUp;");
  bar_->timer("internal2", nullptr);
  EXPECT_EQ(log(), "");
}

TEST_F(ScrollbarTest, APressInTheTrackPagesTowardsThePointer) {
  set(kThumbPosition, "0");
  log();
  // A page less a line, so that a line of the last page stays in view; the repeat
  // stops once the thumb has reached the pointer.
  press(160, 20);
  EXPECT_EQ(bar_->getThumbPos(), 7680);
  for (int i = 0; i < 20; ++i) bar_->timer("internal2", nullptr);
  const double reached = bar_->getThumbPos();
  EXPECT_LT(reached, 65535 - 8192);
  bar_->timer("internal2", nullptr);
  EXPECT_EQ(bar_->getThumbPos(), reached);
  release();
  EXPECT_EQ(log().rfind("pageInc 7680;pageInc 15360;", 0), 0u);
}

TEST_F(ScrollbarTest, AProgressBarFillsItsShareOfTheRange) {
  set(kStyle, "progress");
  const struct {
    const char* start;
    const char* end;
    const char* position;
    double fraction;
  } cases[] = {
      {"0", "100", "25", 0.25},
      {"0", "100", "100", 1},
      {"100", "0", "25", 0.75},
      {"-50", "50", "0", 0.5},
      // An empty range fills nothing.
      {"7", "7", "7", 0},
  };
  for (const auto& c : cases) {
    set(kStartValue, c.start);
    set(kEndValue, c.end);
    set(kThumbPosition, c.position);
    EXPECT_EQ(bar_->progressFraction(), c.fraction) << c.start << ".." << c.end << " at " << c.position;
  }
}

TEST_F(ScrollbarTest, NothingToDivideByLeavesTheThumbWhereItIs) {
  // A range of nothing: drags, clicks and the middle button keep the value.
  for (const char* style : {"scrollbar", "scale"}) {
    set(kStyle, style);
    set(kStartValue, "5");
    set(kEndValue, "5");
    press(100, 20, 0, 2);
    bar_->mouseMove(150, 20);
    release(2);
    EXPECT_EQ(bar_->getThumbPos(), 5) << style;
    press(100, 20);
    bar_->mouseMove(180, 20);
    release();
    EXPECT_EQ(bar_->getThumbPos(), 5) << style;
  }
  // A scrollbar too short for its track: every part has no length.
  set(kStyle, "scrollbar");
  set(kStartValue, "0");
  set(kEndValue, "1000");
  set(kPageIncrement, "100");
  bar_->setRect(QBRectangle{10, 10, 2, 1});
  set(kThumbPosition, "300");
  press(11, 10, 0, 2);
  bar_->mouseMove(11, 10);
  release(2);
  EXPECT_TRUE(std::isfinite(bar_->getThumbPos()));
  EXPECT_GE(bar_->getThumbPos(), 0);
  EXPECT_LE(bar_->getThumbPos(), 1000);
}

}  // namespace
