/*
 * Tests how text attributes are turned from property text into stored values and back. The fixture
 * holds one set of fields (flags, font, height, size, style) and passes them all to textattr_parse
 * and textattr_format, where the property number decides which one is used. Refused text makes the
 * parse return false and leaves a code in QBexecerrors, which has to be cleared between cases
 * because first_error reads the start of the list. The last tests make allocations fail while a
 * font name is copied.
 */
#include "objects/base/textstyle.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"
#include "core/base/memory.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "support/allocation_sweep.h"

namespace {

QBString str(const char* s) { return QBString::fromCString(s); }

// Numbers are cut to whole ones, so 12 compares as "12" and not with decimals. Text is taken by
// its length, and a null pointer counts as empty text.
std::string text_of(const QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER) return std::to_string(static_cast<long>(ep.number));
  return std::string(ep.text != nullptr ? ep.text : "", ep.length);
}

// The first error code of the execution-error list, 0 when it is empty.
int first_error() {
  // The list text starts with the code of its first error, and atoi stops at the first character
  // that is no digit. The copy gives atoi the terminated string it needs.
  const QBString& text = QBexecerrors.getText();
  return text.length == 0 ? 0 : atoi(std::string(text.sptr, text.length).c_str());
}

class TextAttributes : public ::testing::Test {
 protected:
  void SetUp() override { QBexecerrors.clear(); }
  void TearDown() override {
    QBexecerrors.clear();
    // Parsing a font name stores an allocated copy in font_, which belongs to the fixture from
    // then on.
    engine_delete(font_);
  }

  bool parse(uint16_t property, const char* value) {
    return textattr_parse(property, str(value), flags_, font_, height_, size_, style_);
  }
  std::string format(uint16_t property) {
    QBExecPoint ep;
    EXPECT_TRUE(textattr_format(property, ep, flags_, font_, height_, size_, style_));
    return text_of(ep);
  }

  uint32_t flags_ = 0x960;
  char* font_ = nullptr;
  uint16_t height_ = 0;
  uint16_t size_ = 0;
  QBTextStyle style_ = QB_STYLE_PLAIN;
};

TEST_F(TextAttributes, StyleListsParseAndFormatInTheirOwnOrder) {
  struct Case {
    const char* text;
    QBTextStyle style;
    const char* formatted;
  };
  // The style is read by hex digits: the lowest is the weight, the next the width, and the bits
  // above are slant and decorations. "Bold, Italic" gives 0x157: weight 7, the normal width 5 and
  // the italic bit 0x100. In 0x7579 the weight is 9, the width 7, 0x500 is italic with box, and
  // 0x7000 is underline, strikeout and link. Box and threedbox replace each other, so the later
  // word wins.
  const Case cases[] = {
      {"Bold, Italic", 0x157, "bold,italic"},
      {"bold,plain", QB_STYLE_PLAIN, "plain"},
      {"plain,bold", 0x57, "bold"},
      {"box,threedbox", 0x855, "threedbox"},
      {"threedbox,box", 0x455, "box"},
      {"group", 0x4055, "link"},
      {"condensed", 0x35, "condensed"},
      {"medium", QB_STYLE_PLAIN, "plain"},
      {"normal", QB_STYLE_PLAIN, "plain"},
      {"", QB_STYLE_PLAIN, "plain"},
      {"bold,mixed", QB_STYLE_PLAIN, "plain"},
      {"oblique,italic", 0x355, "italic"},
      {"oblique", 0x255, "oblique"},
      // Every word, given out of order, comes back in the formatter's order.
      {"expanded,link,strikeout,underline,box,italic,ultrabold", 0x7579,
       "ultrabold,italic,box,underline,strikeout,link,expanded"},
      {"undefined", 0x50, "undefined"},
      {"ULTRACONDENSED,  light", 0x13, "light,ultracondensed"},
  };
  for (const Case& c : cases) {
    // Zero is not the plain style, so the empty list passes only if parsing sets the whole value
    // instead of adding to the old one.
    style_ = 0;
    ASSERT_TRUE(parse(QB_PROP_TEXT_STYLE, c.text)) << c.text;
    EXPECT_EQ(style_, c.style) << c.text;
    EXPECT_EQ(format(QB_PROP_TEXT_STYLE), c.formatted) << c.text;
  }
  EXPECT_EQ(first_error(), 0);
}

