/*
 * Drives a QBRasterDisplay in memory and checks the results pixel by pixel, with no real screen.
 * The RasterTest fixture opens a display, publishes it through the global QBscreen and makes a
 * white pixmap the current drawable with a black foreground. A test then sets drawing state,
 * draws, and reads the surface back as a QBPicture or QBImageBuffer. Drawing goes to whichever
 * drawable was set last and uses the attributes left by earlier calls, so the order of calls
 * matters throughout. Later tests cover windows and their stacking, the backdrop, snapshots, the
 * clipboard, images and regions on the same display.
 */
#include "platform/raster/raster_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "platform/raster/ink.h"
#include "support/picture.h"

namespace {

// Pixels are 0xRRGGBB. kWhite has all 24 colour bits set, so it also serves as the mask that drops
// the top byte in the ink tests.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

QBColor color(uint32_t pixel) {
  QBColor c;
  c.pixel = pixel;
  // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so the full range is
  // reached: 0xFF becomes 0xFFFF and 0x12 becomes 0x1212.
  c.red = static_cast<uint16_t>(((pixel >> 16) & 0xFF) * 257);
  c.green = static_cast<uint16_t>(((pixel >> 8) & 0xFF) * 257);
  c.blue = static_cast<uint16_t>((pixel & 0xFF) * 257);
  c.flags = QB_COLOR_ALL;
  return c;
}

// A white pixmap as the current drawable.
struct RasterTest : ::testing::Test {
  QBRasterDisplay display;
  // Null until the first use(), which is how use() knows that there is nothing to free yet.
  QBDrawable* pixmap = nullptr;

