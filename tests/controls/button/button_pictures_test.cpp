// Buttons drawn by their card on the drawing display, one picture per look: every
// style plain and hilited, a default button, a disabled one, an option menu, a combo
// box and two tabbed buttons, each compared with the stored picture of tests/pictures/.
#include <gtest/gtest.h>

#include <string>

#include "controls/button/button.h"
#include "controls/button/globals.h"
#include "controls/button/icon_services.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/values/execpoint.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

enum : uint16_t {
  kDisabled = 196,
  kStyle = 360,
  kHilite = 370,
  kMenuHistory = 381,
  kMenuMode = 383,
  kDefault = 394,
  kLabel = 395,
  kText = 461,
};

QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

class ButtonPictureTest : public ThreeCardStackFixture, public ::testing::WithParamInterface<uint16_t> {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
    saved_look_ = QBlookandfeel;
  }
  void TearDown() override {
    QBButton::freeImages();
    QBlookandfeel = saved_look_;
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  QBButton* add(int16_t x, int16_t y, uint16_t width, const char* style, const char* label) {
    auto* button = new QBButton;
    button->setId(stack_->newObjectId());
    button->setName(label);
    button->setRect(QBRectangle{x, y, width, 22});
    EXPECT_EQ(set(*button, kStyle, style), QBEvalStatus::kOk);
    stack_->addControl(button);
    c1_->addControl(button);
    return button;
  }

  QBRasterDisplay raster_;
  uint16_t saved_look_ = 5;
};

TEST_P(ButtonPictureTest, EveryStyleDrawsPlainAndHilited) {
  QBlookandfeel = GetParam();
  // The radio marks of the Macintosh look are images the look brings.
  if (GetParam() == 4) QBButton::allocImages();
  stack_->setRect(QBRectangle{100, 100, 300, 176});
  static const char* const styles[] = {"standard", "transparent", "opaque", "shadow", "roundrect",
                                       "checkbox", "radiobutton", "oval",   "rectangle", "menu"};
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 10; ++i) {
      const int16_t x = static_cast<int16_t>(4 + (i % 5) * 59);
      const int16_t y = static_cast<int16_t>(4 + (i / 5) * 26 + row * 54);
      const std::string label = std::string(styles[i]).substr(0, 4);
      QBButton* button = add(x, y, 55, styles[i], label.c_str());
      if (row == 1) {
        ASSERT_EQ(set(*button, kHilite, "true"), QBEvalStatus::kOk);
      }
    }
  }
  // A default button, a disabled one, an option menu and a tabbed button.
  QBButton* ok = add(4, 112, 50, "standard", "OK");
  ASSERT_EQ(set(*ok, kDefault, "true"), QBEvalStatus::kOk);
  QBButton* off = add(62, 112, 50, "standard", "off");
  ASSERT_EQ(set(*off, kDisabled, "true"), QBEvalStatus::kOk);
  QBButton* option = add(120, 112, 70, "menu", "option");
  ASSERT_EQ(set(*option, kMenuMode, "option"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*option, kText, "pick\nother"), QBEvalStatus::kOk);
  QBButton* tabs = add(196, 108, 100, "menu", "tabs");
  tabs->setRect(QBRectangle{196, 108, 100, 38});
  ASSERT_EQ(set(*tabs, kMenuMode, "tabbed"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*tabs, kText, "a\n(b\nc"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*tabs, kMenuHistory, "3"), QBEvalStatus::kOk);
  // A combo box shows its label in its entry; a wider tabbed button holds all three
  // of the Macintosh look's wider tabs.
  QBButton* combo = add(4, 150, 110, "menu", "combo");
  ASSERT_EQ(set(*combo, kMenuMode, "combobox"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*combo, kText, "entry\nother"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*combo, kLabel, "entry"), QBEvalStatus::kOk);
  QBButton* wide = add(120, 150, 176, "menu", "wide");
  wide->setRect(QBRectangle{120, 148, 176, 26});
  ASSERT_EQ(set(*wide, kMenuMode, "tabbed"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*wide, kText, "a\n(b\nc"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*wide, kMenuHistory, "3"), QBEvalStatus::kOk);
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_NE(stack_->getWindow(), nullptr);
  const char* name = GetParam() == 2 ? "button_motif" : GetParam() == 4 ? "button_macintosh" : "button_windows95";
  EXPECT_TRUE(picture_matches(raster_, stack_->getWindow(), name));
}

using RadioImagesTest = ThreeCardStackFixture;

// The lookAndFeel property tells the buttons of each change of look.
TEST_F(RadioImagesTest, TheMacintoshLookBringsItsRadioImagesAndTakesThemAway) {
  ASSERT_NE(QBlookchanged, nullptr);
  QBlookchanged(QB_LOOK_WINDOWS_95, QB_LOOK_MACINTOSH);
  for (QBControl* image : QBradioimages) {
    ASSERT_NE(image, nullptr);
    uint16_t width = 0, height = 0;
    QBiconservices->shownSize(image, width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
  }
  QBlookchanged(QB_LOOK_MACINTOSH, QB_LOOK_MOTIF);
  for (QBControl* image : QBradioimages) EXPECT_EQ(image, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Looks, ButtonPictureTest, ::testing::Values(uint16_t{2}, uint16_t{4}, uint16_t{5}));

}  // namespace