TEST_F(TextAttributes, BadStyleWordsAreError345) {
  // A word keeps its own blanks: only blanks after a comma are skipped.
  const char* const bad[] = {"bolder", " bold", "bold ,italic", "bold,,italic", "bold,", "regular"};
  // An empty list means plain, but an empty word between or after commas is an error. "bold
  // ,italic" fails because its first word is "bold " with the blank.
  for (const char* text : bad) {
    QBexecerrors.clear();
    EXPECT_FALSE(parse(QB_PROP_TEXT_STYLE, text)) << text;
    EXPECT_EQ(first_error(), QB_EE_BAD_TEXT_STYLE) << text;
  }
}

TEST_F(TextAttributes, WeightsAndWidthsOutsideTheTableFormatAsUndefined) {
  // Weight 12 and width 11, as a damaged record may hold them.
  style_ = 0xBC;
  // The low digit C is weight 12 and the next digit B is width 11; each gets its own "undefined".
  EXPECT_EQ(format(QB_PROP_TEXT_STYLE), "undefined,undefined");
  EXPECT_STREQ(textattr_weight_name(0x5C), "undefined");
  EXPECT_STREQ(textattr_width_name(0xF5), "undefined");
  EXPECT_STREQ(textattr_weight_name(0x57), "bold");
  EXPECT_STREQ(textattr_width_name(0x95), "ultraexpanded");
  EXPECT_EQ(textattr_get_weight(0x157), 7);
  EXPECT_EQ(textattr_get_width(0x137), 3);
}

TEST_F(TextAttributes, AlignmentKeepsTheOtherFlags) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t bits;
    const char* formatted;
  };
  const Case cases[] = {
      {"Center", true, QB_ALIGN_CENTER, "center"}, {"right", true, QB_ALIGN_RIGHT, "right"},
      {"JUSTIFY", true, QB_ALIGN_JUSTIFY, "justify"}, {"left", true, QB_ALIGN_LEFT, "left"},
      {"", true, QB_ALIGN_LEFT, "left"},          {"middle", false, QB_ALIGN_LEFT, "left"},
  };
  for (const Case& c : cases) {
    QBexecerrors.clear();
    // Starting from justify shows that the old alignment is cleared first: the empty text and the
    // refused word both end at left, while the bits of 0x960 stay.
    flags_ = 0x960 | QB_ALIGN_JUSTIFY;
    EXPECT_EQ(parse(QB_PROP_TEXT_ALIGN, c.text), c.ok) << c.text;
    EXPECT_EQ(flags_, 0x960 | c.bits) << c.text;
    EXPECT_EQ(format(QB_PROP_TEXT_ALIGN), c.formatted) << c.text;
    EXPECT_EQ(first_error(), c.ok ? 0 : QB_EE_BAD_TEXT_ALIGN) << c.text;
  }
}

TEST_F(TextAttributes, NumbersAndFontNames) {
  struct Case {
    uint16_t property;
    const char* text;
    bool ok;
    int error;
    const char* formatted;
  };
  // Values have to fit 16 bits, so 65535 is the last one taken. Empty text is a size of 0 but an
  // error for a height. Rows with a null last column are not formatted.
  const Case cases[] = {
      {QB_PROP_TEXT_SIZE, "", true, 0, "0"},
      {QB_PROP_TEXT_SIZE, "12", true, 0, "12"},
      {QB_PROP_TEXT_SIZE, "65535", true, 0, "65535"},
      {QB_PROP_TEXT_SIZE, "65536", false, QB_EE_BAD_TEXT_SIZE, nullptr},
      {QB_PROP_TEXT_SIZE, "big", false, QB_EE_BAD_TEXT_SIZE, nullptr},
      {QB_PROP_TEXT_SIZE, "-1", false, QB_EE_BAD_TEXT_SIZE, nullptr},
      {QB_PROP_TEXT_HEIGHT, "18", true, 0, "18"},
      {QB_PROP_TEXT_HEIGHT, "", false, QB_EE_BAD_TEXT_HEIGHT, nullptr},
      // Property numbers drop their digits after a point.
      {QB_PROP_TEXT_HEIGHT, "16.5", true, 0, "16"},
      {QB_PROP_TEXT_HEIGHT, "x", false, QB_EE_BAD_TEXT_HEIGHT, nullptr},
      {QB_PROP_TEXT_FONT, "Times New Roman", true, 0, "Times New Roman"},
      {QB_PROP_TEXT_FONT, "", true, 0, ""},
  };
  for (const Case& c : cases) {
    QBexecerrors.clear();
    EXPECT_EQ(parse(c.property, c.text), c.ok) << c.text;
    EXPECT_EQ(first_error(), c.error) << c.text;
    if (c.formatted != nullptr) {
      EXPECT_EQ(format(c.property), c.formatted) << c.text;
    }
  }
}

