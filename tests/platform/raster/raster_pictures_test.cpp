// Pictures drawn by the drawing display, compared with the stored ones of tests/pictures/.
#include <gtest/gtest.h>

#include "core/display/globals.h"
#include "platform/raster/ink.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"

namespace {

// The pixel is given ready made as 0xRRGGBB; only it and the flags are filled in here.
QBColor color(uint32_t pixel) {
  QBColor c;
  c.pixel = pixel;
  c.flags = QB_COLOR_ALL;
  return c;
}

struct RasterPictureTest : ::testing::Test {
  QBRasterDisplay display;
  QBDrawable* pixmap = nullptr;

  void SetUp() override {
    ASSERT_TRUE(display.open());
    QBscreen = &display;
  }
  // QBfontlist and QBscreen are global and outlive the fixture, so both are reset while the
  // display member still exists.
  void TearDown() override {
    QBfontlist.clear();
    QBscreen = nullptr;
  }
  // Each test calls this first: until then pixmap is null and the fixture has set no drawable. It
  // leaves a white ground, so unpainted pixels have a known colour, and a black foreground.
  void start(uint16_t width, uint16_t height) {
    pixmap = display.createPixmap(width, height, 32, false);
    ASSERT_NE(pixmap, nullptr);
    display.setDrawable(pixmap, false);
    display.setForeground(color(0xFFFFFF));
    display.fillRect(QBRectangle{0, 0, width, height});
    display.setForeground(color(0));
  }
};

TEST_F(RasterPictureTest, LinesOfEachCapJoinAndDash) {
  start(96, 64);
  const uint16_t caps[3] = {QB_CAP_FLAT, QB_CAP_SQUARE, QB_CAP_ROUND};
  const uint16_t joins[3] = {QB_JOIN_BEVEL, QB_JOIN_MITER, QB_JOIN_ROUND};
  for (int i = 0; i < 3; ++i) {
    display.setForeground(color(0x000080));
    display.setLineAttributes(6, QB_LINE_SOLID, caps[i], QB_JOIN_BEVEL);
    display.drawLine(8, static_cast<int16_t>(8 + i * 10), 40, static_cast<int16_t>(8 + i * 10));
    const QBPoint corner[3] = {{static_cast<int16_t>(50 + i * 16), 6},
                               {static_cast<int16_t>(56 + i * 16), 30},
                               {static_cast<int16_t>(60 + i * 16), 6}};
    display.setForeground(color(0x008000));
    display.setLineAttributes(5, QB_LINE_SOLID, QB_CAP_FLAT, joins[i]);
    display.drawLines(corner, 3);
  }
  const uint8_t dashes[2] = {6, 3};
  // One dash list serves both lines below: 6 on and 3 off, a period of 9, so 80 pixels across hold
  // 8 full periods and 8 more. The background colour is for the double dash, which paints its
  // gaps.
  display.setDashes(0, dashes, 2);
  display.setForeground(color(0xC00000));
  display.setBackground(color(0xFFC000));
  display.setLineAttributes(1, QB_LINE_ON_OFF_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
  display.drawLine(8, 42, 88, 42);
  display.setLineAttributes(3, QB_LINE_DOUBLE_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
  display.drawLine(8, 50, 88, 58);
  EXPECT_TRUE(picture_matches(display, pixmap, "raster_lines"));
}

TEST_F(RasterPictureTest, ArcsRoundRectanglesAndAPolygon) {
  start(96, 64);
  display.setForeground(color(0x0060C0));
  display.fillArc(QBRectangle{4, 4, 28, 20}, 30, 120);
  display.setForeground(color(0));
  display.drawArc(QBRectangle{4, 4, 28, 20}, 0, 360);
  display.setLineAttributes(3, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
  display.drawArc(QBRectangle{36, 4, 24, 24}, -45, 270);
  // Without the return to width 0 the round rectangle's outline would also be 3 wide.
  display.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
  display.setForeground(color(0xE0A000));
  display.fillRoundRect(QBRectangle{64, 4, 28, 22}, 12);
  display.setForeground(color(0));
  display.drawRoundRect(QBRectangle{64, 4, 28, 22}, 12);
  // Each point is joined to the next but one around the star, so the edges cross and the middle
  // depends on the fill rule.
  const QBPoint star[5] = {{20, 30}, {30, 60}, {4, 40}, {36, 40}, {10, 60}};
  display.setForeground(color(0x008000));
  display.fillPolygon(star, 5);
  // A patterned fill: the grey of fill style 3 over a rectangle.
  display.setFillStyle(QB_FILL_GRAY, nullptr, 0, 0);
  display.setForeground(color(0x800080));
  display.fillRect(QBRectangle{44, 34, 44, 24});
  display.setFillStyle(QB_FILL_SOLID, nullptr, 0, 0);
  EXPECT_TRUE(picture_matches(display, pixmap, "raster_shapes"));
}

TEST_F(RasterPictureTest, TextOfThreeFacesAndSizesInTwoInks) {
  start(128, 64);
  struct Line {
    const char* face;
    uint16_t size;
    int16_t baseline;
  };
  const Line lines[3] = {{"Helvetica", 12, 14}, {"Times", 14, 34}, {"Courier", 10, 54}};
  display.setForeground(color(0xC0C0FF));
  // The tint starts at x 68 and the xor text at 64, so the text can meet two grounds: white turns
  // into 0, and 0xC0C0FF into 0x3F3F00.
  display.fillRect(QBRectangle{68, 0, 60, 64});
  for (const Line& line : lines) {
    QBFontMetrics* font = QBfontlist.getFont(line.face, line.size, 0x55, false);
    ASSERT_NE(font, nullptr);
    // The pass before left the function at xor, with which black ink would change no pixel.
    display.setFunction(QB_RASTER_SRC_COPY);
    display.setForeground(color(0));
    display.drawString(4, line.baseline, "Quill box", 9, font, false);
    display.setFunction(QB_RASTER_SRC_XOR);
    display.setForeground(color(0xFFFFFF));
    display.drawString(64, line.baseline, "Ink 6 xor", 9, font, false);
  }
  display.setFunction(QB_RASTER_SRC_COPY);
  EXPECT_TRUE(picture_matches(display, pixmap, "raster_text"));
}

TEST_F(RasterPictureTest, AMaskedCopy) {
  start(48, 32);
  QBDrawable* source = display.createPixmap(24, 24, 32, false);
  QBDrawable* mask = display.createPixmap(24, 24, 1, false);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(mask, nullptr);
  display.setDrawable(source, false);
  for (int16_t i = 0; i < 4; ++i) {
    display.setForeground(color(i % 2 == 0 ? 0xD00000 : 0x0000D0));
    display.fillRect(QBRectangle{0, static_cast<int16_t>(i * 6), 24, 6});
  }
  display.setDrawable(mask, false);
  // The mask is set all over and then cleared in a disc, so the copies must treat the corners and
  // the disc differently.
  display.setForeground(color(0xFFFFFF));
  display.fillRect(QBRectangle{0, 0, 24, 24});
  display.setForeground(color(0));
  display.fillArc(QBRectangle{0, 0, 24, 24}, 0, 360);
  display.setDrawable(pixmap, false);
  display.setForeground(color(0x00A000));
  // The copies start at y 4, so their top 6 rows lie on green and the rest on white. Under xor,
  // red over green gives 0xD0A000, and over white 0x2FFFFF.
  display.fillRect(QBRectangle{0, 0, 48, 10});
  display.copyPixmap(source, mask, 0, 0, 24, 24, 2, 4, QB_RASTER_SRC_COPY);
  display.copyPixmap(source, mask, 0, 0, 24, 24, 22, 4, QB_RASTER_SRC_XOR);
  EXPECT_TRUE(picture_matches(display, pixmap, "raster_masked_copy"));
  display.freePixmap(source);
  display.freePixmap(mask);
}

}  // namespace
