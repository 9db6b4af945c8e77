/*
 * Tests how QBDisplay turns colour texts, colormaps, geometry strings and image pixels into values
 * and back. Two small subclasses supply what the base lacks: PaletteDisplay fills the inherited
 * colormap arrays and counts platform calls, and TrueColorDisplay sets a channel layout in open().
 * The colormap tests depend on call order, since the platform's colours are queried at first use
 * and later calls work on the cached cells. Names handed back by a parse are heap text that the
 * test has to free.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/display/display.h"
#include "core/values/execpoint.h"
#include "core/base/memory.h"
#include "support/recording_display.h"
#include "support/values.h"

namespace {


QBString text_of(const char* text) { return QBString(text, static_cast<uint32_t>(strlen(text))); }

// A palette display of a few cells whose platform colours are set by the test; it
// counts the platform calls the colormap members make.
class PaletteDisplay : public QBDisplay {
 public:
  // The three inherited arrays run in parallel, one entry per cell, and come from the engine's
  // allocator. Cells start with a blank colour, no name and a use count of 0.
  explicit PaletteDisplay(uint16_t cells) {
    colormap_colors_ = engine_alloc_array<QBColor>(cells);
    colormap_names_ = engine_alloc_array<char*>(cells);
    cell_use_ = engine_alloc_array<uint16_t>(cells);
    colormap_size_ = cells;
    for (uint16_t i = 0; i < cells; ++i) {
      colormap_colors_[i] = QBColor{};
      colormap_names_[i] = nullptr;
      cell_use_[i] = 0;
    }
  }

  // What the platform reports for each cell, as 8-bit components.
  uint8_t platform[4][3] = {{255, 0, 0}, {0, 128, 255}, {1, 2, 3}, {0, 0, 0}};
  int queries = 0;
  int installs = 0;

  uint16_t getVisualClass() override { return 3; }
  // Multiplying by 257 spreads 8 bits over 16: 255 becomes 65535 and 128 becomes 32896. The limit
  // of 4 matches the rows of platform; further cells would stay as they were.
  void queryColors(QBColor* colors, uint16_t count) override {
    ++queries;
    for (uint16_t i = 0; i < count && i < 4; ++i) {
      colors[i].red = static_cast<uint16_t>(platform[i][0] * 257);
      colors[i].green = static_cast<uint16_t>(platform[i][1] * 257);
      colors[i].blue = static_cast<uint16_t>(platform[i][2] * 257);
      colors[i].flags = QB_COLOR_ALL;
    }
  }
  void installColormap() override { ++installs; }

  const char* name(uint16_t cell) const { return colormap_names_[cell]; }
  uint16_t use(uint16_t cell) const { return cell_use_[cell]; }
};

// A 16-bit 5-6-5 true-colour screen, laid out when it opens.
class TrueColorDisplay : public QBDisplay {
 public:
  // Red takes bits 11 to 15, green 5 to 10 and blue 0 to 4. The layout exists only after open(),
  // so a test must call it before asking for the masks.
  bool open() override {
    red_shift_ = 11;
    green_shift_ = 5;
    blue_shift_ = 0;
    red_bits_ = 5;
    green_bits_ = 6;
    blue_bits_ = 5;
    return true;
  }
};

TEST(DisplayColorsTest, ColorTextsGoThroughTheDisplay) {
  QBDisplay display;
  QBColor color;
  char* name = nullptr;
  ASSERT_TRUE(display.parseColor(text_of("255,0,0"), color, name));
  EXPECT_EQ(color.red, 65535);
  EXPECT_EQ(color.green, 0);
  EXPECT_EQ(name, nullptr);

  // The name is kept as written, space included, although the table spells it AliceBlue.
  ASSERT_TRUE(display.parseColor(text_of("Alice Blue"), color, name));
  EXPECT_EQ(color.blue, 255 * 257);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Alice Blue");

  // A bad text clears the old name and keeps the components.
  EXPECT_FALSE(display.parseColor(text_of("no such colour"), color, name));
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(color.green, 247 * 257);

  ASSERT_TRUE(display.parseColorName(text_of("#FFF"), color));
  EXPECT_EQ(color.red, 0xFFFF);
  EXPECT_FALSE(display.parseColorName(text_of("#12345"), color));

  QBColor colors[3];
  char* names[3] = {nullptr, nullptr, nullptr};
  // The empty second line still uses up its entry and leaves flags at 0, so the third line lands
  // in colors[2].
  ASSERT_TRUE(display.parseColorList(text_of("red\n\n0,0,255"), colors, names, 3));
  EXPECT_STREQ(names[0], "red");
  EXPECT_EQ(colors[1].flags, 0);
  EXPECT_EQ(colors[2].blue, 65535);
  for (char*& cell : names) engine_delete(cell);
}

TEST(DisplayColorsTest, ColorNamesListTheWholeTable) {
  QBDisplay display;
  QBExecPoint ep;
  ASSERT_TRUE(display.colorNames(ep));
  std::string names = text_of(ep);
  // rfind with position 0 can match only at the start, so this is a prefix test. The tail below is
  // 12 characters: a newline and the 11 of YellowGreen.
  EXPECT_EQ(names.rfind("AliceBlue\nAntiqueWhite\n", 0), 0u);
  EXPECT_EQ(names.substr(names.size() - 12), "\nYellowGreen");
  // Newlines separate the names and none ends the text, so the count starts at 1.
  size_t lines = 1;
  for (char c : names) lines += c == '\n';
  EXPECT_EQ(lines, QB_COLOR_NAME_COUNT);
}

TEST(DisplayColorsTest, TrueColorDisplayHasAFixedColormap) {
  QBDisplay display;
  QBExecPoint ep;
  ASSERT_TRUE(display.getColormap(ep));
  EXPECT_EQ(text_of(ep), "fixed");
  EXPECT_FALSE(display.setColormap(text_of("red")));
}

TEST(DisplayColorsTest, ColormapIsReadFromThePlatformOnce) {
  PaletteDisplay display(3);
  QBExecPoint ep;
  ASSERT_TRUE(display.getColormap(ep));
  EXPECT_EQ(text_of(ep), "255,0,0\n0,128,255\n1,2,3");
  display.platform[0][0] = 7;  // the platform's cells are not read again
  ASSERT_TRUE(display.getColormap(ep));
  EXPECT_EQ(text_of(ep), "255,0,0\n0,128,255\n1,2,3");
  EXPECT_EQ(display.queries, 1);
  EXPECT_EQ(display.installs, 0);
}

TEST(DisplayColorsTest, SetColormapNamesEveryCellAndInstalls) {
  PaletteDisplay display(3);
  ASSERT_TRUE(display.setColormap(text_of("Navy\n\n10,20,30")));
  EXPECT_EQ(display.queries, 1);
  EXPECT_EQ(display.installs, 1);
  for (uint16_t cell = 0; cell < 3; ++cell) EXPECT_NE(display.use(cell), 0) << cell;

  // The empty line keeps the platform's colour and has no name.
  QBExecPoint ep;
  ASSERT_TRUE(display.getColormap(ep));
  EXPECT_EQ(text_of(ep), "Navy\n0,128,255\n10,20,30");

  // A text shorter than the colormap leaves the last cells without names.
  ASSERT_TRUE(display.setColormap(text_of("1,1,1")));
  EXPECT_EQ(display.name(0), nullptr);
  ASSERT_TRUE(display.getColormap(ep));
  EXPECT_EQ(text_of(ep), "1,1,1\n0,128,255\n10,20,30");
  EXPECT_EQ(display.installs, 2);
  EXPECT_EQ(display.queries, 1);
}

TEST(DisplayColorsTest, SetColormapWithABadLineInstallsNothing) {
  PaletteDisplay display(3);
  ASSERT_TRUE(display.setColormap(text_of("Navy\nWheat\nWhite")));
  EXPECT_FALSE(display.setColormap(text_of("Red\nnot a colour\nBlue")));
  EXPECT_EQ(display.installs, 1);
  // Every name went, those of the earlier colormap and the one read before the bad line.
  for (uint16_t cell = 0; cell < 3; ++cell) EXPECT_EQ(display.name(cell), nullptr) << cell;
}

TEST(DisplayColorsTest, PaletteDisplayWithoutCellsGivesAnEmptyColormap) {
  PaletteDisplay display(0);
  QBExecPoint ep;
  ASSERT_TRUE(display.getColormap(ep));
  EXPECT_EQ(text_of(ep), "");
  EXPECT_TRUE(display.setColormap(text_of("")));
}

// A negative offset is measured from the far edge of the screen to the far side of the rectangle:
// y is 768 - 20 - 50 = 698. When the text gives no size, the width already in rect is used, so x
// is 640 - 40 - 100 = 500 and rect is input as well as output.
TEST(DisplayColorsTest, GeometryIsMeasuredAgainstTheScreen) {
  QBRecordingDisplay display;  // 1024 x 768
  QBRectangle rect{};
  ASSERT_TRUE(display.parseGeometry(text_of("=100x50+10-20"), rect));
  EXPECT_EQ(rect.x, 10);
  EXPECT_EQ(rect.y, 768 - 20 - 50);
  EXPECT_EQ(rect.width, 100);
  EXPECT_EQ(rect.height, 50);

  display.screen_width = 640;
  ASSERT_TRUE(display.parseGeometry(text_of("-40+5"), rect));
  EXPECT_EQ(rect.x, 640 - 40 - 100);
  EXPECT_EQ(rect.y, 5);
  EXPECT_EQ(rect.width, 100);

  EXPECT_FALSE(display.parseGeometry(text_of("100x"), rect));
}

TEST(DisplayColorsTest, PixelsAndScalingOfDisplayImages) {
  QBDisplay display;
  QBImageBuffer* image = display.createImage(8, 2, 2, true, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(display.setPixel(*image, 1, 0, 0xAB));
  EXPECT_TRUE(display.setPixel(*image, 0, 1, 0x12));
  EXPECT_EQ(display.getPixel(*image, 1, 0), 0xABu);
  EXPECT_EQ(display.getPixel(*image, 0, 1), 0x12u);
  EXPECT_FALSE(display.setPixel(*image, 2, 0, 1));

  QBImageBuffer* large = display.createImage(8, 4, 4, true, 0);
  ASSERT_NE(large, nullptr);
  // Each source pixel covers a 2 x 2 block: (1,0) fills columns 2-3 of rows 0-1, and (0,1) fills
  // columns 0-1 of rows 2-3.
  ASSERT_TRUE(display.scaleImage(*image, *large));
  EXPECT_EQ(display.getPixel(*large, 2, 0), 0xABu);
  EXPECT_EQ(display.getPixel(*large, 3, 1), 0xABu);
  EXPECT_EQ(display.getPixel(*large, 1, 3), 0x12u);
  EXPECT_EQ(display.getPixel(*large, 0, 0), 0u);

  display.destroyImage(large);
  display.destroyImage(image);
}

TEST(DisplayColorsTest, ChannelMasksComeInLayoutOrder) {
  // Starting from 9 shows that the headless display writes zeros instead of leaving the arguments
  // alone. The order is three shifts, then three widths, each as red, green, blue.
  uint16_t v[6] = {9, 9, 9, 9, 9, 9};
  QBDisplay headless;
  headless.getChannelMasks(v[0], v[1], v[2], v[3], v[4], v[5]);
  for (uint16_t value : v) EXPECT_EQ(value, 0);

  TrueColorDisplay display;
  ASSERT_TRUE(display.open());
  display.getChannelMasks(v[0], v[1], v[2], v[3], v[4], v[5]);
  EXPECT_EQ(v[0], 11);
  EXPECT_EQ(v[1], 5);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 5);
  EXPECT_EQ(v[4], 6);
  EXPECT_EQ(v[5], 5);
}

}  // namespace
