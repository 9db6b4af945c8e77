// Graphics drawn by their card on the drawing display, one picture per style: a thin
// outline, a filled shape with a thick coloured pen, and a dashed one (with arrows and
// markers where the style has points, and its label); and an EPS object's placeholder
// beside a colour palette's grid. Each is compared with the stored picture of
// tests/pictures/.
#include <gtest/gtest.h>

#include <string>

#include "controls/eps/eps.h"
#include "controls/graphic/graphic.h"
#include "controls/palette/colorpalette.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "objects/base/object_properties.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

// Draws controls into a memory display and compares the window with a stored picture. The fixtures
// open the raster display and make it QBscreen, and a test then gives controls their properties
// and adds them to the stack and its first card. Opening the window comes last, so everything that
// should be in the picture must be set before it. The numbers in this enum are the property ids
// that the set helper passes on.
enum : uint16_t {
  kFilled = 218,
  kLineSize = 221,
  kPolySides = 228,
  kStyle = 360,
  kShowName = 379,
  kLabel = 395,
  kPoints = 420,
  kStartAngle = 422,
  kArcAngle = 423,
  kMarkerDrawn = 426,
  kMarkerPoints = 429,
  kDashes = 430,
  kStartArrow = 431,
  kEndArrow = 432,
};

// Hands a value over as text, the form in which a script would give it, and returns the status so
// that the caller can assert on it.
QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

// One parameter of the suite. The name serves as the style word, as the end of the picture's name
// and as the test's suffix.
struct Style {
  const char* name;
  bool points;  // drawn through its points rather than its rectangle
};

class GraphicPictureTest : public ThreeCardStackFixture, public ::testing::WithParamInterface<Style> {
 protected:
  // The display is opened before QBscreen points at it, and both must be in place before a test
  // opens its window.
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
  }
  // The font list is global and outlives the test, so it is emptied while raster_ still exists.
  // That member goes away only with the fixture, after TearDown.
  void TearDown() override {
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  // One graphic of the style in the cell whose left edge is x.
  QBGraphic* add(int16_t x) {
    auto* graphic = new QBGraphic;
    graphic->setId(stack_->newObjectId());
    EXPECT_EQ(set(*graphic, kStyle, GetParam().name), QBEvalStatus::kOk);
    if (GetParam().points) {
      const std::string points = std::to_string(x + 6) + ",50\n" + std::to_string(x + 20) + ",8\n" +
                                 std::to_string(x + 38) + ",44\n" + std::to_string(x + 54) + ",12";
      EXPECT_EQ(set(*graphic, kPoints, points), QBEvalStatus::kOk);
    } else {
      graphic->setRect(QBRectangle{static_cast<int16_t>(x + 6), 8, 50, 44});
    }
    stack_->addControl(graphic);
    c1_->addControl(graphic);
    return graphic;
  }

  QBRasterDisplay raster_;
};

TEST_P(GraphicPictureTest, OutlinedFilledAndDashed) {
  // Three cells of 64 give the width of 192, with left edges at 0, 64 and 128.
  stack_->setRect(QBRectangle{100, 100, 192, 60});
  ASSERT_TRUE(c1_->setColor(QB_SLOT_BACK, "240,240,230"_qb));
  add(0);

  QBGraphic* filled = add(64);
  ASSERT_EQ(set(*filled, kFilled, "true"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*filled, kLineSize, "3"), QBEvalStatus::kOk);
  ASSERT_TRUE(filled->setColor(QB_SLOT_FORE, "0,0,160"_qb));
  ASSERT_TRUE(filled->setColor(QB_SLOT_BACK, "250,200,80"_qb));

  // The third graphic collects what the other two lack: dashes, a label, and the extras that
  // belong to its style.
  QBGraphic* dashed = add(128);
  ASSERT_EQ(set(*dashed, kDashes, "4,4"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*dashed, kLineSize, "2"), QBEvalStatus::kOk);
  ASSERT_TRUE(dashed->setColor(QB_SLOT_FORE, "200,0,0"_qb));
  ASSERT_EQ(set(*dashed, kLabel, "g"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*dashed, kShowName, "true"), QBEvalStatus::kOk);
  // Kept as a std::string so that the comparisons below look at the characters and not at
  // pointers, and so that it can be joined to the picture's name.
  const std::string style = GetParam().name;
  if (GetParam().points) {
    ASSERT_EQ(set(*dashed, kStartArrow, "true"), QBEvalStatus::kOk);
    ASSERT_EQ(set(*dashed, kEndArrow, "true"), QBEvalStatus::kOk);
    // The marker is a square of side 4 around the point it marks.
    ASSERT_EQ(set(*dashed, kMarkerPoints, "-2,-2\n2,-2\n2,2\n-2,2"), QBEvalStatus::kOk);
    ASSERT_EQ(set(*dashed, kMarkerDrawn, "true"), QBEvalStatus::kOk);
  } else if (style == "oval") {
    // The arc starts at 30 and spans 240, so the oval is left partly open and the picture depends
    // on both angles.
    ASSERT_EQ(set(*dashed, kStartAngle, "30"), QBEvalStatus::kOk);
    ASSERT_EQ(set(*dashed, kArcAngle, "240"), QBEvalStatus::kOk);
  } else if (style == "regular") {
    ASSERT_EQ(set(*dashed, kPolySides, "6"), QBEvalStatus::kOk);
  }

  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_NE(stack_->getWindow(), nullptr);
  EXPECT_TRUE(picture_matches(raster_, stack_->getWindow(), "graphic_" + style));
}

class ControlPictureTest : public ThreeCardStackFixture {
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
  // The control gets its id and rectangle before it is added to the stack and the card, as the
  // window is opened only later.
  void place(QBControl* control, const QBRectangle& rect) {
    control->setId(stack_->newObjectId());
    control->setRect(rect);
    stack_->addControl(control);
    c1_->addControl(control);
  }
  QBRasterDisplay raster_;
};

// The EPS object takes x 6 to 66 and the palette x 76 to 174, so the two do not overlap in a stack
// 180 wide. Neither is given any content.
TEST_F(ControlPictureTest, AnEPSObjectWithoutPreviewShowsAPlaceholderAndAPaletteItsGrid) {
  stack_->setRect(QBRectangle{100, 100, 180, 90});
  ASSERT_TRUE(c1_->setColor(QB_SLOT_BACK, "200,220,240"_qb));
  place(new QBEPS, QBRectangle{6, 6, 60, 78});
  place(new QBColorPalette, QBRectangle{76, 6, 98, 78});
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_NE(stack_->getWindow(), nullptr);
  EXPECT_TRUE(picture_matches(raster_, stack_->getWindow(), "eps_palette"));
}

// The flag must be true for the styles that take a point list. A new entry needs a stored picture
// of its name, and GoogleTest wants the name made of letters and digits because it becomes part of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Styles, GraphicPictureTest,
                         ::testing::Values(Style{"rectangle", false}, Style{"roundrect", false},
                                           Style{"oval", false}, Style{"regular", false},
                                           Style{"polygon", true}, Style{"curve", true}, Style{"line", true}),
                         [](const ::testing::TestParamInfo<Style>& info) { return std::string(info.param.name); });

}  // namespace
