// Fields laid out on a display whose characters are all 8 pixels wide: wrapping with
// trailing spaces, long words and exact widths, the first indent, the formatted
// sizes and rectangles of ranges, page heights, scrolling, the text under a point,
// and tab stops.
#include <gtest/gtest.h>

#include <string>

#include "controls/field/field.h"
#include "controls/scrollbar/scrollbar.h"
#include "controls/text/layout.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

enum : uint16_t {
  kFirstIndent = 446,
  kVScroll = 456,
  kVScrollbar = 458,
  kDontWrap = 443,
  kFormattedText = 463,
  kPageHeights = 473,
  kListBehavior = 460,
  kTextAlign = 232,
  kTabStops = 467,
  kVGrid = 472,
};

class FieldLayoutTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    field_ = new QBField;
    field_->setName("f");
    field_->setId(stack_->newObjectId());
    stack_->addControl(field_);
    c1_->addControl(field_);
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    ASSERT_TRUE(field_->isOpen());
  }

  // A field of that width whose text is `text`; 8 pixels a character, margins 8 and
  // a border of 2 leave width - 16 pixels for each line.
  void shape(uint16_t width, uint16_t height, const std::string& text) {
    field_->setRect(QBRectangle{10, 20, width, height});
    ASSERT_TRUE(field_->setText(0, QBString(text.data(), static_cast<uint32_t>(text.size())), 0));
  }
  std::string get(uint16_t property) {
    QBExecPoint ep;
    EXPECT_EQ(field_->getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk);
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return text_of(ep.getString());
  }
  void set(uint16_t property, const std::string& value) {
    QBExecPoint ep;
    ep.copyString(value.data(), static_cast<uint32_t>(value.size()));
    ASSERT_EQ(field_->setProperty(0, property, ep, QBString(), QBString(), false), QBEvalStatus::kOk);
  }
  std::string range(uint16_t property, uint32_t start, uint32_t end) {
    QBExecPoint ep;
    EXPECT_TRUE(field_->getTextAttribute(0, property, ep, false, start, end));
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return text_of(ep.getString());
  }
  // The range under a click at (x, y).
  std::string clicked(int16_t x, int16_t y, bool line, bool word) {
    QBclickx = x;
    QBclicky = y;
    uint32_t start = 0;
    uint32_t end = 0;
    if (!field_->findRangeAtLoc(line, word, true, start, end)) return "none";
    return std::to_string(start) + "-" + std::to_string(end);
  }

  QBField* field_ = nullptr;  // owned by the stack
};

TEST_F(FieldLayoutTest, LinesBreakAtTheLastWhiteSpaceThatFits) {
  const struct {
    uint16_t width;
    const char* indent;
    const char* text;
    const char* formatted;
  } cases[] = {
      // 84 pixels: ten characters and a half.
      {100, "0", "aaaa bbbb cccc", "aaaa bbbb\ncccc"},
      // Spaces after the last word that fits stay on its line.
      {100, "0", "aaaa bbbbb   cc", "aaaa bbbbb  \ncc"},
      // A word wider than the line keeps a line of its own.
      {100, "0", "abcdefghijklmnop qr", "abcdefghijklmnop\nqr"},
      {100, "0", "ab abcdefghijklmnop qr", "ab\nabcdefghijklmnop\nqr"},
      // 80 pixels: a whole text of that width fits, a character that reaches the
      // edge inside a longer one does not.
      {96, "0", "aaaa bbbbb", "aaaa bbbbb"},
      {96, "0", "aaaa bbbbb c", "aaaa\nbbbbb c"},
      // A first indent past the width leaves the first line one pixel: one word.
      {100, "90", "aa bb cc", "aa\nbb cc"},
      // A negative one widens the first line.
      {100, "-40", "aaaa bbbb cccc dd", "aaaa bbbb cccc\ndd"},
      // Paragraphs are two line ends apart; an empty one stays.
      {100, "0", "a\n\nb", "a\n\n\n\nb"},
  };
  for (const auto& c : cases) {
    set(kFirstIndent, c.indent);
    shape(c.width, 100, c.text);
    EXPECT_EQ(get(kFormattedText), c.formatted) << c.text;
  }
}

