// Colour values read from and formatted as script texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/color_text.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "support/recording_display.h"
#include "support/values.h"

namespace {

// Runs the calls against a recording display installed as QBscreen. color_ and name_ carry over
// from one set() to the next within a test, which is how the tests see an old colour or name being
// replaced.
class ColorTextTest : public ::testing::Test {
 protected:
  void SetUp() override { QBscreen = &display_; }
  // The name left by the last set() belongs to the fixture and is freed here. QBscreen is cleared
  // because display_ dies with the fixture.
  void TearDown() override {
    engine_delete(name_);
    QBscreen = nullptr;
  }

  bool set(const char* text) {
    QBExecPoint ep;
    EXPECT_TRUE(ep.copyString(text, static_cast<uint32_t>(strlen(text))));
    return util_set_color(color_, name_, ep, 3, 4);
  }

  std::string format() {
    QBExecPoint ep;
    EXPECT_TRUE(util_format_color(ep, name_, color_));
    return text_of(ep);
  }

  QBRecordingDisplay display_;
  QBColor color_{};
  char* name_ = nullptr;
};

TEST_F(ColorTextTest, NumbersReplaceTheColourOnTheScreen) {
  ASSERT_TRUE(set("255,0,0"));
  EXPECT_EQ(color_.red, 0xFFFF);
  EXPECT_EQ(name_, nullptr);
  EXPECT_EQ(format(), "255,0,0");
  // take() empties the record, so the calls checked below come from the second set() alone: the
  // old colour must be freed before the new one is allocated.
  display_.take();
  ASSERT_TRUE(set("0,0,255"));
  const std::string calls = display_.take();
  EXPECT_NE(calls.find("freeColor"), std::string::npos) << calls;
  EXPECT_LT(calls.find("freeColor"), calls.find("allocColor")) << calls;
  EXPECT_EQ(color_.pixel, 0x0000FFu);
}

TEST_F(ColorTextTest, ANameIsKeptAndFormattedBack) {
  ASSERT_TRUE(set("Red"));
  ASSERT_NE(name_, nullptr);
  EXPECT_EQ(format(), "Red");
  ASSERT_TRUE(set("10,20,30"));  // a colour without a name drops the old one
  EXPECT_EQ(name_, nullptr);
  EXPECT_EQ(format(), "10,20,30");
}

TEST_F(ColorTextTest, NoColourIsError414AndChangesNothing) {
  ASSERT_TRUE(set("blue"));
  const QBColor before = color_;
  EXPECT_FALSE(set("no such colour"));
  EXPECT_EQ(color_.blue, before.blue);
  EXPECT_STREQ(name_, "blue");
  const std::string errors = error_text(QBexecerrors);
  EXPECT_NE(errors.find("414"), std::string::npos) << errors;
  EXPECT_NE(errors.find("no such colour"), std::string::npos) << errors;
}

// The shift counts the zero bits below the lowest set bit, and the width counts the ones that
// follow: 0xF800 gives 11 and 5. In 0x0F0F the upper run is ignored, and an empty mask gives 32
// and 0.
TEST(MaskShiftWidthTest, FindsTheLowestRunOfBits) {
  struct Case {
    uint32_t mask;
    uint16_t shift;
    uint16_t width;
  };
  const Case cases[] = {
      {0x00FF0000, 16, 8}, {0x0000FF00, 8, 8}, {0x000000FF, 0, 8}, {0xF800, 11, 5},
      {0x80000000, 31, 1}, {0xFFFFFFFF, 0, 32}, {0x0, 32, 0},      {0x0F0F, 0, 4},
  };
  for (const Case& c : cases) {
    uint16_t shift = 99;
    uint16_t width = 99;
    util_mask_shift_width(c.mask, shift, width);
    EXPECT_EQ(shift, c.shift) << std::hex << c.mask;
    EXPECT_EQ(width, c.width) << std::hex << c.mask;
  }
}

}  // namespace
