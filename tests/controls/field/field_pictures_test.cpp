// Fields and scrollbars drawn by the drawing display on their card: wrapped and
// styled text, alignments, a list field's hilited line, tab stops with vGrid, a
// scrolling field with its own scrollbar, and the three styles of scrollbar; the
// pictures are compared with the stored ones of tests/pictures/.
#include <gtest/gtest.h>

#include <string>

#include "controls/field/field.h"
#include "controls/scrollbar/scrollbar.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

enum : uint16_t {
  kTextAlign = 232,
  kTextStyle = 236,
  kForeColor = 174,
  kListBehavior = 460,
  kHilitedLines = 466,
  kVScrollbar = 458,
  kVScroll = 456,
  kTabStops = 467,
  kVGrid = 472,
  kStyle = 360,
  kThumbSize = 433,
  kThumbPosition = 434,
  kShowBorder = 162,
  kDontWrap = 443,
  kHGrid = 471,
  kThreeD = 203,
  kBorderWidth = 210,
  kLineIncrement = 435,
  kPageIncrement = 436,
  kEndValue = 439,
};

class FieldPictureTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
    ASSERT_TRUE(c1_->setColor(QB_SLOT_BACK, "236,236,236"_qb));
  }
  void TearDown() override {
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  template <class T>
  T* place(const QBRectangle& rect) {
    T* control = new T;
    control->setId(stack_->newObjectId());
    stack_->addControl(control);
    c1_->addControl(control);
    control->setRect(rect);
    return control;
  }
  static void set(QBObject& object, uint16_t property, const std::string& value) {
    QBExecPoint ep;
    ep.copyString(value.data(), static_cast<uint32_t>(value.size()));
    ASSERT_EQ(object.setProperty(0, property, ep, QBString(), QBString(), false), QBEvalStatus::kOk)
        << property << " " << value;
  }
  static void text(QBField& field, const std::string& value) {
    ASSERT_TRUE(field.setText(0, QBString(value.data(), static_cast<uint32_t>(value.size())), 0));
  }
  static void style(QBField& field, uint16_t property, const char* value, uint32_t start, uint32_t end) {
    ASSERT_TRUE(field.setTextAttribute(0, property, QBString::fromCString(value), start, end));
  }

  QBRasterDisplay raster_;
};

TEST_F(FieldPictureTest, FieldsDrawTheirTextInLines) {
  stack_->setRect(QBRectangle{100, 100, 232, 150});
  // Wrapped text with a bold word, a red word and an underlined one.
  QBField* wrapped = place<QBField>(QBRectangle{4, 4, 110, 80});
  text(*wrapped, "The quick brown fox jumps over the lazy dog.\nSecond line");
  style(*wrapped, kTextStyle, "bold", 4, 9);
  style(*wrapped, kForeColor, "200,0,0", 10, 15);
  style(*wrapped, kTextStyle, "underline", 20, 25);
  // Centred and right-aligned lines.
  QBField* centred = place<QBField>(QBRectangle{118, 4, 110, 40});
  text(*centred, "centred\nmiddle");
  set(*centred, kTextAlign, "center");
  QBField* right = place<QBField>(QBRectangle{118, 46, 110, 38});
  text(*right, "right");
  set(*right, kTextAlign, "right");
  // A list field with its second line hilited.
  QBField* list = place<QBField>(QBRectangle{4, 88, 80, 58});
  text(*list, "apple\npear\nplum");
  set(*list, kListBehavior, "true");
  set(*list, kHilitedLines, "2");
  // Columns at tab stops with the grid, and a scrolling field scrolled down.
  QBField* grid = place<QBField>(QBRectangle{88, 88, 70, 58});
  set(*grid, kTabStops, "30");
  set(*grid, kVGrid, "true");
  text(*grid, "a\tb\ncc\tdd");
  QBField* scrolling = place<QBField>(QBRectangle{162, 88, 66, 58});
  text(*scrolling, "1\n2\n3\n4\n5\n6");
  set(*scrolling, kStyle, "scrolling");
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  set(*scrolling, kVScroll, "20");
  stack_->updateRect(stack_->getRect());
  ASSERT_NE(stack_->getWindow(), nullptr);
  EXPECT_TRUE(picture_matches(raster_, stack_->getWindow(), "field_card"));
}