TEST_F(FieldLayoutTest, AFieldThatDoesNotWrapKeepsOneLinePerParagraph) {
  shape(100, 100, "aaaa bbbb cccc dddd\nee");
  set(kDontWrap, "true");
  EXPECT_EQ(get(kFormattedText), "aaaa bbbb cccc dddd\n\nee");
  // 19 characters, the margins and no scrollbar.
  EXPECT_EQ(get(QB_FP_FORMATTED_WIDTH), std::to_string(19 * 8 + 16));
}

TEST_F(FieldLayoutTest, FormattedSizesOfTheTextAndOfRanges) {
  shape(100, 50, "aaaa bbbb cccc\nxy");
  // Three lines of the fixed height 18 (size 14), the margins and the border.
  EXPECT_EQ(get(QB_FP_FORMATTED_HEIGHT), std::to_string(3 * 18 + 16 + 4 - 6));
  EXPECT_EQ(get(QB_FP_FORMATTED_WIDTH), std::to_string(80 + 16));
  // The text starts 8 pixels in; its first line 4 pixels down and 1 more.
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 5, 9), std::to_string(10 + 8 + 5 * 8));
  EXPECT_EQ(range(QB_FP_FORMATTED_WIDTH, 5, 9), "32");
  EXPECT_EQ(range(QB_FP_FORMATTED_TOP, 10, 12), std::to_string(20 + 4 + 1 + 18));
  EXPECT_EQ(range(QB_FP_FORMATTED_HEIGHT, 0, 17), "54");
  // Over a wrap the range spans the lines it covers, less the trailing space.
  EXPECT_EQ(range(QB_FP_FORMATTED_RECT, 5, 12), "18,25,90,61");
  // The whole text on two pages of the visible 46 pixels: two lines, then one.
  EXPECT_EQ(get(kPageHeights), "36\n18");
}

TEST_F(FieldLayoutTest, AClosedFieldHasNoFormattedSize) {
  shape(100, 60, "text");
  field_->close();
  ASSERT_FALSE(field_->isOpen());
  EXPECT_EQ(get(QB_FP_FORMATTED_WIDTH), "0");
  EXPECT_EQ(get(QB_FP_FORMATTED_HEIGHT), "0");
  EXPECT_EQ(get(kFormattedText), "");
  field_->open();
}

TEST_F(FieldLayoutTest, ScrollingStaysWithinTheTextAndTheScrollbarFollows) {
  shape(100, 40, "a\nb\nc\nd\ne\nf");
  set(kVScrollbar, "true");
  // Six lines of 18 with the margins, less 12 and the visible 36.
  set(kVScroll, "1000");
  EXPECT_EQ(get(kVScroll), std::to_string(8 + 8 + 6 * 18 - 12 - 36));
  ASSERT_NE(field_->getVScrollbar(), nullptr);
  EXPECT_EQ(field_->getVScrollbar()->getThumbPos(), 8 + 8 + 6 * 18 - 12 - 36);
  EXPECT_EQ(field_->getVScrollbar()->getEndValue(), 8 + 8 + 6 * 18 - 12);
  set(kVScroll, "-5");
  EXPECT_EQ(get(kVScroll), "0");
}

TEST_F(FieldLayoutTest, APointBecomesTheCharacterWordOrLineUnderIt) {
  shape(100, 100, "aaaa bbbb, cc\nxy");
  // Character i of the first line spans x 18 + 8i; the line runs from y 25 to 43.
  const struct {
    int16_t x;
    int16_t y;
    bool line;
    bool word;
    const char* range;
  } cases[] = {
      {19, 30, false, false, "0-1"},
      {19 + 8 * 6, 30, false, true, "5-9"},     // the word
      {19 + 8 * 9, 30, false, true, "9-10"},    // punctuation alone
      {19 + 8 * 4, 30, false, true, "none"},    // white space
      {19, 30, true, false, "0-14"},            // the line with its line end
      {19 + 8, 44, false, false, "12-13"},      // the wrapped line
      {19, 62, true, false, "14-16"},           // the last line has no line end
      {19, 100, true, false, "none"},           // below the text
      {5, 30, false, false, "none"},            // left of the line
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clicked(c.x, c.y, c.line, c.word), c.range) << c.x << "," << c.y;
  }
  set(kListBehavior, "true");
  EXPECT_EQ(clicked(19, 30, false, true), "0-13");
}