  void SetUp() override {
    ASSERT_TRUE(display.open());
    QBscreen = &display;
    use(16, 12);
  }
  void TearDown() override {
    // The font list is emptied while QBscreen still points at the display. The global is reset
    // last, because the display dies with the fixture right after this.
    QBfontlist.clear();
    QBscreen = nullptr;
  }
  // Swaps the pixmap for a white one of the given size and leaves the foreground black. Only the
  // drawable and the foreground are set here: ink, dashes, line attributes and clip carry over
  // from earlier calls, and the white fill itself goes through the current ink.
  void use(uint16_t width, uint16_t height) {
    if (pixmap != nullptr) display.freePixmap(pixmap);
    pixmap = display.createPixmap(width, height, 32, false);
    ASSERT_NE(pixmap, nullptr);
    display.setDrawable(pixmap, false);
    display.setForeground(color(kWhite));
    display.fillRect(QBRectangle{0, 0, width, height});
    display.setForeground(color(0));
  }
  QBPicture picture() { return picture_of(display, pixmap); }
  // The pixels that are not white, as "x,y" texts in row order.
  std::vector<std::string> inked() {
    // Whatever is drawn in white goes unnoticed, and other colours all count alike, so tests that
    // care about the colour read the picture directly. The row order lets callers compare the list
    // with a literal one.
    const QBPicture p = picture();
    std::vector<std::string> out;
    for (uint32_t y = 0; y < p.height; ++y) {
      for (uint32_t x = 0; x < p.width; ++x) {
        if (p.at(x, y) != kWhite) out.push_back(std::to_string(x) + "," + std::to_string(y));
      }
    }
    return out;
  }
};

TEST_F(RasterTest, ScreenIsThe96DpiScreenOfDirectColour) {
  EXPECT_EQ(display.getWidth(), 1024);
  EXPECT_EQ(display.getHeight(), 768);
  // The millimetres follow from 96 dots per inch: 1024 x 25.4 / 96 = 270.9, rounded to 271, and
  // 768 x 25.4 / 96 = 203.2, rounded to 203.
  EXPECT_EQ(display.getWidthMM(), 271);
  EXPECT_EQ(display.getHeightMM(), 203);
  EXPECT_EQ(display.getDepth(), 32);
  EXPECT_EQ(display.getMaxPoints(), 3500);
  EXPECT_EQ(display.getTrueColorBits(), 32);
  EXPECT_STREQ(display.getDisplayName(), "memory");
  EXPECT_FALSE(display.hasUserInterface());
  const QBRectangle work = QBRasterDisplay::workArea();
  EXPECT_EQ(work.width, 1024);
  EXPECT_LT(work.height, 768);
}

// One case a row: what is drawn, then every pixel it sets (the rest stays white).
struct PixelRule {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing and must get
  // everything from the display they are given.
  void (*draw)(QBRasterDisplay&);
  // Must be in row order, top to bottom and left to right, because it is compared as a whole with
  // the list gathered by the loop below.
  std::vector<std::string> set;
};

TEST_F(RasterTest, PixelRules) {
  const PixelRule rules[] = {
      {"fillRect fills exactly w x h", [](QBRasterDisplay& d) { d.fillRect(QBRectangle{1, 2, 3, 2}); },
       {"1,2", "2,2", "3,2", "1,3", "2,3", "3,3"}},
      {"a 0 x 0 fillRect fills nothing", [](QBRasterDisplay& d) { d.fillRect(QBRectangle{4, 4, 0, 0}); }, {}},
      {"a thin line sets its end pixel", [](QBRasterDisplay& d) { d.drawLine(0, 0, 4, 0); },
       {"0,0", "1,0", "2,0", "3,0", "4,0"}},
      {"a line of width 2 ends at its end point",
       [](QBRasterDisplay& d) {
         // With width 2 the line at y 2 covers rows 1 and 2. Its flat cap stops at x 4 without
         // setting that column, unlike the thin line above, which does set its end pixel.
         d.setLineAttributes(2, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
         d.drawLine(1, 2, 4, 2);
       },
       {"1,1", "2,1", "3,1", "1,2", "2,2", "3,2"}},
      {"drawRect outlines w x h", [](QBRasterDisplay& d) { d.drawRect(QBRectangle{1, 1, 3, 3}); },
       {"1,1", "2,1", "3,1", "1,2", "3,2", "1,3", "2,3", "3,3"}},
      {"an arc of extent 0 draws nothing", [](QBRasterDisplay& d) { d.drawArc(QBRectangle{0, 0, 8, 8}, 0, 0); }, {}},
      {"a segment ends on its last pixel",
       [](QBRasterDisplay& d) {
         const QBSegment s{2, 1, 2, 3};
         d.drawSegments(&s, 1);
       },
       {"2,1", "2,2", "2,3"}},
      {"the clip rectangle bounds a fill",
       [](QBRasterDisplay& d) {
         // The fill covers the whole 16 x 12 pixmap, so the two pixels that remain come from the
         // clip's width of 2 and height of 1.
         d.setClip(QBRectangle{2, 2, 2, 1});
         d.fillRect(QBRectangle{0, 0, 16, 12});
         d.clearClip();
       },
       {"2,2", "3,2"}},
      {"a polygon fills the pixels whose centres are inside",
       [](QBRasterDisplay& d) {
         // Pixel 1,1 has its centre at 1.5,1.5, inside the square from 1 to 3, while the centre of
         // pixel 3,1 lies at 3.5 and is out. That leaves 2 x 2 pixels, without the right and
         // bottom edges.
         const QBPoint square[4] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
         d.fillPolygon(square, 4);
       },
       {"1,1", "2,1", "1,2", "2,2"}},
      {"dashes 2, 1 along a thin line",
       [](QBRasterDisplay& d) {
         // Two pixels on and one off from x 0: 0 and 1 are set, 2 is skipped, 3 and 4 are set, 5
         // is skipped, and 6 is set as the line's end pixel.
         const uint8_t dashes[2] = {2, 1};
         d.setDashes(0, dashes, 2);
         d.setLineAttributes(0, QB_LINE_ON_OFF_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
         d.drawLine(0, 0, 6, 0);
       },
       {"0,0", "1,0", "3,0", "4,0", "6,0"}},
      {"a stipple repeats from its origin in the foreground and background",
       [](QBRasterDisplay& d) {
         // The highest bit is the leftmost pixel. With the origin at x 1 the set bit falls on
         // columns 1 and 3, and columns 0, 2 and 4 take the background, which is white here.
         const uint32_t bits[1] = {0x80000000};  // 1 0
         d.setFillStyle(QB_FILL_PATTERN, d.createStipple(2, 1, bits), 1, 0);
         d.fillRect(QBRectangle{0, 0, 5, 1});
       },
       {"1,0", "3,0"}},
      {"the focus grey is a checkerboard of foreground and background",
       [](QBRasterDisplay& d) {
         // The foreground goes where x + y is even, so the second row is shifted by one pixel
         // against the first.
         d.setFillStyle(QB_FILL_FOCUS, nullptr, 0, 0);
         d.fillRect(QBRectangle{0, 0, 4, 2});
       },
       {"0,0", "2,0", "1,1", "3,1"}},
      {"a tile fills with its own pixels from its origin",
       [](QBRasterDisplay& d) {
         // A tile is drawn by making it the current drawable, so the target is remembered here and
         // must be set again before the fill that uses the tile.
         QBDrawable* target = d.getDrawable();
         QBDrawable* tile = d.createPixmap(3, 1, 32, false);
         d.setDrawable(tile, false);
         d.setForeground(color(kWhite));
         d.fillRect(QBRectangle{0, 0, 3, 1});
         d.setForeground(color(kRed));
         d.fillRect(QBRectangle{2, 0, 1, 1});
         d.setDrawable(target, false);
         // The tile is white, white, red. With its origin at x 1, its red column 2 lands where x -
         // 1 leaves a remainder of 2 on division by 3: at 0, 3 and 6. The repeat therefore also
         // runs to the left of the origin.
         d.setFillStyle(QB_FILL_PATTERN, tile, 1, 0);
         d.fillRect(QBRectangle{0, 1, 7, 1});
       },
       {"0,1", "3,1", "6,1"}},
      {"scaleImagePixmaps stretches by the nearest pixel, through the mask",
       [](QBRasterDisplay& d) {
         QBDrawable* target = d.getDrawable();
         QBDrawable* source = d.createPixmap(2, 1, 32, false);
         d.setDrawable(source, false);
         // The foreground is still black, so the source is two black pixels and whatever it covers
         // shows up as set.
         d.fillRect(QBRectangle{0, 0, 2, 1});
         const uint32_t opaque_left[1] = {0x80000000};
         QBDrawable* mask = d.createStipple(2, 1, opaque_left);
         d.setDrawable(target, false);
         // Stretching 2 x 1 to 4 x 2 makes each source pixel a 2 x 2 block. In the masked call
         // only the left source pixel is opaque, so of the four columns in row 3 only 0 and 1 are
         // painted.
         d.scaleImagePixmaps(source, nullptr, 2, 1, QBRectangle{0, 0, 4, 2});
         d.scaleImagePixmaps(source, mask, 2, 1, QBRectangle{0, 3, 4, 1});
       },
       {"0,0", "1,0", "2,0", "3,0", "0,1", "1,1", "2,1", "3,1", "0,3", "1,3"}},
      {"ink noop leaves everything",
       [](QBRasterDisplay& d) {
         d.setFunction(QB_RASTER_NOOP);
         d.fillRect(QBRectangle{0, 0, 4, 4});
       },
       {}},
  };
  for (const PixelRule& rule : rules) {
    SCOPED_TRACE(rule.name);
    // A new display for each row keeps clips, dashes, fill styles and inks set by one rule from
    // reaching the next. It is set up as use() does it, but on a local display, so QBscreen still
    // points at the fixture's.
    QBRasterDisplay fresh;
    ASSERT_TRUE(fresh.open());
    QBDrawable* target = fresh.createPixmap(16, 12, 32, false);
    ASSERT_NE(target, nullptr);
    fresh.setDrawable(target, false);
    fresh.setForeground(color(kWhite));
    fresh.fillRect(QBRectangle{0, 0, 16, 12});
    fresh.setForeground(color(0));
    rule.draw(fresh);
    const QBPicture p = picture_of(fresh, target);
    std::vector<std::string> got;
    for (uint32_t y = 0; y < p.height; ++y) {
      for (uint32_t x = 0; x < p.width; ++x) {
        if (p.at(x, y) != kWhite) got.push_back(std::to_string(x) + "," + std::to_string(y));
      }
    }
    EXPECT_EQ(got, rule.set);
  }
}

TEST_F(RasterTest, DashListsTurnToStartAtTheirOffset) {
  // Offsets 0, 5 and 3 of the dash list 4, 2: drawn as thin lines, the pixel patterns
  // of the turned lists 4, 2 / 0, 1, 4, 1 / 1, 2, 3 from the line's start.
  const struct {
    uint16_t offset;
    // An 'x' is an inked pixel and a '.' a white one, for x 0 to 12. At offset 5 the line starts
    // on the last pixel of the gap. At offset 3 it starts on the last pixel of the dash, and when
    // the list repeats, its 3 and the next 1 join into a dash of four.
    const char* pattern;
  } cases[] = {{0, "xxxx..xxxx..x"}, {5, ".xxxx..xxxx.."}, {3, "x..xxxx..xxxx"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    // A fresh white row for each case, since the gaps leave what was drawn before untouched. The
    // row is 16 wide, and the line ends at x 12.
    use(16, 1);
    const uint8_t dashes[2] = {4, 2};
    display.setDashes(c.offset, dashes, 2);
    display.setLineAttributes(1, QB_LINE_ON_OFF_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
    display.drawLine(0, 0, 12, 0);
    const QBPicture p = picture();
    std::string got;
    for (uint32_t x = 0; x < 13; ++x) got += p.at(x, 0) == kWhite ? '.' : 'x';
    EXPECT_EQ(got, c.pattern);
  }
}

TEST_F(RasterTest, EveryInkIsItsRasterOperation) {
  // Source and destination words of every combination of bits: ink n sets bit k of
  // the result to bit k' of n, k' being 0 for S=1 D=1, 1 for S=1 D=0, 2 for S=0 D=1
  // and 3 for S=0 D=0.
  const uint32_t s = 0x00FF00F0;
  const uint32_t d = 0x00F0F0CC;
  for (uint16_t ink = 0; ink < QB_RASTER_INKS; ++ink) {
    SCOPED_TRACE(ink);
    uint32_t expected = 0;
    for (uint32_t bit = 0; bit < 24; ++bit) {
      const uint32_t sb = (s >> bit) & 1;
      const uint32_t db = (d >> bit) & 1;
      const uint32_t k = sb != 0 ? (db != 0 ? 0 : 1) : (db != 0 ? 2 : 3);
      // Ink 6 is binary 0110, so a bit is set where k is 1 or 2, that is where source and
      // destination differ: 0x0FF03C. Ink 1 sets only k 0, the bits that are set in both:
      // 0xF000C0.
      expected |= ((ink >> k) & 1u) << bit;
    }
    use(2, 1);
    // The previous round left its own ink set, and the fill in use() went through it. Copying
    // comes first so that both pixels really hold d before the ink under test is applied.
    display.setFunction(QB_RASTER_SRC_COPY);
    display.setForeground(color(d));
    display.fillRect(QBRectangle{0, 0, 2, 1});
    display.setFunction(ink);
    display.setForeground(color(s));
    // Only the left pixel is drawn with the ink. The right one must keep d, which shows that the
    // ink does not spill past the rectangle.
    display.fillRect(QBRectangle{0, 0, 1, 1});
    EXPECT_EQ(picture().at(0, 0), expected);
    EXPECT_EQ(picture().at(1, 0), d);
  }
}

TEST_F(RasterTest, InkTruthTablesOverSourceAndDestination) {
  // A few named pairs: (S, D) -> result, for each ink by name.
  struct Row {
    uint16_t ink;
    uint32_t black_on_white;  // S black, D white
    uint32_t white_on_white;  // S white, D white
    // Red on blue meets three bit pairs at once: source only in the red channel, destination only
    // in the blue one, and neither in the green one. White on white adds the fourth pair, so these
    // two columns alone pin down an ink.
    uint32_t red_on_blue;     // S red, D blue
  };
  const Row rows[] = {
      {QB_RASTER_CLEAR, 0, 0, 0},
      {QB_RASTER_SRC_AND, 0, kWhite, 0},
      {QB_RASTER_SRC_AND_REVERSE, 0, 0, kRed},
      {QB_RASTER_SRC_COPY, 0, kWhite, kRed},
      {QB_RASTER_NOT_SRC_AND, kWhite, 0, kBlue},
      {QB_RASTER_NOOP, kWhite, kWhite, kBlue},
      {QB_RASTER_SRC_XOR, kWhite, 0, kRed | kBlue},
      {QB_RASTER_SRC_OR, kWhite, kWhite, kRed | kBlue},
      {QB_RASTER_NOT_SRC_AND_REVERSE, 0, 0, 0x00FF00},
      {QB_RASTER_NOT_SRC_XOR, 0, kWhite, 0x00FF00},
      {QB_RASTER_REVERSE, 0, 0, 0xFFFF00},
      {QB_RASTER_SRC_OR_REVERSE, 0, kWhite, 0xFFFF00},
      {QB_RASTER_NOT_SRC_COPY, kWhite, 0, 0x00FFFF},
      {QB_RASTER_NOT_SRC_OR, kWhite, kWhite, 0x00FFFF},
      {QB_RASTER_NOT_SRC_OR_REVERSE, kWhite, 0, kWhite},
      {QB_RASTER_SET, kWhite, kWhite, kWhite},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ink);
    // Inks that invert also set bits above the 24 colour bits, and the mask removes them before
    // the comparison. The arguments are ink, source, destination.
    EXPECT_EQ(raster_apply(row.ink, 0, kWhite) & kWhite, row.black_on_white);
    EXPECT_EQ(raster_apply(row.ink, kWhite, kWhite) & kWhite, row.white_on_white);
    EXPECT_EQ(raster_apply(row.ink, kRed, kBlue) & kWhite, row.red_on_blue);
  }
}

TEST_F(RasterTest, CopyPixmapGoesThroughItsMaskWithTheInk) {
  QBDrawable* source = display.createPixmap(4, 1, 32, false);
  // A depth of 1 makes this a mask. Its bits are set by drawing in black, so filling columns 1 and
  // 2 lets only the middle two source pixels through, which land at x 6 and 7.
  QBDrawable* mask = display.createPixmap(4, 1, 1, false);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(mask, nullptr);
  display.setDrawable(source, false);
  display.setForeground(color(kRed));
  display.fillRect(QBRectangle{0, 0, 4, 1});
  display.setDrawable(mask, false);
  display.setForeground(color(0));  // black sets mask bits
  display.fillRect(QBRectangle{1, 0, 2, 1});
  display.setDrawable(pixmap, false);
  display.copyPixmap(source, mask, 0, 0, 4, 1, 5, 5, QB_RASTER_SRC_COPY);
  const QBPicture p = picture();
  EXPECT_EQ(p.at(5, 5), kWhite);
  EXPECT_EQ(p.at(6, 5), kRed);
  EXPECT_EQ(p.at(7, 5), kRed);
  EXPECT_EQ(p.at(8, 5), kWhite);
  // Ink 20 is no ink: it copies.
  display.copyPixmap(source, nullptr, 0, 0, 1, 1, 0, 0, 20);
  EXPECT_EQ(picture().at(0, 0), kRed);
  // Xor through the mask turns red on red into black.
  display.copyPixmap(source, mask, 0, 0, 4, 1, 5, 5, QB_RASTER_SRC_XOR);
  // Red xor red is 0. Pixel 5,5 lies outside the mask and stays white, so the mask applies to this
  // ink as well.
  EXPECT_EQ(picture().at(6, 5), 0u);
  EXPECT_EQ(picture().at(5, 5), kWhite);
  display.freePixmap(source);
  display.freePixmap(mask);
  // freePixmap takes the caller's pointer by reference and sets it to null, so a freed pixmap
  // cannot be used again through the same variable.
  EXPECT_EQ(source, nullptr);
}

TEST_F(RasterTest, OutOfRangeRequestsAreRefusedOrBounded) {
  // A pixmap of no pixels is a valid drawable and not a failure. Drawing on it must do nothing,
  // whereas the 65535 x 65535 requests below are refused with null.
  QBDrawable* empty = display.createPixmap(0, 0, 32, false);
  ASSERT_NE(empty, nullptr);
  // Starting at values other than the expected ones shows that getPixmapGeometry really wrote the
  // results.
  uint16_t w = 1;
  uint16_t h = 1;
  uint16_t depth = 0;
  EXPECT_TRUE(display.getPixmapGeometry(empty, w, h, depth));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(depth, 32);
  display.setDrawable(empty, false);
  display.fillRect(QBRectangle{-5, -5, 100, 100});
  display.drawLine(-100, -100, 100, 100);
  display.freePixmap(empty);
  EXPECT_EQ(display.createPixmap(65535, 65535, 32, false), nullptr);
  EXPECT_EQ(display.createWindow(QBRectangle{0, 0, 65535, 65535}, 1, 0, 0, false), nullptr);

  // The empty pixmap was the current drawable when it was freed, so a live one has to be set
  // before drawing goes on.
  display.setDrawable(pixmap, false);
  // Negative places, far coordinates and 65535 points stay within the surface.
  display.fillRect(QBRectangle{-32768, -32768, 65535, 65535});
  // The ends are 65535 apart, more than an int16_t can hold, so differences of coordinates need a
  // wider type. These calls have no expectation of their own: they pass by returning.
  display.drawLine(-32768, -32768, 32767, 32767);
  display.setLineAttributes(30, QB_LINE_SOLID, QB_CAP_ROUND, QB_JOIN_MITER);
  display.drawLine(-32768, 5, 32767, 5);
  std::vector<QBPoint> many(65535);
  for (size_t i = 0; i < many.size(); ++i) {
    // x runs to 16 and y to 12, each one past the last column and row of the 16 x 12 pixmap, so
    // the path keeps crossing the edge. 65535 is the largest count that the uint16_t parameter can
    // carry.
    many[i] = QBPoint{static_cast<int16_t>(i % 17), static_cast<int16_t>(i % 13)};
  }
  display.drawLines(many.data(), static_cast<uint16_t>(many.size()));
  display.fillPolygon(many.data(), static_cast<uint16_t>(many.size()));
  // A dash list of nothing but empty dashes draws the line solid.
  const uint8_t zero[2] = {0, 0};
  display.setDashes(0, zero, 2);
  display.setLineAttributes(0, QB_LINE_ON_OFF_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
  use(8, 1);
  // An offset into a list whose lengths add up to 0 has no period to be reduced by. The line must
  // still come out solid, with all 8 pixels set.
  display.setDashes(3, zero, 2);
  display.drawLine(0, 0, 7, 0);
  EXPECT_EQ(inked().size(), 8u);
  // Angles past a full turn, a start below zero, an empty rectangle and a corner size far larger
  // than the rectangle must all be taken without failing. The resulting pixels are not checked.
  display.drawArc(QBRectangle{-32768, -32768, 65535, 65535}, -720, 100000);
  display.fillArc(QBRectangle{0, 0, 0, 0}, 0, 360);
  display.drawRoundRect(QBRectangle{0, 0, 8, 1}, 65535);
}

TEST_F(RasterTest, WindowsKeepTheirPlaceSizeAndTitle) {
  QBDrawable* window = display.createWindow(QBRectangle{10, 20, 30, 40}, 1, 0, 0, false);
  ASSERT_NE(window, nullptr);
  QBRectangle rect{};
  ASSERT_TRUE(display.getWindowGeometry(window, rect));
  EXPECT_EQ(rect.x, 10);
  EXPECT_EQ(rect.height, 40);
  // Setting the geometry also resizes the surface, as the 50 x 6 picture shows.
  display.setWindowGeometry(window, QBRectangle{1, 2, 50, 6});
  ASSERT_TRUE(display.getWindowGeometry(window, rect));
  EXPECT_EQ(rect.width, 50);
  const QBPicture p = picture_of(display, window);
  EXPECT_EQ(p.width, 50u);
  EXPECT_EQ(p.height, 6u);
  QBDrawable* found = nullptr;
  EXPECT_TRUE(display.idToWindow(display.drawableToId(window), found));
  EXPECT_EQ(found, window);
  // Ids are looked up by kind: a window's id must not pass as that of a pixmap.
  EXPECT_FALSE(display.idToPixmap(display.drawableToId(window), found));
  display.destroyWindow(window);
  EXPECT_EQ(window, nullptr);
}

// The pixel of a 32-bit image at x, y.
uint32_t image_pixel(const QBImageBuffer& image, uint32_t x, uint32_t y) {
  uint32_t value = 0;
  // The row stride comes from the image, not from its width, and the offset is worked out in
  // size_t so that it cannot wrap at 32 bits. The top byte is dropped afterwards, because only the
  // colour is compared.
  memcpy(&value, image.data + static_cast<size_t>(y) * image.bytes_per_line + static_cast<size_t>(x) * 4, 4);
  return value & 0xFFFFFF;
}

TEST_F(RasterTest, TheScreenShowsItsWindowsFrontmostLastOverTheBackdrop) {
  // Two shown windows filled red and blue; blue overlaps red from 20,20.
  auto window = [this](int16_t x, int16_t y, uint32_t pixel) {
    QBDrawable* made = display.createWindow(QBRectangle{x, y, 20, 20}, 1, 0, 0, false);
    display.showWindow(made, false);
    // The window just made stays the current drawable after the lambda returns, which is why the
    // test goes back to the pixmap before it destroys the windows.
    display.setDrawable(made, false);
    display.setForeground(color(pixel));
    display.fillRect(QBRectangle{0, 0, 20, 20});
    return made;
  };
  QBDrawable* red = window(10, 10, kRed);
  QBDrawable* blue = window(20, 20, kBlue);
  auto at = [this](int16_t x, int16_t y) {
    // A null drawable reads the screen as it is shown, with its windows and backdrop laid over the
    // root, instead of one surface. The image belongs to the caller and is destroyed after its
    // single pixel is read.
    QBImageBuffer* image = display.getImage(nullptr, x, y, 1, 1);
    const uint32_t value = image_pixel(*image, 0, 0);
    display.destroyImage(image);
    return value;
  };
  // Taken at a point that no window covers, to compare with later when windows are hidden and the
  // backdrop is gone.
  const uint32_t root = at(0, 0);
  EXPECT_EQ(at(12, 12), kRed);
  EXPECT_EQ(at(25, 25), kBlue);
  display.raiseWindow(red);
  // Point 25,25 lies in both windows, so its colour tells which one is in front: blue as the later
  // one, then red once raised.
  EXPECT_EQ(at(25, 25), kRed);
  display.hideWindow(red);
  EXPECT_EQ(at(25, 25), kBlue);
  EXPECT_EQ(at(12, 12), root);

  // The backdrop lies over the root and below every window; a text that is no colour
  // shows black, and it goes again with destroyBackdrop.
  display.createBackdrop("0,255,0");
  EXPECT_EQ(at(0, 0), 0x00FF00u);
  EXPECT_EQ(at(25, 25), kBlue);
  display.createBackdrop("no colour");
  EXPECT_EQ(at(0, 0), 0u);
  // A backdrop pattern tiles the screen: a one-bit one in black on white.
  const uint32_t rows[2] = {0x80000000u, 0};
  QBDrawable* stipple = display.createStipple(2, 2, rows);
  // createBackdrop picks the pattern up from this global, so it is set before the call.
  QBbackdroppattern = stipple;
  display.createBackdrop("5");
  EXPECT_EQ(at(0, 0), 0u);
  // The 2 x 2 pattern has only its top left bit set, so 0,0 and 2,2 are black and 1,0 is white.
  EXPECT_EQ(at(1, 0), kWhite);
  EXPECT_EQ(at(2, 2), 0u);
  // The global lets go of the stipple before it is freed, so that it never points at a freed
  // pixmap.
  QBbackdroppattern = nullptr;
  display.freePixmap(stipple);
  display.destroyBackdrop();
  EXPECT_EQ(at(0, 0), root);

  // Snapshots: a window by its id (the rectangle within it), a rectangle of the
  // screen, the window under an empty rectangle's corner, and a selection nobody can
  // draw, which is a click at the screen's corner where no window is.
  QBImageBuffer* shot = display.snapshot(QBRectangle{-1, 0, 0, 0}, display.drawableToId(blue), nullptr, nullptr);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->width, 20u);
  EXPECT_EQ(image_pixel(*shot, 0, 0), kBlue);
  display.destroyImage(shot);
  shot = display.snapshot(QBRectangle{15, 15, 20, 10}, 0, nullptr, nullptr);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(image_pixel(*shot, 0, 0), root);  // red is hidden
  // Pixel 10,9 of a shot taken from 15,15 is the screen's 25,24, which lies in the blue window.
  EXPECT_EQ(image_pixel(*shot, 10, 9), kBlue);
  display.destroyImage(shot);
  shot = display.snapshot(QBRectangle{30, 30, 0, 0}, 0, nullptr, nullptr);
  ASSERT_NE(shot, nullptr);
  // An empty rectangle picks the window under its corner and returns all of it, not just the part
  // from 30,30 on.
  EXPECT_EQ(shot->width, 20u);
  EXPECT_EQ(shot->height, 20u);
  display.destroyImage(shot);
  EXPECT_EQ(display.snapshot(QBRectangle{5, 5, 0, 0}, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(display.snapshot(QBRectangle{-1, -1, 0, 0}, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(display.snapshot(QBRectangle{2000, 0, 5, 5}, 0, nullptr, nullptr), nullptr);
  display.setDrawable(pixmap, false);
  display.destroyWindow(red);
  display.destroyWindow(blue);
}

// The screen's pixels are made when first drawn on or read. Until then it is the
// background grey all over, and memory running out as the first drawing makes them
// fails that drawing alone and leaves the screen as it was.
TEST_F(RasterTest, TheScreenIsItsBackgroundUntilSomethingDrawsOnIt) {
  constexpr uint32_t kBackground = 0xC0C0C0;
  QBDrawable* root = display.getRootWindow();
  // The cast gives direct access to the pixel pointer, which stays null until the first drawing.
  // Asking for the window's geometry must not create the pixels either.
  auto* surface = static_cast<QBSurface*>(root);
  EXPECT_EQ(surface->pixels, nullptr);
  QBRectangle rect{};
  ASSERT_TRUE(display.getWindowGeometry(root, rect));
  EXPECT_EQ(rect.width, 1024);
  EXPECT_EQ(rect.height, 768);
  EXPECT_EQ(surface->pixels, nullptr);

  const QBRectangle whole{0, 0, 1024, 768};
  // Allocations fail from the next one on. The outcomes are kept in variables and checked only
  // after failing is switched off again, since an assertion that returned early would leave it on
  // for later tests.
  engine_fail_allocations_from(1);
  const bool drawn = display.setDrawable(root, false);
  QBDrawable* drawing_to = display.getDrawable();
  // setDrawable failed and left no current drawable, so this fill has nowhere to go and must
  // simply do nothing.
  display.fillRect(QBRectangle{0, 0, 8, 8});
  QBImageBuffer* refused = display.snapshot(whole, 0, nullptr, nullptr);
  const uint64_t refusals = engine_refused_allocations();
  engine_fail_allocations_from(0);
  engine_restore_reserves();
  EXPECT_FALSE(drawn);
  EXPECT_EQ(drawing_to, nullptr);
  EXPECT_EQ(refused, nullptr);
  EXPECT_GT(refusals, 0u);
  EXPECT_EQ(surface->pixels, nullptr);

  // A grab of the screen nothing drew on, then one after a red bar on the root.
  auto grab = [&] {
    QBImageBuffer* shot = display.snapshot(whole, 0, nullptr, nullptr);
    // An empty picture makes the size assertions below fail cleanly instead of reading through a
    // null image.
    if (shot == nullptr) return QBPicture{};
    QBPicture picture = picture_from_image(*shot);
    display.destroyImage(shot);
    return picture;
  };
  auto not_grey = [](const QBPicture& picture) {
    std::vector<std::string> out;
    for (uint32_t y = 0; y < picture.height; ++y) {
      for (uint32_t x = 0; x < picture.width; ++x) {
        if (picture.at(x, y) != kBackground) out.push_back(std::to_string(x) + "," + std::to_string(y));
      }
    }
    return out;
  };
  const QBPicture untouched = grab();
  ASSERT_EQ(untouched.width, 1024u);
  ASSERT_EQ(untouched.height, 768u);
  EXPECT_TRUE(not_grey(untouched).empty());

  ASSERT_TRUE(display.setDrawable(root, false));
  display.setForeground(color(kRed));
  // The bar reaches the last row, 767, but stops one column short of the right edge, so an error
  // in row length or height would move or lose some of the four pixels.
  display.fillRect(QBRectangle{1021, 766, 2, 2});
  const QBPicture drawn_on = grab();
  EXPECT_EQ(not_grey(drawn_on), (std::vector<std::string>{"1021,766", "1022,766", "1021,767", "1022,767"}));
  EXPECT_EQ(drawn_on.at(1022, 767), kRed);
  display.setDrawable(pixmap, false);
}

TEST_F(RasterTest, ClipboardTextEndsItsLinesWithLineFeeds) {
  EXPECT_EQ(display.getClipboardType(nullptr), QB_CLIPBOARD_EMPTY);
  EXPECT_FALSE(display.ownsClipboard(nullptr));
  char* text = util_clone_cstring("one\r\ntwo\rthree\n");
  // The 15 bytes count the CR and LF separately. Reading back turns the pair into one line feed
  // and the lone CR into another, so the text gets shorter.
  ASSERT_TRUE(display.setClipboard(nullptr, false, text, 15));
  EXPECT_EQ(display.getClipboardType(nullptr), QB_CLIPBOARD_TEXT);
  EXPECT_TRUE(display.ownsClipboard(nullptr));
  char* got = display.getClipboardText(nullptr, false);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "one\ntwo\nthree\n");
  // The text that is returned belongs to the caller, who frees it with engine_delete. The buffer
  // given to setClipboard is not freed here, as the display takes it over.
  engine_delete(got);
  display.clearClipboard(nullptr);
  EXPECT_EQ(display.getClipboardType(nullptr), QB_CLIPBOARD_EMPTY);
  EXPECT_FALSE(display.ownsClipboard(nullptr));
}

// Bytes the test hands over, engine-allocated as the display expects.
char* engine_bytes(const std::string& bytes) {
  auto* data = static_cast<char*>(engine_malloc(bytes.size() + 1));
  // Copies size + 1 bytes, which includes the NUL that std::string keeps after its contents. A
  // failed allocation is returned as null.
  if (data != nullptr) memcpy(data, bytes.data(), bytes.size() + 1);
  return data;
}

TEST_F(RasterTest, ClipboardImageBytesKeepTheirNulBytesAndLength) {
  // The length is given explicitly because the literal holds NUL bytes: without it the string
  // would end after the 8 signature bytes. Then come 4 length bytes and the 4 letters of the chunk
  // name.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  ASSERT_TRUE(display.setClipboard(nullptr, true, engine_bytes(png), static_cast<uint32_t>(png.size())));
  EXPECT_EQ(display.getClipboardType(nullptr), QB_CLIPBOARD_IMAGE);
  uint32_t length = 0;
  char* got = display.getClipboardImage(nullptr, false, length);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(got, length), png);
  engine_delete(got);
  // A text ends at a NUL byte, and it takes the image's place.
  const std::string text("ab\0cd", 5);
  ASSERT_TRUE(display.setClipboard(nullptr, false, engine_bytes(text), 5));
  EXPECT_EQ(display.getClipboardType(nullptr), QB_CLIPBOARD_TEXT);
  EXPECT_EQ(display.getClipboardImage(nullptr, false, length), nullptr);
  // The variable still held 16 from the image, so this shows that a miss resets the length as well
  // as returning null.
  EXPECT_EQ(length, 0u);
  got = display.getClipboardText(nullptr, false);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "ab");
  engine_delete(got);
}

TEST_F(RasterTest, TakingTheClipboardWithNothingDropsWhatItHeld) {
  ASSERT_TRUE(display.setClipboard(nullptr, false, engine_bytes("old"), 3));
  ASSERT_TRUE(display.setClipboard(nullptr, false, nullptr, 0));
  EXPECT_EQ(display.getClipboardType(nullptr), QB_CLIPBOARD_EMPTY);
  // Taking the clipboard with nothing still makes the display its owner, unlike clearClipboard,
  // which gives ownership up. Reading the text then yields an empty string, not null.
  EXPECT_TRUE(display.ownsClipboard(nullptr));
  char* got = display.getClipboardText(nullptr, false);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "");
  engine_delete(got);
}

TEST_F(RasterTest, ColoursAreTheirOwnPixels) {
  QBColor c = color(0);
  c.red = 0x1234;
  c.green = 0xABCD;
  c.blue = 0xFFFF;
  EXPECT_TRUE(display.allocNearestColor(c, true));
  // Only the high byte of each channel goes into the pixel: 0x12, 0xAB and 0xFF. Going back,
  // queryColor repeats that byte, so 0x1234 returns as 0x1212.
  EXPECT_EQ(c.pixel, 0x12ABFFu);
  QBColor back;
  back.pixel = c.pixel;
  display.queryColor(back, true);
  EXPECT_EQ(back.red, 0x1212);
  EXPECT_EQ(back.green, 0xABAB);
  EXPECT_EQ(back.blue, 0xFFFF);
  uint16_t red_shift = 0;
  uint16_t green_shift = 0;
  uint16_t blue_shift = 0;
  uint16_t red_bits = 0;
  uint16_t green_bits = 0;
  uint16_t blue_bits = 0;
  display.getChannelMasks(red_shift, green_shift, blue_shift, red_bits, green_bits, blue_bits);
  EXPECT_EQ(red_shift, 16);
  EXPECT_EQ(blue_bits, 8);
}

TEST_F(RasterTest, ImagesReadBackWhatWasDrawn) {
  display.setForeground(color(kRed));
  display.fillRect(QBRectangle{3, 4, 1, 1});
  QBImageBuffer* image = display.getImage(pixmap, 3, 4, 2, 1);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->depth, 32);
  EXPECT_EQ(display.getPixel(*image, 0, 0), kRed);
  EXPECT_EQ(display.getPixel(*image, 1, 0), kWhite);
  // This changes only the image in memory. The pixmap sees it once putImage copies the two pixels
  // to 0,0.
  display.setPixel(*image, 1, 0, kBlue);
  display.putImage(pixmap, image, 0, 0, 0, 0, 2, 1);
  display.destroyImage(image);
  EXPECT_EQ(picture().at(0, 0), kRed);
  EXPECT_EQ(picture().at(1, 0), kBlue);
  QBImageBuffer* made = display.createImage(24, 3, 1, true, 0);
  ASSERT_NE(made, nullptr);
  // A depth of 24 is raised to 32 bits a pixel, so a row of 3 pixels takes 12 bytes.
  EXPECT_EQ(made->depth, 32);
  EXPECT_EQ(made->bytes_per_line, 12u);
  display.destroyImage(made);
}

// Rows that reach past the surface's edges: only the part on it is read or written,
// and a put keeps each pixel's colour bits alone (an alpha byte stays out).
TEST_F(RasterTest, ImagesPartlyOffTheSurfaceTakeOnlyThePartOnIt) {
  use(9, 3);
  display.setForeground(color(kRed));
  display.fillRect(QBRectangle{0, 0, 9, 1});
  // The image starts two columns left of and one row above the 9 x 3 surface. Its row 0 is
  // therefore off the surface, and in the other rows only columns 2 to 10 meet it. The rest reads
  // as 0.
  QBImageBuffer* image = display.getImage(pixmap, -2, -1, 13, 3);
  ASSERT_NE(image, nullptr);
  for (uint32_t x = 0; x < 13; ++x) {
    EXPECT_EQ(display.getPixel(*image, x, 0), 0u) << x;  // above the surface
    EXPECT_EQ(display.getPixel(*image, x, 1), x < 2 || x >= 11 ? 0u : kRed) << x;
    EXPECT_EQ(display.getPixel(*image, x, 2), x < 2 || x >= 11 ? 0u : kWhite) << x;
  }
  for (uint32_t x = 0; x < 13; ++x) display.setPixel(*image, x, 2, 0xFF000000u | (0x10 * x));
  // Image column c lands on surface column c - 5: columns 1 to 4 lie off the left
  // edge, so surface columns 0 to 6 receive image columns 5 to 11.
  display.putImage(pixmap, image, 1, 2, -4, 1, 11, 1);
  display.destroyImage(image);
  const QBPicture p = picture();
  for (uint32_t x = 0; x < 9; ++x) {
    EXPECT_EQ(p.at(x, 0), kRed) << x;
    // Surface column 0 gets image column 5, with the value 0x50, and column 6 gets image column
    // 11, the last of the 11 copied. Columns 7 and 8 receive nothing and stay white.
    EXPECT_EQ(p.at(x, 1), x < 7 ? 0x10 * (x + 5) : kWhite) << x;
    EXPECT_EQ(p.at(x, 2), kWhite) << x;
  }
}

TEST_F(RasterTest, MaskToRegionMakesOneRectanglePerRunOfSetPixels) {
  QBDrawable* mask = display.createPixmap(4, 3, 1, false);
  display.setDrawable(mask, false);
  display.setForeground(color(0));
  display.fillRect(QBRectangle{0, 0, 4, 3});
  const QBRegion region = display.maskToRegion(mask);
  ASSERT_NE(region, QBRegion::none);
  // The region handle is a pointer in disguise. Each of the three full rows is one run, so there
  // are three rectangles of width 4, and they are not merged into one.
  const auto* rects = reinterpret_cast<QBRasterRegion*>(region);
  ASSERT_EQ(rects->count, 3u);
  EXPECT_EQ(rects->rects[2].y, 2);
  EXPECT_EQ(rects->rects[2].width, 4);
  // The region clips drawing.
  display.setDrawable(pixmap, false);
  display.setClipRegion(region);
  display.fillRect(QBRectangle{0, 0, 16, 12});
  EXPECT_EQ(inked().size(), 12u);
  display.destroyRegion(region);
  display.freePixmap(mask);
}

TEST_F(RasterTest, RegionsUniteAndSubtract) {
  const QBRegion a = display.createRegion();
  const QBRegion b = display.createRegion();
  // The same region is both input and result, here and in the subtraction below, so the operations
  // must work in place.
  display.unionRectWithRegion(QBRectangle{0, 0, 4, 4}, a, a);
  display.unionRectWithRegion(QBRectangle{2, 2, 4, 4}, a, a);
  display.unionRectWithRegion(QBRectangle{1, 1, 2, 2}, b, b);
  display.subtractRegion(a, b, a);
  display.setClipRegion(a);
  display.fillRect(QBRectangle{0, 0, 16, 12});
  // 16 + 16 - 4 overlap, less the 4 pixels of b.
  EXPECT_EQ(inked().size(), 24u);
  display.destroyRegion(a);
  display.destroyRegion(b);
}

}  // namespace
