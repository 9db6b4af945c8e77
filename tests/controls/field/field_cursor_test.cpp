// The text cursor over a field: shown while the pointer is over an unlocked field's
// text, the arrow over the active field's selection, the hand again off the field.
#include <gtest/gtest.h>

#include <string>

#include "controls/field/field.h"
#include "core/display/cursors.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "objects/stack/globals.h"
#include "platform/raster/raster_display.h"
#include "support/stack_commands.h"

namespace {

constexpr uint16_t kLockText = 447;

class FieldCursorTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
    field_ = new QBField;
    field_->setName("f");
    field_->setId(stack_->newObjectId());
    field_->setRect(QBRectangle{10, 10, 100, 40});
    stack_->addControl(field_);
    c1_->addControl(field_);
    stack_->setRect(QBRectangle{100, 100, 200, 100});
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    ASSERT_TRUE(field_->setText(0, "some text here"_qb, 0));
    QBmousestack = stack_;
  }
  void TearDown() override {
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  QBCursor shown() const { return raster_.cursorOf(stack_->getWindow()); }
  void lock(const char* value) {
    QBExecPoint ep;
    ep.copyString(value, static_cast<uint32_t>(strlen(value)));
    ASSERT_EQ(field_->setProperty(0, kLockText, ep, QBString(), QBString(), false), QBEvalStatus::kOk);
  }

  QBRasterDisplay raster_;
  QBField* field_ = nullptr;  // owned by the stack
};

TEST_F(FieldCursorTest, TheTextCursorShowsOverAnUnlockedFieldOnly) {
  stack_->mouseMove(150, 80);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_HAND]);
  stack_->mouseMove(30, 20);
  EXPECT_EQ(QBtextcursorcount, 1);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_IBEAM]);
  // Moving within it counts it once.
  stack_->mouseMove(40, 25);
  EXPECT_EQ(QBtextcursorcount, 1);
  stack_->mouseMove(150, 80);
  EXPECT_EQ(QBtextcursorcount, 0);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_HAND]);

  // Locking the text under the pointer takes it back; moves over the locked field
  // show the hand.
  stack_->mouseMove(30, 20);
  lock("true");
  EXPECT_EQ(QBtextcursorcount, 0);
  stack_->mouseMove(31, 20);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_HAND]);
  // Not in the browse tool either.
  lock("false");
  QBtool = QB_TOOL_POINTER;
  stack_->setMode(1);
  stack_->mouseMove(32, 20);
  EXPECT_EQ(QBtextcursorcount, 0);
  EXPECT_EQ(shown(), QBcursors[QB_CURSOR_ARROW]);
}

TEST_F(FieldCursorTest, ADeletedFieldUnderThePointerIsNoLongerCounted) {
  stack_->mouseMove(30, 20);
  ASSERT_EQ(QBtextcursorcount, 1);
  stack_->mouseLeave();
  EXPECT_EQ(QBtextcursorcount, 0);
  stack_->mouseMove(30, 20);
  ASSERT_EQ(QBtextcursorcount, 1);
  c1_->removeControl(field_);
  stack_->removeControl(field_);
  delete field_;
  field_ = nullptr;
  EXPECT_EQ(QBtextcursorcount, 0);
}

}  // namespace