TEST_F(FieldLayoutTest, CentredAndRightAlignedLinesStartWhereTheirWidthLeavesRoom) {
  shape(100, 60, "ab");
  set(kTextAlign, "center");
  // 84 - 16 = 68 pixels of room, half on each side.
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 0, 2), std::to_string(18 + 34));
  set(kTextAlign, "right");
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 0, 2), std::to_string(18 + 68));
  // A line wider than the field sticks out on both sides when centred.
  shape(100, 60, "abcdefghijklmn");
  set(kTextAlign, "center");
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 0, 14), std::to_string(18 - 14));
}

TEST_F(FieldLayoutTest, TabsAdvanceToTheirStops) {
  shape(200, 60, "ab\tc\tde");
  set(kTabStops, "40,100");
  // Each tab goes to the next stop past where it stands, then on by the last
  // interval.
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 3, 4), std::to_string(18 + 40));
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 5, 6), std::to_string(18 + 100));
  shape(200, 60, "abcdefghijklm\tx");
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 14, 15), std::to_string(18 + 160));
  // In a grid the n-th tab goes to the n-th column even when the text before it is
  // wider: the tab takes no room, and no width wraps round below 0.
  set(kVGrid, "true");
  shape(200, 60, "abcdefgh\tx");
  EXPECT_EQ(range(QB_FP_FORMATTED_WIDTH, 8, 9), "0");
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 9, 10), std::to_string(18 + 40));
  EXPECT_EQ(get(QB_FP_FORMATTED_WIDTH), std::to_string(40 + 8 + 16));
}

TEST_F(FieldLayoutTest, TheDefaultTabIntervalIsAtLeastOnePixel) {
  // Characters of no width leave the default stop at 0 pixels: tabs still move on by
  // one pixel each, and the grid lines of vGrid end at the field's edge.
  display_.char_width = 0;
  shape(200, 60, "a\tb\tc");
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 2, 3), std::to_string(18 + 1));
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 4, 5), std::to_string(18 + 2));
  set(kVGrid, "true");
  EXPECT_EQ(range(QB_FP_FORMATTED_LEFT, 4, 5), std::to_string(18 + 2));
  display_.take();
  field_->draw(display_, field_->getRect());
  const std::string drawn = display_.take();
  size_t grid_lines = 0;
  for (size_t at = drawn.find("drawLine "); at != std::string::npos; at = drawn.find("drawLine ", at + 1)) ++grid_lines;
  // One line a pixel across the text area, and the border's lines.
  EXPECT_GE(grid_lines, 160u);
  EXPECT_LE(grid_lines, 200u);
}

TEST(TextLayoutTabs, AnIntervalBelowOnePixelCountsAsOne) {
  static const uint16_t kEqual[2] = {5, 5};
  const struct {
    const uint16_t* tabs;
    uint16_t count;
    uint16_t default_tab;
    bool vgrid;
    int32_t x;
    uint32_t tab;
    int32_t advance;
  } cases[] = {
      {nullptr, 0, 0, false, 0, 0, 1},   // no stops, a default stop of 0
      {nullptr, 0, 0, false, 7, 0, 1},
      {nullptr, 0, 0, true, 0, 3, 4},    // the 4th column of a grid of 1-pixel columns
      {kEqual, 2, 8, false, 3, 0, 2},    // before the stops: the first one
      {kEqual, 2, 8, false, 7, 0, 1},    // past two equal stops
      {kEqual, 2, 8, true, 0, 4, 8},     // the grid's columns past them
  };
  for (const auto& c : cases) {
    QBTextLayout layout;
    layout.tabs = c.tabs;
    layout.tab_count = c.count;
    layout.default_tab = c.default_tab;
    layout.vgrid = c.vgrid;
    EXPECT_EQ(layout.tabAdvance(c.x, c.tab), c.advance) << c.x << " tab " << c.tab << " of " << c.count;
  }
}

}  // namespace
