// A stack opened on the drawing display: its current card is drawn into its window.
#include <gtest/gtest.h>

#include "core/display/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

class RasterStackTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
  }
  void TearDown() override {
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  QBRasterDisplay raster_;
};

TEST_F(RasterStackTest, TheCurrentCardIsDrawnIntoTheWindow) {
  stack_->setRect(QBRectangle{100, 100, 40, 30});
  ASSERT_TRUE(c1_->setColor(QB_SLOT_BACK, "255,0,0"_qb));
  ASSERT_EQ(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE), 1);
  ASSERT_NE(stack_->getWindow(), nullptr);
  QBRectangle rect{};
  ASSERT_TRUE(raster_.getWindowGeometry(stack_->getWindow(), rect));
  EXPECT_EQ(rect.width, 40);
  EXPECT_EQ(rect.height, 30);
  const QBPicture picture = picture_of(raster_, stack_->getWindow());
  ASSERT_EQ(picture.width, 40u);
  EXPECT_EQ(picture.at(0, 0), 0xFF0000u);
  EXPECT_EQ(picture.at(39, 29), 0xFF0000u);
}

}  // namespace
