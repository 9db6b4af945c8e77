/*
 * Checks the drawing, placement and font lookup of objects by comparing text, not pixels. The
 * fixture installs a recording display as the global QBscreen, and drawing calls append lines to
 * its list, which shapes() joins and empties so that each expectation sees just what was drawn
 * since the last one. A stack, a card and a button form an owner chain for the inherited fonts.
 * Tests change the global QBlookandfeel freely because SetUp resets it before each one. The shared
 * colours and stipple are tested through the display's raw record instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_statics.h"
#include "objects/base/textstyle.h"
#include "support/recording_display.h"
#include "support/standin_services.h"
#include "support/test_object.h"

namespace {

// A test object whose rectangle and text attributes a test can set, as the record
// reader and the property setters do.
class Drawn : public QBTestObject {
 public:
  using QBTestObject::QBTestObject;
  void place(int16_t x, int16_t y, uint16_t width, uint16_t height) { rect_ = QBRectangle{x, y, width, height}; }
  // The flag marks the object as having text attributes of its own, which ends the search up the
  // owners. The index picks an entry of services_.fonts, and a height of 0 asks for one derived
  // from the font size.
  void ownFont(uint16_t index, uint16_t text_height) {
    setFlag(true, QB_FLAG_TEXT_ATTRIBUTES);
    font_index_ = index;
    text_height_ = text_height;
  }
};

// Takes channels of 0 to 255; a larger one would spill into its neighbour in the packed pixel.
// Multiplying by 257 stretches a channel to 16 bits, so 255 becomes 65535, 192 becomes 49344 and
// 128 becomes 32896, the numbers seen in the expected text.
QBColor rgb(uint16_t r, uint16_t g, uint16_t b) {
  return QBColor{(static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b,
                 static_cast<uint16_t>(r * 257), static_cast<uint16_t>(g * 257), static_cast<uint16_t>(b * 257),
                 QB_COLOR_ALL, 0};
}

class ObjectDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    QBscreen = &display_;
    QBlookandfeel = QB_LOOK_WINDOWS_95;
    display_.setStandardColors(rgb(0, 0, 0), rgb(255, 255, 255), rgb(128, 128, 128), rgb(192, 192, 192));
  }
  // The display is a member of the fixture, so the global must not keep pointing at it after the
  // test.
  void TearDown() override { QBscreen = nullptr; }

  // The recorded calls without the colour selections.
  std::string shapes() {
    std::string text;
    for (const std::string& line : display_.calls) {
      if (line.rfind("setFillStyle", 0) == 0) continue;
      if (!text.empty()) text += '\n';
      text += line;
    }
    display_.calls.clear();
    return text;
  }

  QBRecordingDisplay display_;
  QBStandInServices services_;
  Drawn stack_{QB_TYPE_STACK, "stack", nullptr, 1};
  Drawn card_{QB_TYPE_CARD, "card", &stack_, 2};
  Drawn button_{QB_TYPE_BUTTON, "button", &card_, 3};
};

TEST_F(ObjectDrawing, ShadowStripsFollowTheSignOfTheOffset) {
  const QBRectangle rect{10, 20, 100, 50};
  // For offset 4 the right strip starts at x 10 + 100 = 110 and y 20 + 4 = 24, and the bottom
  // strip at x 14 and y 20 + 50 = 70. The bottom one is 100 - 4 = 96 wide, so it ends at 110 where
  // the right one begins and the two do not overlap.
  button_.drawShadow(display_, rect, 4);
  EXPECT_EQ(shapes(), "setForeground 0,0,0\nfillRect 110,24,4,50\nfillRect 14,70,96,4");
  button_.drawShadow(display_, rect, -3);
  EXPECT_EQ(shapes(), "setForeground 0,0,0\nfillRect 7,17,3,50\nfillRect 10,17,97,3");
  button_.drawShadow(display_, rect, 0);
  EXPECT_EQ(shapes(), "");
}

TEST_F(ObjectDrawing, BorderShrinksOnePixelPerRing) {
  ASSERT_TRUE(button_.setColor(QB_SLOT_BORDER, QBString::fromCString("red")));
  button_.drawBorder(display_, QBRectangle{0, 0, 10, 6}, 2);
  // A closed object's colour is not allocated: the default border colour draws.
  EXPECT_EQ(shapes(), "setForeground 0,0,0\ndrawRect 0,0,10,6\ndrawRect 1,1,8,4");
  // Rings stop where nothing is left.
  button_.drawBorder(display_, QBRectangle{0, 0, 4, 4}, 5);
  EXPECT_EQ(shapes(), "setForeground 0,0,0\ndrawRect 0,0,4,4\ndrawRect 1,1,2,2");
}

TEST_F(ObjectDrawing, BevelsOfOtherWidthsAreSegmentRings) {
  button_.draw3DBorder(display_, QBRectangle{0, 0, 10, 8}, 0, 1);
  EXPECT_EQ(shapes(),
            "setForeground 0,0,0\ndrawSegments 9,0-9,7 0,7-9,7\n"
            "setForeground 65535,65535,65535\ndrawSegments 0,0-0,7 0,0-9,0");
  // Pressed: top and bottom change places.
  button_.draw3DBorder(display_, QBRectangle{0, 0, 10, 8}, 2, 1);
  EXPECT_EQ(shapes(),
            "setForeground 65535,65535,65535\ndrawSegments 9,0-9,7 0,7-9,7\n"
            "setForeground 0,0,0\ndrawSegments 0,0-0,7 0,0-9,0");
  // The width is at most half the height; nothing for 0 and for look 3.
  button_.draw3DBorder(display_, QBRectangle{0, 0, 10, 6}, 0, 5);
  // A width of 5 on a height of 6 is cut to 3, giving three rings, each one pixel further in: the
  // right edge runs at x 9, 8 and 7.
  EXPECT_EQ(shapes(),
            "setForeground 0,0,0\ndrawSegments 9,0-9,5 0,5-9,5 8,1-8,4 1,4-8,4 7,2-7,3 2,3-7,3\n"
            "setForeground 65535,65535,65535\ndrawSegments 0,0-0,5 0,0-9,0 1,1-1,4 1,1-8,1 2,2-2,3 2,2-7,2");
  // Half of a height of 1 is 0 in whole numbers, so no ring is left.
  button_.draw3DBorder(display_, QBRectangle{0, 0, 10, 1}, 0, 2);
  QBlookandfeel = QB_LOOK_NONE;
  button_.draw3DBorder(display_, QBRectangle{0, 0, 10, 8}, 0, 2);
  EXPECT_EQ(shapes(), "");
  // Motif draws rings at width 2 too.
  QBlookandfeel = QB_LOOK_MOTIF;
  button_.draw3DBorder(display_, QBRectangle{0, 0, 10, 8}, 0, 2);
  EXPECT_EQ(shapes(),
            "setForeground 0,0,0\ndrawSegments 9,0-9,7 0,7-9,7 8,1-8,6 1,6-8,6\n"
            "setForeground 65535,65535,65535\ndrawSegments 0,0-0,7 0,0-9,0 1,1-1,6 1,1-8,1");
}

TEST_F(ObjectDrawing, WidthTwoBevelsAreFourEdges) {
  // Each edge is one line through a corner, and the left-top and right-bottom lines of a ring
  // share their end points, such as 0,7 and 9,0. The edge drawn later decides the colour there, so
  // the order in the expected text matters.
  const std::string outer_lt = "drawLines 0,7 0,0 9,0";
  const std::string inner_lt = "drawLines 1,6 1,1 8,1";
  const std::string inner_rb = "drawLines 1,6 8,6 8,1";
  const std::string outer_rb = "drawLines 0,7 9,7 9,0";
  const std::string white = "setForeground 65535,65535,65535";
  const std::string black = "setForeground 0,0,0";
  const std::string gray = "setForeground 32896,32896,32896";
  const std::string back = "setForeground 49344,49344,49344";
  struct Case {
    uint16_t look;
    uint16_t style;
    bool opaque;
    std::string expected;
  };
  const Case cases[] = {
      {5, 0, true, white + "\n" + outer_lt + "\n" + back + "\n" + inner_lt + "\n" + black + "\n" + inner_rb + "\n" +
                       black + "\n" + outer_rb},
      {5, 1, true, gray + "\n" + outer_lt + "\n" + white + "\n" + inner_lt + "\n" + black + "\n" + inner_rb + "\n" +
                       black + "\n" + outer_rb},
      {5, 1, false, back + "\n" + outer_lt + "\n" + white + "\n" + inner_lt + "\n" + black + "\n" + inner_rb +
                        "\n" + black + "\n" + outer_rb},
      // Pressed forms: the hilite remapping, black edges, the back colour inside.
      {5, 2, true, black + "\n" + outer_lt + "\n" + black + "\n" + inner_lt + "\n" + back + "\n" + inner_rb + "\n" +
                       black + "\n" + outer_rb},
      {5, 3, true, black + "\n" + outer_lt + "\n" + black + "\n" + inner_lt + "\n" + back + "\n" + inner_rb + "\n" +
                       black + "\n" + outer_rb},
      // The Macintosh look keeps the colour of the edge before in style 2.
      {4, 2, true, black + "\n" + outer_lt + "\n" + black + "\n" + inner_lt + "\n" + inner_rb + "\n" + black +
                       "\n" + outer_rb},
  };
  for (const Case& c : cases) {
    // Look and flag are set anew for each case, since the global and the button are shared by the
    // whole loop.
    QBlookandfeel = c.look;
    button_.setFlag(c.opaque, QB_FLAG_OPAQUE);
    button_.draw3DBorder(display_, QBRectangle{0, 0, 10, 8}, c.style, 2);
    EXPECT_EQ(shapes(), c.expected) << "look " << c.look << " style " << c.style;
  }
}

TEST_F(ObjectDrawing, PositionRectPlacesAgainstAnotherRectangle) {
  const QBRectangle other{100, 200, 50, 40};
  struct Case {
    uint16_t horizontal;
    uint16_t vertical;
    int16_t x;
    int16_t y;
  };
  // Horizontal codes 1 to 5 give x as 100 - 20 = 80, 100, 100 + (50 - 20) / 2 = 115, 150 - 20 =
  // 130 and 150; vertical codes 6 to 10 do the same for y. Codes outside their own range, as in
  // the last two cases, leave the coordinate at 7 or 8.
  const Case cases[] = {
      {1, 6, 80, 190},  {2, 7, 100, 200}, {3, 8, 115, 215}, {4, 9, 130, 230},
      {5, 10, 150, 240}, {0, 11, 7, 8},   {6, 1, 7, 8},
  };
  for (const Case& c : cases) {
    button_.place(7, 8, 20, 10);
    button_.positionRect(other, c.horizontal, c.vertical);
    EXPECT_EQ(button_.getRect().x, c.x) << c.horizontal;
    EXPECT_EQ(button_.getRect().y, c.y) << c.vertical;
    EXPECT_EQ(button_.getRect().width, 20);
  }
}

TEST_F(ObjectDrawing, FontsComeFromTheFirstOwnerWithItsOwn) {
  // The addresses of these ints serve as distinct font pointers; the test compares them and never
  // reads through them.
  int markers[3];
  QBFontMetrics* courier = reinterpret_cast<QBFontMetrics*>(&markers[0]);
  QBFontMetrics* times = reinterpret_cast<QBFontMetrics*>(&markers[1]);
  QBFontMetrics* helvetica = reinterpret_cast<QBFontMetrics*>(&markers[2]);
  services_.fonts = {{"courier", 10, QB_STYLE_PLAIN, courier}, {"times", 24, 0x157, times}};
  services_.default_font = helvetica;

  const char* name = nullptr;
  uint16_t height = 0;
  uint16_t size = 0;
  uint16_t style = 0;
  QBFontMetrics* font = nullptr;
  // From nowhere: the engine defaults, text height 14 * 4 / 3.
  button_.getFontAttributes(name, height, size, style, font);
  EXPECT_STREQ(name, "helvetica");
  EXPECT_EQ(size, 14);
  EXPECT_EQ(height, 18);
  EXPECT_EQ(style, QB_STYLE_PLAIN);
  EXPECT_EQ(font, helvetica);

  // Neither button nor card has a font of its own, so the search reaches the stack. Its height of
  // 0 makes the result 24 * 4 / 3 = 32.
  stack_.ownFont(1, 0);
  button_.getFontAttributes(name, height, size, style, font);
  EXPECT_STREQ(name, "times");
  EXPECT_EQ(size, 24);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(style, 0x157);
  EXPECT_EQ(button_.getFont(), times);

  card_.ownFont(0, 13);
  button_.getFontAttributes(name, height, size, style, font);
  EXPECT_STREQ(name, "courier");
  EXPECT_EQ(height, 13);
  EXPECT_EQ(font, courier);

  // An object without owner continues at the default stack.
  Drawn template_button(QB_TYPE_BUTTON, "button", nullptr, 0);
  EXPECT_EQ(template_button.getFont(), helvetica);
  services_.default_stack = &stack_;
  EXPECT_EQ(template_button.getFont(), times);
  // An entry the table does not have counts as none.
  stack_.ownFont(9, 0);
  EXPECT_EQ(template_button.getFont(), helvetica);
}

TEST_F(ObjectDrawing, SharedStaticsTakeTheThemeColours) {
  object_init_statics();
  EXPECT_EQ(display_.take(),
            "allocColor 28784,28784,28784\nallocColor 52428,52428,65535\nallocColor 39321,39321,65535\n"
            "allocColor 26214,26214,52428\nallocColor 13107,13107,39321\nallocColor 0,0,21845\n"
            "allocColor 59624,59624,59624\nallocColor 0,0,32896\nallocColor 0,0,32896\n"
            "createStipple 32,8 88888888 22222222 88888888 22222222 88888888 22222222 88888888 22222222 p1");
  object_free_statics();
  // Ten calls answer the ten creations above, nine colours and one stipple, with the pixmap
  // released last.
  EXPECT_EQ(display_.calls.size(), 10u);
  EXPECT_EQ(display_.calls.back(), "freePixmap p1");
  display_.calls.clear();
  EXPECT_EQ(QBgraystipple, nullptr);

  const QBColor theme[7] = {rgb(1, 1, 1), rgb(2, 2, 2), rgb(3, 3, 3), rgb(4, 4, 4),
                            rgb(5, 5, 5), rgb(6, 6, 6), rgb(7, 7, 7)};
  display_.theme = theme;
  object_init_statics();
  // Slots 0 and 6 keep their built-in greys, slots 1 to 4 take the theme entry of the same number,
  // and slot 5 takes entry 6.
  EXPECT_EQ(QBappearancecolors[0].red, 0x7070);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(QBappearancecolors[i].pixel, theme[i].pixel) << i;
  EXPECT_EQ(QBappearancecolors[5].pixel, theme[6].pixel);
  EXPECT_EQ(QBappearancecolors[6].red, 0xE8E8);
  object_free_statics();
  // The theme array is local to this test while the display lives on in the fixture, so the
  // pointer is dropped first.
  display_.theme = nullptr;
}

}  // namespace