TEST_F(FieldPictureTest, FieldsDrawTheirBordersAndUnwrappedLines) {
  stack_->setRect(QBRectangle{100, 100, 232, 112});
  // A line that does not wrap runs out of the field and is cut at its edge.
  QBField* unwrapped = place<QBField>(QBRectangle{4, 4, 110, 30});
  set(*unwrapped, kDontWrap, "true");
  text(*unwrapped, "a line too long to fit");
  QBField* hgrid = place<QBField>(QBRectangle{118, 4, 110, 52});
  set(*hgrid, kHGrid, "true");
  text(*hgrid, "one\ntwo");
  QBField* three_d = place<QBField>(QBRectangle{4, 40, 52, 30});
  set(*three_d, kThreeD, "true");
  text(*three_d, "3-D");
  QBField* shadow = place<QBField>(QBRectangle{62, 40, 48, 26});
  set(*shadow, kStyle, "shadow");
  text(*shadow, "shade");
  QBField* wide = place<QBField>(QBRectangle{4, 76, 52, 32});
  set(*wide, kBorderWidth, "4");
  text(*wide, "wide");
  QBField* bare = place<QBField>(QBRectangle{62, 76, 52, 32});
  set(*bare, kShowBorder, "false");
  text(*bare, "bare");
  QBField* clear = place<QBField>(QBRectangle{118, 62, 110, 46});
  set(*clear, kStyle, "transparent");
  text(*clear, "see-through");
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_NE(stack_->getWindow(), nullptr);
  EXPECT_TRUE(picture_matches(raster_, stack_->getWindow(), "field_borders"));
}

TEST_F(FieldPictureTest, ScrollbarsDrawInTheirThreeStyles) {
  stack_->setRect(QBRectangle{100, 100, 150, 96});
  QBScrollbar* ordinary = place<QBScrollbar>(QBRectangle{4, 4, 142, 18});
  set(*ordinary, kThumbSize, "16384");
  set(*ordinary, kThumbPosition, "20000");
  QBScrollbar* vertical = place<QBScrollbar>(QBRectangle{128, 26, 18, 66});
  set(*vertical, kThumbPosition, "65535");
  QBScrollbar* scale = place<QBScrollbar>(QBRectangle{4, 26, 120, 30});
  set(*scale, kStyle, "scale");
  set(*scale, kThumbPosition, "16384");
  QBScrollbar* progress = place<QBScrollbar>(QBRectangle{4, 62, 120, 18});
  set(*progress, kStyle, "progress");
  set(*progress, kThumbPosition, "40000");
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_NE(stack_->getWindow(), nullptr);
  EXPECT_TRUE(picture_matches(raster_, stack_->getWindow(), "scrollbar_styles"));
}

// The tick marks of a scale: one for each step of a page less a line, or only the two
// ends when that step is not positive or the marks would be closer than 2 pixels.
TEST_F(FieldPictureTest, AScaleMarksItsStepsOrOnlyItsEnds) {
  stack_->setRect(QBRectangle{100, 100, 120, 40});
  QBScrollbar* scale = place<QBScrollbar>(QBRectangle{0, 0, 120, 30});
  set(*scale, kStyle, "scale");
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  // The marks hang from 2 pixels below the 20-pixel thumb; their third row holds
  // the marks alone.
  auto marks = [&]() {
    stack_->updateRect(QBRectangle{0, 0, 120, 40});
    const QBPicture got = picture_of(raster_, stack_->getWindow());
    int count = 0;
    for (uint32_t x = 2; x + 2 < 120; ++x) count += got.at(x, 24) == 0 ? 1 : 0;
    return count;
  };
  const struct {
    const char* end;
    const char* line;
    const char* page;
    int marks;
  } cases[] = {
      {"100", "0", "25", 5},
      {"100", "5", "30", 5},
      {"100", "25", "25", 2},
      {"100", "30", "25", 2},
      {"65535", "1", "101", 2},
      {"0", "0", "25", 2},
  };
  for (const auto& c : cases) {
    set(*scale, kEndValue, c.end);
    set(*scale, kLineIncrement, c.line);
    set(*scale, kPageIncrement, c.page);
    EXPECT_EQ(marks(), c.marks) << c.end << " " << c.line << " " << c.page;
  }
}

}  // namespace
