// A card drawn on the drawing display: its border, the dashed rubber band of the
// pointer tool over a control, and the frame of a menu in the Macintosh look,
// compared with the stored pictures of tests/pictures/.
#include <gtest/gtest.h>

#include "controls/button/button.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "objects/base/globals.h"
#include "objects/base/object_statics.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/selection.h"
#include "objects/stack/stack.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

enum : uint16_t {
  kShowBorder = 162,
  kThreeD = 203,
  kBorderWidth = 210,
};

void set(QBObject& object, uint16_t property, const char* text) {
  ASSERT_EQ(object.setPropertyText(property, QBString::fromCString(text)), QBEvalStatus::kOk)
      << property << " " << text;
}

class CardPictureTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
  }
  void TearDown() override {
    QBtool = QB_TOOL_BROWSE;
    QBselectionintersect = true;
    QBbuttonstate = 0;
    QBlookandfeel = QB_LOOK_MOTIF;
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }

  QBRasterDisplay raster_;
};

TEST_F(CardPictureTest, TheRubberBandIsDashedOverTheCardAndItsBorder) {
  stack_->setRect(QBRectangle{100, 100, 160, 100});
  auto* button = new QBButton;
  button->setId(stack_->newObjectId());
  button->setName("b");
  button->setRect(QBRectangle{30, 30, 60, 24});
  stack_->addControl(button);
  c1_->addControl(button);
  set(*c1_, kShowBorder, "true");
  set(*c1_, kThreeD, "false");
  set(*c1_, kBorderWidth, "2");
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  QBtool = QB_TOOL_POINTER;
  // A press on the bare card starts the band; spanned over part of the button it
  // catches it, as selectionMode is "intersect" (the handles show).
  QBmousex = 15;
  QBmousey = 15;
  c1_->mouseMove(15, 15);
  QBbuttonstate = 1;
  ASSERT_TRUE(c1_->mouseDown(1));
  c1_->mouseMove(70, 80);
  EXPECT_TRUE(QBselected.contains(button));
  EXPECT_TRUE(picture_matches(raster_, stack_->getWindow(), "card_band"));
  QBbuttonstate = 0;
  c1_->mouseUp(1);
  EXPECT_EQ(c1_->getState() & QB_CARD_BAND_SELECT, 0u);
  // Otherwise only a control wholly inside the band is caught, and let go again
  // when the band shrinks off it.
  QBselectionintersect = false;
  QBbuttonstate = 1;
  ASSERT_TRUE(c1_->mouseDown(1));
  EXPECT_TRUE(QBselected.isEmpty());
  c1_->mouseMove(70, 80);
  EXPECT_FALSE(QBselected.contains(button));
  c1_->mouseMove(100, 80);
  EXPECT_TRUE(QBselected.contains(button));
  c1_->mouseMove(70, 80);
  EXPECT_FALSE(QBselected.contains(button));
  QBbuttonstate = 0;
  c1_->mouseUp(1);
}

TEST_F(CardPictureTest, ClearingTheSelectionQuietlyStillTakesTheHandlesAway) {
  stack_->setRect(QBRectangle{100, 100, 120, 60});
  auto* button = new QBButton;
  button->setId(stack_->newObjectId());
  button->setRect(QBRectangle{20, 20, 60, 24});
  stack_->addControl(button);
  c1_->addControl(button);
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  const QBPicture unselected = picture_of(raster_, stack_->getWindow());
  ASSERT_TRUE(QBselected.add(button));
  EXPECT_NE(picture_of(raster_, stack_->getWindow()).pixels, unselected.pixels);
  QBselected.clear(false);
  EXPECT_EQ(picture_of(raster_, stack_->getWindow()).pixels, unselected.pixels);
}

TEST_F(CardPictureTest, AMacintoshMenuHasAFrameOfThreePixels) {
  QBlookandfeel = QB_LOOK_MACINTOSH;
  stack_->setRect(QBRectangle{100, 100, 60, 40});
  set(*c1_, kShowBorder, "true");
  set(*c1_, kThreeD, "false");
  set(*c1_, kBorderWidth, "1");
  // Opened at a pointer clear of the screen's edges, where it needs no scrolling.
  QBmousex = 200;
  QBmousey = 200;
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_POPUP));
  ASSERT_NE(stack_->getWindow(), nullptr);
  EXPECT_TRUE(picture_matches(raster_, stack_->getWindow(), "card_menu_frame"));
}

TEST_F(CardPictureTest, TheDefaultHiliteColoursGetTheirPixelsWhenTheStaticsAreMade) {
  // Unallocated they hold pixel 0, which an armed menu item would fill black.
  object_init_statics();
  EXPECT_EQ(QBaccentcolor.pixel, 0x000080u);
  EXPECT_EQ(QBhilitecolor.pixel, 0x000080u);
  object_free_statics();
}

}  // namespace
