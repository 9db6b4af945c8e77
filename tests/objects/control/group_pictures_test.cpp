// Groups drawn by their card on the drawing display: a named 3-D frame with the name
// set into its top edge, a plain bordered group, and an opaque one, each holding a
// button, compared with the stored picture of tests/pictures/.
#include <gtest/gtest.h>

#include "controls/button/button.h"
#include "core/display/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

enum : uint16_t {
  kShowBorder = 162,
  kOpaque = 198,
  kThreeD = 203,
  kBorderWidth = 210,
  kBackColor = 175,
  kShowName = 379,
  kLabel = 395,
};

void set(QBObject& object, uint16_t property, const char* text) {
  ASSERT_EQ(object.setPropertyText(property, QBString::fromCString(text)), QBEvalStatus::kOk)
      << property << " " << text;
}

class GroupPictureTest : public ThreeCardStackFixture {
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
  // A group on the first card holding one button of the given rectangle; with `own`
  // the group keeps that rectangle, else it fits the button.
  QBGroup* group(const char* name, const QBRectangle& button_rect, const QBRectangle* own = nullptr) {
    auto* button = new QBButton;
    button->setId(stack_->newObjectId());
    button->setName("in");
    button->setRect(button_rect);
    auto* made = new QBGroup;
    made->setId(stack_->newObjectId());
    made->setName(name);
    made->setFlag(true, QB_GROUP_CARD_GROUP);
    if (own != nullptr) {
      made->setFlag(true, QB_FLAG_LOCK_LOC);
      made->setRect(*own);
    }
    made->addControl(button);
    made->computeMinRect(true);
    stack_->addControl(made);
    c1_->addControl(made);
    return made;
  }

  QBRasterDisplay raster_;
};

TEST_F(GroupPictureTest, FramesNamesAndFillsDrawAroundTheChildren) {
  stack_->setRect(QBRectangle{100, 100, 300, 120});
  // Room above the button for the name.
  const QBRectangle frame{10, 10, 110, 60};
  QBGroup* named = group("Options", QBRectangle{24, 34, 80, 22}, &frame);
  set(*named, kShowBorder, "true");
  set(*named, kThreeD, "true");
  set(*named, kBorderWidth, "4");
  set(*named, kShowName, "true");
  set(*named, kLabel, "Choices");
  QBGroup* plain = group("plain", QBRectangle{150, 30, 60, 22});
  set(*plain, kShowBorder, "true");
  set(*plain, kThreeD, "false");
  set(*plain, kBorderWidth, "1");
  QBGroup* filled = group("filled", QBRectangle{150, 80, 60, 22});
  set(*filled, kOpaque, "true");
  set(*filled, kBackColor, "white");
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_NE(stack_->getWindow(), nullptr);
  EXPECT_TRUE(picture_matches(raster_, stack_->getWindow(), "group_frames"));
}

}  // namespace
