#include "platform/raster/raster_font.h"

#include <gtest/gtest.h>

#include <string>

#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "platform/raster/raster_display.h"

namespace {

constexpr uint16_t kPlain = 0x0055;
constexpr uint16_t kBold = 0x0057;
constexpr uint16_t kItalic = 0x0155;

struct RasterFontTest : ::testing::Test {
  QBRasterDisplay display;
  void SetUp() override {
    ASSERT_TRUE(display.open());
    QBscreen = &display;
  }
  void TearDown() override {
    QBfontlist.clear();
    QBscreen = nullptr;
  }
  QBFontMetrics* font(const char* name, uint16_t size, uint16_t style = kPlain) {
    return QBfontlist.getFont(name, size, style, false);
  }
};

TEST_F(RasterFontTest, CellHeightsFollowTheScreenRule) {
  EXPECT_EQ(raster_font_cell_height(12), 15u);  // MulDiv(12, 7, 8) = 11, MulDiv(11, 96, 72) = 15
  EXPECT_EQ(raster_font_cell_height(9), 11u);
  EXPECT_EQ(raster_font_cell_height(24), 28u);
}

TEST_F(RasterFontTest, MetricsOfFacesAndSizes) {
  struct Row {
    const char* name;
    uint16_t size;
    uint32_t height;
  };
  const Row rows[] = {{"Helvetica", 12, 15}, {"Times", 18, 21}, {"Courier", 10, 12}, {"Geneva", 9, 11}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QBFontMetrics* f = font(row.name, row.size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->height, row.height);
    // The ascent is the cell's ascent x 15/16; with the descent it stays within the cell.
    EXPECT_GT(f->ascent, 0u);
    EXPECT_GT(f->descent, 0u);
    EXPECT_LE(f->ascent + f->descent, f->height);
    EXPECT_FALSE(f->device_measure);
  }
  QBFontMetrics* helvetica = font("Helvetica", 12);
  EXPECT_EQ(helvetica->ascent, 11u);  // a full ascent of 12, x 15/16
  EXPECT_EQ(helvetica->descent, 3u);
}

TEST_F(RasterFontTest, WidthsAreTheSumsOfTheCharacterTable) {
  QBFontMetrics* f = font("Helvetica", 12);
  ASSERT_NE(f, nullptr);
  const char* text = "Hello, world";
  uint32_t sum = 0;
  for (const char* c = text; *c != '\0'; ++c) sum += f->widths[static_cast<uint8_t>(*c)];
  EXPECT_EQ(display.textWidth(f, text, 12), sum);
  EXPECT_EQ(display.textWidth(f, text, 0), 0u);
  EXPECT_GT(f->widths[static_cast<uint8_t>('W')], f->widths[static_cast<uint8_t>('i')]);
  // The euro sign of Windows-1252 has a glyph of its own.
  EXPECT_GT(f->widths[0x80], 0u);
  // A monospaced face: every letter as wide as the next.
  QBFontMetrics* mono = font("Courier", 12);
  EXPECT_EQ(mono->widths[static_cast<uint8_t>('i')], mono->widths[static_cast<uint8_t>('W')]);
  // Bold is wider than plain.
  QBFontMetrics* bold = font("Helvetica", 12, kBold);
  EXPECT_GT(display.textWidth(bold, text, 12), sum);
}

TEST(RasterFontCodePoint, BytesStandForTheirWindows1252Characters) {
  struct Case {
    uint8_t byte;
    uint32_t code;
  };
  // The edges of the 0x80-0x9F block, its holes, and the bytes on either side of it.
  const Case cases[] = {{0x00, 0x00},   {0x41, 0x41},   {0x7F, 0x7F},   {0x80, 0x20AC}, {0x81, 0},
                        {0x8C, 0x0152}, {0x8D, 0},      {0x8F, 0},      {0x90, 0},      {0x91, 0x2018},
                        {0x99, 0x2122}, {0x9D, 0},      {0x9F, 0x0178}, {0xA0, 0xA0},   {0xFF, 0xFF}};
  for (const Case& c : cases) EXPECT_EQ(QBRasterFont::codePoint(c.byte), c.code) << int{c.byte};
}

TEST_F(RasterFontTest, TheListFindsFontsByNameSizeAndStyle) {
  QBFontMetrics* plain = font("Helvetica", 12);
  EXPECT_EQ(font("HELVETICA", 12), plain);
  EXPECT_NE(font("Helvetica", 12, kItalic), plain);
  EXPECT_NE(font("Helvetica", 14), plain);
  // Size 0 takes the first of the name.
  EXPECT_EQ(font("helvetica", 0, kBold), plain);
  // An unknown family and a two-byte name still draw with a face.
  QBFontMetrics* unknown = font("No Such Family", 12);
  EXPECT_EQ(unknown->height, 15u);
  QBFontMetrics* two_byte = font("Helvetica,Unicode", 12);
  EXPECT_TRUE(two_byte->two_byte);
}

TEST_F(RasterFontTest, SizesOutOfRangeAreBounded) {
  QBFontMetrics* huge = font("Helvetica", 65535);
  ASSERT_NE(huge, nullptr);
  EXPECT_LE(huge->height, 512u);
  QBFontMetrics* none = font("Times", 0);
  EXPECT_GT(none->height, 0u);
}

TEST_F(RasterFontTest, FontFunctionsAnswerAsTheScreenDoes) {
  QBExecPoint ep;
  display.fontStyles("Helvetica", ep);
  EXPECT_EQ(std::string(ep.text, ep.length), "plain\nbold\nitalic\nbold-italic");
  display.fontSizes("DejaVu Sans", ep);
  EXPECT_EQ(std::string(ep.text, ep.length), "0");
  display.fontSizes("No Such Family", ep);
  EXPECT_EQ(ep.length, 0u);
  display.fontNames(ep);
  const std::string names(ep.text, ep.length);
  EXPECT_NE(names.find("DejaVu Sans\n"), std::string::npos);
  EXPECT_NE(names.find("DejaVu Serif"), std::string::npos);
}

TEST_F(RasterFontTest, TwoByteTextIsMeasuredAndDrawnAsUtf16) {
  QBFontMetrics* narrow = font("Helvetica", 12);
  QBFontMetrics* wide = font("Helvetica,unicode", 12);
  ASSERT_NE(wide, nullptr);
  EXPECT_TRUE(wide->two_byte);
  EXPECT_EQ(wide->height, narrow->height);
  // "Hi" in UTF-16 as the machine orders it: as wide as the one-byte text; an odd
  // last byte is no character.
  const char units[] = {'H', 0, 'i', 0, 'x'};
  EXPECT_EQ(display.textWidth(wide, units, 4), display.textWidth(narrow, "Hi", 2));
  EXPECT_EQ(display.textWidth(wide, units, 5), display.textWidth(wide, units, 4));
  EXPECT_EQ(display.textWidth(wide, units, 1), 0u);
  // Characters beyond Windows-1252: a Cyrillic letter, and a surrogate pair measured
  // as one character, not as two.
  const char zhe[] = {0x16, 0x04};
  EXPECT_GT(display.textWidth(wide, zhe, 2), 0u);
  const char pair[] = {0x3D, static_cast<char>(0xD8), 0x00, static_cast<char>(0xDE)};
  const uint32_t pair_width = display.textWidth(wide, pair, 4);
  EXPECT_LT(pair_width, display.textWidth(wide, pair, 2) + display.textWidth(wide, pair + 2, 2) + 1);

  // The same letters draw the same pixels either way.
  auto draw = [this](QBFontMetrics* f, const char* text, uint32_t length) {
    QBDrawable* pixmap = display.createPixmap(40, 20, 0, false);
    display.setDrawable(pixmap, false);
    display.setForeground(display.getWhite());
    display.fillRect(QBRectangle{0, 0, 40, 20});
    display.setForeground(display.getBlack());
    display.drawString(2, 15, text, length, f, false);
    QBImageBuffer* image = display.getImage(pixmap, 0, 0, 40, 20);
    std::string bytes(reinterpret_cast<const char*>(image->data), static_cast<size_t>(image->bytes_per_line) * 20);
    display.destroyImage(image);
    display.setDrawable(nullptr, false);
    display.freePixmap(pixmap);
    return bytes;
  };
  const std::string one_byte = draw(narrow, "Hi", 2);
  EXPECT_EQ(draw(wide, units, 4), one_byte);
  EXPECT_NE(draw(wide, zhe, 2), draw(wide, units, 0));
}

TEST_F(RasterFontTest, AFontTooWideForItsTableIsMeasuredOnTheFace) {
  QBFontMetrics* huge = font("Helvetica", 65535);
  ASSERT_NE(huge, nullptr);
  ASSERT_TRUE(huge->device_measure);
  // The table holds at most 255 a character; the face's own advance is wider.
  EXPECT_GT(display.textWidth(huge, "WW", 2), 2u * 255u);
  EXPECT_EQ(display.textWidth(huge, "WW", 2), 2 * display.textWidth(huge, "W", 1));
}

TEST_F(RasterFontTest, TheHeadlessDisplayMakesFontsOfZeroMetrics) {
  QBDisplay headless;
  QBscreen = &headless;
  QBfontlist.clear();
  QBFontMetrics* f = font("Helvetica", 12);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->height, 0u);
  EXPECT_EQ(f->ascent, 0u);
  EXPECT_EQ(f->widths[static_cast<uint8_t>('a')], 0);
  QBscreen = &display;
}

}  // namespace
