/*
 * Checks how objects store, parse, inherit and draw the colours and patterns of their slots. The
 * fixture points the global QBscreen at a recording display and chains button and field to a card
 * and the card to a stack, so that a lookup can climb from owner to owner and end at the display's
 * defaults. Tests read results as text from slots(), as a looked-up pixel, or as the display calls
 * made since the last take(). An object's own colours take part in lookups while it is open, so
 * the lookup tests open owners before what they own and close them at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/display/display.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/patterns.h"
#include "support/object_tree.h"
#include "support/recording_display.h"
#include "support/standin_services.h"
#include "support/test_object.h"

namespace {

QBString str(const char* s) { return QBString::fromCString(s); }

// A test object that can be opened and placed, as the object base's open, close and
// setRect do it for the colours and patterns.
class Styled : public QBTestObject {
 public:
  using QBTestObject::QBTestObject;
  void open() {
    if (open_count_++ == 0) openColors();
  }
  void close() {
    // Testing for 0 first keeps a surplus close from taking the count below 0 or freeing the
    // colours twice.
    if (open_count_ != 0 && --open_count_ == 0) closeColors();
  }
  void place(int16_t x, int16_t y, uint16_t width, uint16_t height) { rect_ = QBRectangle{x, y, width, height}; }
  QBDrawable* pixmap(uint16_t index) const { return pattern_pixmaps_[index]; }
};

// "slot:r,g,b[:name]" per present colour and "slot:id" per present pattern.
std::string slots(const QBObject& object) {
  std::string text;
  for (uint16_t slot = 0; slot < QB_SLOT_COUNT; ++slot) {
    uint16_t index = 0;
    if (object.getColorIndex(slot, index)) {
      const QBColor& c = object.getColors()[index];
      text += " c" + std::to_string(slot) + ":" + std::to_string(c.red >> 8) + "," + std::to_string(c.green >> 8) +
              "," + std::to_string(c.blue >> 8);
      const char* name = object.getColorName(index);
      if (name != nullptr) text += std::string(":") + name;
    }
  }
  for (uint16_t slot = 0; slot < QB_SLOT_COUNT; ++slot) {
    uint16_t index = 0;
    if (object.getPatternIndex(slot, index)) {
      text += " p" + std::to_string(slot) + ":" + std::to_string(object.getPatternIds()[index]);
    }
  }
  // Each entry starts with a space, so the first one is cut off. The empty text is returned as it
  // is, since substr(1) would throw on it.
  return text.empty() ? text : text.substr(1);
}

std::string errors() { return text_of(QBexecerrors.getText()); }

class ObjectColors : public ::testing::Test {
 protected:
  // The screen and look are process-wide, so they are saved here and put back in TearDown. The
  // look is fixed because the lookup rule for an opaque back depends on it.
  void SetUp() override {
    QBexecerrors.clear();
    saved_screen_ = QBscreen;
    saved_look_ = QBlookandfeel;
    QBscreen = &display_;
    QBlookandfeel = QB_LOOK_WINDOWS_95;
    display_.setStandardColors(rgb(0, 0, 0), rgb(255, 255, 255), rgb(128, 128, 128), rgb(192, 192, 192));
  }
  void TearDown() override {
    // The list is reached through a static call and not owned by the fixture, so it is emptied
    // here, while QBscreen still points at display_.
    QBPatternlist::clear();
    QBscreen = saved_screen_;
    QBlookandfeel = saved_look_;
    QBexecerrors.clear();
  }
  // Arguments run from 0 to 255. Multiplying by 257 spreads them over the 16-bit range exactly:
  // 255 gives 65535 and 128 gives 32896. The pixel packs the same three bytes as 0xRRGGBB, so
  // distinct colours have distinct pixels and tests can compare pixels alone.
  static QBColor rgb(uint16_t r, uint16_t g, uint16_t b) {
    QBColor c{};
    c.red = static_cast<uint16_t>(r * 257);
    c.green = static_cast<uint16_t>(g * 257);
    c.blue = static_cast<uint16_t>(b * 257);
    c.pixel = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
    c.flags = QB_COLOR_ALL;
    return c;
  }

  QBRecordingDisplay display_;
  QBDisplay* saved_screen_ = nullptr;
  uint16_t saved_look_ = 0;
  QBStandInServices services_;
  // Each owner is declared before what it owns, so that destruction, which runs backwards, removes
  // button and field before the card and the card before the stack.
  Styled stack_{QB_TYPE_STACK, "stack", nullptr, 1};
  Styled card_{QB_TYPE_CARD, "card", &stack_, 2};
  Styled button_{QB_TYPE_BUTTON, "button", &card_, 3};
  Styled field_{QB_TYPE_FIELD, "field", &card_, 4};
};

TEST_F(ObjectColors, CompactArraysKeepSlotOrder) {
  QBTestObject object(QB_TYPE_BUTTON, "button", nullptr, 1);
  uint16_t index = 9;
  ASSERT_TRUE(object.createColor(QB_SLOT_SHADOW, index));
  EXPECT_EQ(index, 0);
  // The arrays hold the present slots only, in slot order. Shadow starts at 0, moves to 1 when
  // fore goes in before it and to 2 when top goes in between, so an index held from before a
  // create may be stale.
  ASSERT_TRUE(object.createColor(QB_SLOT_FORE, index));
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(object.createColor(QB_SLOT_TOP, index));
  EXPECT_EQ(index, 1);
  ASSERT_TRUE(object.createPattern(QB_SLOT_BACK, index));
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(object.createPattern(QB_SLOT_FOCUS, index));
  EXPECT_EQ(index, 1);
  // Colours take the low byte and patterns the high byte, one bit per slot. 0x51 is bits 0, 4 and
  // 6 for fore, top and shadow; 0x8200 is bits 9 and 15, which are slots 1 and 7 for back and
  // focus.
  EXPECT_EQ(object.getPresenceMask(), 0x8200 | 0x51);
  EXPECT_EQ(object.getColorCount(), 3);
  EXPECT_EQ(object.getPatternCount(), 2);
  // A present slot answers its index and is not made twice.
  ASSERT_TRUE(object.createColor(QB_SLOT_SHADOW, index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(object.getColorCount(), 3);

  // Back holds a pattern and no colour, so the two kinds answer differently for one slot.
  // QB_SLOT_COUNT is one past the last slot and counts as absent.
  const struct {
    uint16_t slot;
    bool color;
    bool present;
    uint16_t index;
  } cases[] = {
      {QB_SLOT_FORE, true, true, 0},    {QB_SLOT_TOP, true, true, 1},     {QB_SLOT_SHADOW, true, true, 2},
      {QB_SLOT_BACK, true, false, 0},   {QB_SLOT_BACK, false, true, 0},   {QB_SLOT_FOCUS, false, true, 1},
      {QB_SLOT_FORE, false, false, 0},  {QB_SLOT_COUNT, true, false, 0},
  };
  for (const auto& c : cases) {
    uint16_t found = 99;
    EXPECT_EQ(c.color ? object.getColorIndex(c.slot, found) : object.getPatternIndex(c.slot, found), c.present)
        << c.slot;
    if (c.present) {
      EXPECT_EQ(found, c.index) << c.slot;
    }
  }

  // Destroying closes the gap.
  object.destroyColor(QB_SLOT_FORE, 0);
  // Shadow moves from index 2 to 1. In the mask bit 0 alone goes, 0x51 to 0x50, and the pattern
  // bits stay.
  ASSERT_TRUE(object.getColorIndex(QB_SLOT_SHADOW, index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(object.getPresenceMask(), 0x8200 | 0x50);
}

TEST_F(ObjectColors, SettingAColourOrPatternReplacesTheOtherInTheSlot) {
  ASSERT_TRUE(button_.setColor(QB_SLOT_BACK, str("red")));
  ASSERT_TRUE(button_.setColor(QB_SLOT_FORE, str("10,20,30")));
  EXPECT_EQ(slots(button_), "c0:10,20,30 c1:255,0,0:red");
  ASSERT_TRUE(button_.setPattern(QB_SLOT_BACK, str("5")));
  // The pattern takes slot 1 and the colour there goes with its name. 5 is below 136, so it is
  // stored as 136 + 5 = 141.
  EXPECT_EQ(slots(button_), "c0:10,20,30 p1:141");
  ASSERT_TRUE(button_.setColor(QB_SLOT_BACK, str("#00ff00")));
  EXPECT_EQ(slots(button_), "c0:10,20,30 c1:0,255,0:#00ff00");
  // An empty text removes the slot.
  ASSERT_TRUE(button_.setColor(QB_SLOT_FORE, str("")));
  ASSERT_TRUE(button_.setPattern(QB_SLOT_BACK, str("")));
  EXPECT_EQ(slots(button_), "c1:0,255,0:#00ff00");
  ASSERT_TRUE(button_.setColor(QB_SLOT_BACK, str("")));
  EXPECT_EQ(slots(button_), "");
  EXPECT_EQ(button_.getColorCount(), 0);
  EXPECT_EQ(errors(), "");
}

TEST_F(ObjectColors, PatternNumbersBelow136AreTheBuiltInPatterns) {
  // Numbers under 136 have 136 added, the others are stored as they are: "135" becomes 271, while
  // "0" and "136" both give 136. The last row is the largest 32-bit value and must come through
  // unchanged.
  const struct {
    const char* text;
    uint32_t stored;
  } cases[] = {{"0", 136}, {"1", 137}, {"135", 271}, {"136", 136}, {"137", 137}, {"200", 200}, {"4294967295", 4294967295u}};
  for (const auto& c : cases) {
    ASSERT_TRUE(button_.setPattern(QB_SLOT_HILITE, str(c.text))) << c.text;
    EXPECT_EQ(slots(button_), "p2:" + std::to_string(c.stored)) << c.text;
  }
}

TEST_F(ObjectColors, TextsThatDoNotParseChangeNothing) {
  ASSERT_TRUE(button_.setColor(QB_SLOT_BORDER, str("blue")));
  ASSERT_TRUE(button_.setPattern(QB_SLOT_TOP, str("3")));
  const std::string before = slots(button_);
  const struct {
    const char* what;
    bool (*set)(Styled&);
    const char* error;
  } cases[] = {
      // A bad colour makes no black slot of its own.
      {"foreColor", [](Styled& o) { return o.setColor(QB_SLOT_FORE, str("nocolor")); }, "342,0,0,nocolor"},
      {"borderColor", [](Styled& o) { return o.setColor(QB_SLOT_BORDER, str("1,2")); }, "342,0,0,1,2"},
      {"colors", [](Styled& o) { return o.setColors(str("red\nnocolor")); }, "343,0,0,red"},  // the token ends at its first line end
      {"topPattern", [](Styled& o) { return o.setPattern(QB_SLOT_TOP, str("-1")); }, "358,0,0,-1"},
      {"backPattern", [](Styled& o) { return o.setPattern(QB_SLOT_BACK, str("x")); }, "358,0,0,x"},
  };
  for (const auto& c : cases) {
    QBexecerrors.clear();
    EXPECT_FALSE(c.set(button_)) << c.what;
    EXPECT_EQ(errors(), c.error) << c.what;
    // This covers the colour list too: its first line is valid, yet red does not reach slot 0,
    // because one bad line refuses the whole list.
    EXPECT_EQ(slots(button_), before) << c.what;
  }
}

TEST_F(ObjectColors, ListsSetEverySlot) {
  ASSERT_TRUE(button_.setPatterns(str("1\n2\n3\n4\n5\n6\n7\n8")));
  EXPECT_EQ(button_.getPatternCount(), 8);
  // Three lines set slots 0 to 2 and clear 3 to 7.
  ASSERT_TRUE(button_.setPatterns(str("1\n\n300")));
  EXPECT_EQ(slots(button_), "p0:137 p2:300");

  ASSERT_TRUE(button_.setColors(str("\nred\n\n1,2,3")));
  // Empty lines clear their slots of patterns as well: 0 and 2 held 137 and 300 before this call.
  EXPECT_EQ(slots(button_), "c1:255,0,0:red c3:1,2,3");
  ASSERT_TRUE(button_.setColors(str("white")));
  EXPECT_EQ(slots(button_), "c0:255,255,255:white");
  // A pattern list stops at its first bad line; the slots before it are set.
  QBexecerrors.clear();
  EXPECT_FALSE(button_.setPatterns(str("4\nbad\n6")));
  // The 4 replaces the white of slot 0 with 136 + 4 = 140; the 6 after the bad line is not
  // reached.
  EXPECT_EQ(slots(button_), "p0:140");
  EXPECT_EQ(errors(), "358,0,0,bad");
}

TEST_F(ObjectColors, OpenObjectsKeepTheDisplayInStep) {
  // Colours set while closed are allocated at the open.
  ASSERT_TRUE(button_.setColors(str("red\n0,0,255")));
  EXPECT_EQ(display_.take(), "");
  button_.open();
  EXPECT_EQ(display_.take(), "allocColor 65535,0,0\nallocColor 0,0,65535");
  ASSERT_TRUE(button_.setColor(QB_SLOT_FORE, str("green")));
  EXPECT_EQ(display_.take(), "freeColor 65535,0,0\nallocColor 0,65535,0");
  // A bad colour while open touches nothing.
  EXPECT_FALSE(button_.setColor(QB_SLOT_HILITE, str("nocolor")));
  EXPECT_EQ(display_.take(), "");
  ASSERT_TRUE(button_.setColor(QB_SLOT_BACK, str("")));
  EXPECT_EQ(display_.take(), "freeColor 0,0,65535");
  // Opening twice allocates once; the last close frees.
  button_.open();
  button_.close();
  EXPECT_EQ(display_.take(), "");
  button_.close();
  // Green alone is freed: blue went when slot 1 was emptied, and must not be freed a second time.
  EXPECT_EQ(display_.take(), "freeColor 0,65535,0");
}

TEST_F(ObjectColors, LookupInheritsFromTheOwnersAndEndsAtTheDefaults) {
  ASSERT_TRUE(card_.setColor(QB_SLOT_FORE, str("red")));
  ASSERT_TRUE(stack_.setColor(QB_SLOT_BORDER, str("blue")));
  stack_.open();
  card_.open();
  button_.open();
  QBTestObject image(QB_TYPE_IMAGE, "image", &card_, 9);
  struct Case {
    const QBObject* object;
    uint16_t slot;
    bool hilite;
    QBColor expected;
  };
  // The button has no colours of its own. Fore comes from the card, border passes the card and
  // comes from the stack, and its other slots fall through to the display's standard colours.
  // Hilite swaps the defaults of top and bottom, white and black.
  const Case cases[] = {
      {&button_, QB_SLOT_FORE, false, rgb(255, 0, 0)},
      {&button_, QB_SLOT_BORDER, false, rgb(0, 0, 255)},
      {&button_, QB_SLOT_BACK, false, rgb(192, 192, 192)},
      {&button_, QB_SLOT_TOP, false, rgb(255, 255, 255)},
      {&button_, QB_SLOT_TOP, true, rgb(0, 0, 0)},
      {&button_, QB_SLOT_BOTTOM, false, rgb(0, 0, 0)},
      {&button_, QB_SLOT_BOTTOM, true, rgb(255, 255, 255)},
      {&button_, QB_SLOT_SHADOW, false, rgb(0, 0, 0)},
      {&stack_, QB_SLOT_FORE, false, rgb(0, 0, 0)},
      {&stack_, QB_SLOT_FORE, true, rgb(255, 255, 255)},
  };
  for (const Case& c : cases) {
    QBColor color{};
    QBDrawable* pixmap = nullptr;
    int16_t x = 0;
    int16_t y = 0;
    EXPECT_TRUE(c.object->lookupColor(c.slot, c.hilite, false, color, pixmap, x, y, display_, c.object));
    EXPECT_EQ(color.pixel, c.expected.pixel) << c.object->getTypeName() << " slot " << c.slot;
  }
  // The hilite default is the accent colour for buttons only.
  QBColor color{};
  QBDrawable* pixmap = nullptr;
  int16_t x = 0;
  int16_t y = 0;
  const QBColor saved_accent = QBaccentcolor;
  const QBColor saved_hilite = QBhilitecolor;
  // Accent and hilite get different values, so the pixel tells which of the two answered.
  QBaccentcolor = rgb(1, 2, 3);
  QBhilitecolor = rgb(4, 5, 6);
  button_.lookupColor(QB_SLOT_HILITE, false, false, color, pixmap, x, y, display_, &button_);
  EXPECT_EQ(color.pixel, rgb(1, 2, 3).pixel);
  image.lookupColor(QB_SLOT_HILITE, false, false, color, pixmap, x, y, display_, &image);
  EXPECT_EQ(color.pixel, rgb(4, 5, 6).pixel);
  // Focus: element 3 of the theme colours, else the accent colour.
  button_.lookupColor(QB_SLOT_FOCUS, false, false, color, pixmap, x, y, display_, &button_);
  EXPECT_EQ(color.pixel, rgb(1, 2, 3).pixel);
  const QBColor theme[7] = {rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(7, 8, 9)};
  display_.theme = theme;
  button_.lookupColor(QB_SLOT_FOCUS, false, false, color, pixmap, x, y, display_, &button_);
  EXPECT_EQ(color.pixel, rgb(7, 8, 9).pixel);
  // display_ outlives the local array, so the pointer is dropped before the test ends.
  display_.theme = nullptr;
  QBaccentcolor = saved_accent;
  QBhilitecolor = saved_hilite;
  button_.close();
  card_.close();
  stack_.close();
}

TEST_F(ObjectColors, LookupRulesForDisabledOpaqueAndClosedObjects) {
  ASSERT_TRUE(card_.setColor(QB_SLOT_FORE, str("red")));
  ASSERT_TRUE(card_.setColor(QB_SLOT_BACK, str("blue")));
  card_.open();
  QBColor color{};
  QBDrawable* pixmap = nullptr;
  int16_t x = 0;
  int16_t y = 0;
  // A closed object's own colour is not allocated: the owner's answers.
  ASSERT_TRUE(button_.setColor(QB_SLOT_FORE, str("green")));
  button_.lookupColor(QB_SLOT_FORE, false, false, color, pixmap, x, y, display_, &button_);
  EXPECT_EQ(color.pixel, rgb(255, 0, 0).pixel);
  button_.open();
  button_.lookupColor(QB_SLOT_FORE, false, false, color, pixmap, x, y, display_, &button_);
  EXPECT_EQ(color.pixel, rgb(0, 255, 0).pixel);
  ASSERT_TRUE(button_.setColor(QB_SLOT_FORE, str("")));

  // Disabled: the fore slot is the context's gray.
  button_.setFlag(true, QB_FLAG_DISABLED);
  button_.lookupColor(QB_SLOT_FORE, false, false, color, pixmap, x, y, display_, &button_);
  EXPECT_EQ(color.pixel, rgb(128, 128, 128).pixel);
  button_.setFlag(false, QB_FLAG_DISABLED);

  // The opaque rule: an opaque object's missing back is white, other slots inherit.
  button_.lookupColor(QB_SLOT_BACK, false, true, color, pixmap, x, y, display_, &button_);
  // Without the opaque rule this would be the card's blue, as the check with the argument false
  // shows below.
  EXPECT_EQ(color.pixel, rgb(255, 255, 255).pixel);
  button_.lookupColor(QB_SLOT_FORE, false, true, color, pixmap, x, y, display_, &button_);
  EXPECT_EQ(color.pixel, rgb(255, 0, 0).pixel);
  button_.lookupColor(QB_SLOT_BACK, false, false, color, pixmap, x, y, display_, &button_);
  EXPECT_EQ(color.pixel, rgb(0, 0, 255).pixel);
  // ... but not for the Motif look, nor for a transparent object.
  QBlookandfeel = QB_LOOK_MOTIF;
  button_.lookupColor(QB_SLOT_BACK, false, true, color, pixmap, x, y, display_, &button_);
  EXPECT_EQ(color.pixel, rgb(0, 0, 255).pixel);
  QBlookandfeel = QB_LOOK_WINDOWS_95;
  button_.setFlag(false, QB_FLAG_OPAQUE);
  button_.lookupColor(QB_SLOT_BACK, false, true, color, pixmap, x, y, display_, &button_);
  EXPECT_EQ(color.pixel, rgb(0, 0, 255).pixel);

  // On a one-bit context only the defaults count.
  display_.depth = 1;
  card_.lookupColor(QB_SLOT_FORE, false, false, color, pixmap, x, y, display_, &card_);
  // The card is open and its fore is red, yet one bit of depth yields the black default.
  EXPECT_EQ(color.pixel, rgb(0, 0, 0).pixel);
  display_.depth = 32;
  button_.close();
  card_.close();
}

TEST_F(ObjectColors, PatternsDrawTiledFromTheObjectsCorner) {
  QBStandInImage image(&card_, 200);
  services_.objects.push_back(&image);
  ASSERT_TRUE(card_.setPattern(QB_SLOT_BACK, str("200")));
  button_.place(30, 40, 100, 20);
  card_.place(5, 6, 300, 200);
  stack_.setPattern(QB_SLOT_FORE, str("200"));
  stack_.place(50, 50, 400, 300);
  stack_.open();
  card_.open();
  button_.open();
  display_.take();
  button_.setDrawColor(display_, QB_SLOT_BACK, false, false);
  // The button has no back, so the card's pattern is used and its origin is the card's corner 5,6,
  // not the button's 30,40.
  EXPECT_EQ(display_.take(), "setFillStyle 2 p1 5,6");
  // A stack's patterns start at its window's corner.
  button_.setDrawColor(display_, QB_SLOT_FORE, false, false);
  // The stack sits at 50,50, but the origin is 0,0. The pixmap is p1 again: card and stack share
  // one for the same id.
  EXPECT_EQ(display_.take(), "setFillStyle 2 p1 0,0");
  // Hilited, the back slot draws the hilite slot.
  button_.setDrawColor(display_, QB_SLOT_BACK, true, false);
  // No object in the chain sets the hilite slot, so a default colour, with 128 * 257 = 32896 in
  // blue, is drawn solid in place of the card's pattern.
  EXPECT_EQ(display_.take(), "setForeground 0,0,32896\nsetFillStyle 1 - 0,0");
  button_.close();
  card_.close();
  stack_.close();
}

TEST_F(ObjectColors, OneBitDrawingStaysVisibleAgainstTheBack) {
  // On one bit fore and back are both the defaults; with the light grey background
  // mapped to the same pixel as black, the fore pixel is inverted.
  display_.setStandardColors(rgb(0, 0, 0), rgb(255, 255, 255), rgb(128, 128, 128), rgb(0, 0, 0));
  display_.depth = 1;
  button_.open();
  display_.take();
  button_.setDrawColor(display_, QB_SLOT_FORE, false, true);
  EXPECT_EQ(display_.calls.size(), 2u);
  display_.calls.clear();
  QBColor color{};
  QBDrawable* pixmap = nullptr;
  int16_t x = 0;
  int16_t y = 0;
  button_.lookupColor(QB_SLOT_FORE, false, false, color, pixmap, x, y, display_, &button_);
  // The lookup still gives pixel 0; the inversion belongs to setDrawColor.
  EXPECT_EQ(color.pixel, 0u);

  // Record the pixel handed to the context.
  struct Probe : QBRecordingDisplay {
    uint32_t pixel = 99;
    void setForeground(const QBColor& c) override { pixel = c.pixel; }
  } probe;
  probe.depth = 1;
  probe.setStandardColors(rgb(0, 0, 0), rgb(255, 255, 255), rgb(128, 128, 128), rgb(0, 0, 0));
  button_.setDrawColor(probe, QB_SLOT_FORE, false, true);
  // Fore and back both come out as pixel 0 here, so with swap on the fore is flipped to 1.
  EXPECT_EQ(probe.pixel, 1u);
  // The back colour itself is drawn as it is.
  button_.setDrawColor(probe, QB_SLOT_BACK, false, true);
  EXPECT_EQ(probe.pixel, 0u);
  // Without swap the pixel is left alone.
  button_.setDrawColor(probe, QB_SLOT_FORE, false, false);
  EXPECT_EQ(probe.pixel, 0u);
  button_.close();
}

}  // namespace