TEST_F(TextAttributes, OtherPropertiesAreLeftAlone) {
  EXPECT_TRUE(parse(231, "anything"));
  EXPECT_EQ(flags_, 0x960u);
  EXPECT_EQ(font_, nullptr);
  QBExecPoint ep;
  // Filled beforehand so that the check below proves the value was emptied, not just never set.
  ep.copyString("old", 3);
  EXPECT_TRUE(textattr_format(237, ep, flags_, font_, height_, size_, style_));
  EXPECT_EQ(text_of(ep), "");
}

TEST_F(TextAttributes, SingleWordHelpers) {
  QBTextStyle style = QB_STYLE_PLAIN;
  EXPECT_TRUE(textattr_parse_weight(style, str("DemiBold")));
  // Each helper replaces its own digit: the weight turns into 6 here, and the width below into 3,
  // giving 0x36. A word of the wrong kind is refused and changes nothing.
  EXPECT_EQ(style, 0x56);
  EXPECT_FALSE(textattr_parse_weight(style, str("condensed")));
  EXPECT_TRUE(textattr_parse_width(style, str("condensed")));
  EXPECT_EQ(style, 0x36);
  EXPECT_FALSE(textattr_parse_slant(style, str("bold")));
  EXPECT_STREQ(textattr_slant_name(style), "");
  EXPECT_TRUE(textattr_parse_slant(style, str("Oblique")));
  EXPECT_STREQ(textattr_slant_name(style), "oblique");
  EXPECT_TRUE(textattr_equal(str("Helvetica"), str("HELVETICA")));
  EXPECT_FALSE(textattr_equal(str("Helvetica"), str("Helvetic")));
}

TEST_F(TextAttributes, FontNameSurvivesAFailedCopy) {
  ASSERT_TRUE(parse(QB_PROP_TEXT_FONT, "courier"));
  // With allocations failing, the new name can't be copied. The old one must still be there
  // afterwards, so it may not be freed before the copy has succeeded.
  engine_fail_next_allocations(1000);
  EXPECT_FALSE(parse(QB_PROP_TEXT_FONT, "times"));
  engine_fail_next_allocations(0);
  engine_restore_reserves();
  QBexecerrors.clear();
  EXPECT_STREQ(font_, "courier");
}

TEST_F(TextAttributes, ParseUnderEveryAllocationFailure) {
  QBSweepSteps steps;
  steps.work = [&] {
    return parse(QB_PROP_TEXT_FONT, "Times New Roman") && parse(QB_PROP_TEXT_STYLE, "bold,italic,condensed");
  };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    EXPECT_STREQ(font_, "Times New Roman") << "failing from allocation " << run.failFrom;
    EXPECT_EQ(format(QB_PROP_TEXT_STYLE), "bold,italic,condensed") << "failing from allocation " << run.failFrom;
  };
  // Puts the fields back to their starting state, so that a run doesn't see the font or style left
  // by the one before.
  steps.undo = [&] {
    engine_delete(font_);
    font_ = nullptr;
    style_ = QB_STYLE_PLAIN;
    QBexecerrors.clear();
  };
  EXPECT_GT(qb_allocation_sweep("parsing text attributes", steps), 1u);
}

}  // namespace
