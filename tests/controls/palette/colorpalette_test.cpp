// The colour palette: its grid by screen depth, a pick by a click, selectedColor and
// its record.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "controls/palette/colorpalette.h"
#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "platform/os.h"
#include "platform/raster/raster_display.h"
#include "platform/stream.h"
#include "support/script_fixture.h"
#include "support/temp_folder.h"
#include "support/values.h"

namespace {

// Checks a colour palette control against an in-memory raster display. The fixture publishes that
// display through the global QBscreen before a test body builds its palette, and withdraws it
// afterwards. Property tests go through get and set, which pass values as text in an execution
// point, while the click test compares pixels with the display's own palette entries. The last
// test writes a palette to a file and reads it back through the control factory.
constexpr uint16_t kSelectedColor = 476;

// A failed read is reported with the property number but doesn't stop the test, so the caller
// still gets whatever text the execution point holds.
std::string get(QBObject& object, uint16_t property) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk) << property;
  return text_of(ep.getString());
}

QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

class ColorPaletteTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
  }
  void TearDown() override {
    // The display is a member of the fixture, so the global pointer must be cleared before the
    // fixture is destroyed.
    QBscreen = nullptr;
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }
  QBRasterDisplay raster_;
};

TEST_F(ColorPaletteTest, TheGridFollowsTheDepth) {
  // Columns times rows is 2 to the power of the depth, up to 256 cells: depth 6 gives 8 x 8 = 64,
  // and depth 32 stays at 16 x 16.
  const struct {
    uint16_t depth, columns, rows;
  } cases[] = {{1, 2, 1}, {2, 2, 2}, {4, 4, 4}, {6, 8, 8}, {8, 16, 16}, {32, 16, 16}};
  for (const auto& c : cases) {
    uint16_t columns = 0;
    uint16_t rows = 0;
    QBColorPalette::gridFor(c.depth, columns, rows);
    EXPECT_EQ(columns, c.columns) << c.depth;
    EXPECT_EQ(rows, c.rows) << c.depth;
  }
}

TEST_F(ColorPaletteTest, SelectedColorIsAColourOrError109) {
  QBColorPalette palette;
  EXPECT_EQ(get(palette, kSelectedColor), "0,0,0");
  ASSERT_EQ(set(palette, kSelectedColor, "red"), QBEvalStatus::kOk);
  EXPECT_EQ(get(palette, kSelectedColor), "255,0,0");
  ASSERT_EQ(set(palette, kSelectedColor, "10,20,30"), QBEvalStatus::kOk);
  EXPECT_EQ(get(palette, kSelectedColor), "10,20,30");
  EXPECT_EQ(set(palette, kSelectedColor, "nocolour"), QBEvalStatus::kError);
  EXPECT_EQ(last_error_code(QBexecerrors), std::to_string(QB_EE_SELECTED_COLOR));
  // The refused text leaves the earlier colour in place.
  EXPECT_EQ(get(palette, kSelectedColor), "10,20,30");
}

TEST_F(ColorPaletteTest, AClickInTheLastCellPicksEntry255) {
  QBColorPalette palette;
  palette.setRect(QBRectangle{0, 0, 160, 160});
  // Cells are 160 / 16 = 10 pixels wide and high, so (155, 158) is column 15, row 15: 15 * 16 + 15
  // = 255.
  palette.setMousePosition(155, 158);
  ASSERT_TRUE(palette.mouseDown(1));
  QBColor last{};
  raster_.getPaletteEntry(255, last);
  EXPECT_EQ(palette.getSelectedPixel(), last.pixel);
  EXPECT_TRUE(palette.mouseUp(1));
  // Column 1, row 0 gives entry 1, which shows that entries run along the rows.
  palette.setMousePosition(15, 5);
  ASSERT_TRUE(palette.mouseDown(1));
  QBColor second{};
  raster_.getPaletteEntry(1, second);
  EXPECT_EQ(palette.getSelectedPixel(), second.pixel);
}

TEST_F(ColorPaletteTest, TheSelectionIsNotStored) {
  QBColorPalette palette;
  palette.setId(4);
  ASSERT_EQ(set(palette, kSelectedColor, "blue"), QBEvalStatus::kOk);
  const std::string p = path("out");
  QBStream* out = os_open_file(p.c_str(), "wb", false, false, 0);
  ASSERT_EQ(palette.save(out), QBIOStatus::kNormal);
  ASSERT_EQ(os_close_file(out), QBIOStatus::kNormal);
  std::ifstream in(p, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(static_cast<uint8_t>(data[0]), QB_TAG_COLOR_PALETTE);
  // The tag byte is skipped because readByTag takes the tag as an argument.
  QBStream* s = os_open_memory_stream(data.data() + 1, static_cast<uint32_t>(data.size() - 1));
  QBControl* read = nullptr;
  ASSERT_EQ(QBControl::readByTag(QB_TAG_COLOR_PALETTE, s, "2.4", nullptr, read), QBIOStatus::kNormal);
  os_close_file(s);
  std::unique_ptr<QBControl> copy(read);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getType(), QB_TYPE_COLORPALETTE);
  EXPECT_EQ(copy->getId(), 4u);
  // The id came back but blue did not: the copy has a new palette's black.
  EXPECT_EQ(get(*copy, kSelectedColor), "0,0,0");
}

}  // namespace
