/*
 * Pins down what the base QBDisplay answers with no real screen behind it: sizes of 1, drawing
 * calls that succeed without effect, usable handles and empty queries. The image functions, by
 * contrast, do real work in memory, and their tests cover row padding, size limits, bit planes and
 * copies. Tests that set QBlookandfeel, QBlowmemory or QBmodifierstate hold a Keep, so the old
 * value returns when the test ends. The last test drives QBRecordingDisplay through a base
 * reference and checks the recorded calls.
 */
#include "core/display/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "support/recording_display.h"
#include "support/values.h"

namespace {

struct DisplayTest : ::testing::Test {
  QBDisplay display;
};

// Restores a global on every way out of a test.
template <class T>
struct Keep {
  T& global;
  T saved;
  // The value is copied here, so a Keep has to be created before the test first assigns the
  // global. The destructor also runs when an ASSERT leaves the test early.
  explicit Keep(T& g) : global(g), saved(g) {}
  ~Keep() { global = saved; }
};


TEST_F(DisplayTest, HeadlessScreenIsOnePixelOfDepthOne) {
  EXPECT_EQ(display.getDepth(), 1);
  EXPECT_EQ(display.getWidth(), 1);
  EXPECT_EQ(display.getHeight(), 1);
  EXPECT_EQ(display.getWidthMM(), 1);
  EXPECT_EQ(display.getHeightMM(), 1);
  EXPECT_EQ(display.getMaxPoints(), 1);
  EXPECT_EQ(display.getVisualClass(), 1);
  EXPECT_EQ(display.getTrueColorBits(), 32);
  // The 19-character line and the empty text both measure 1, so a headless width says nothing
  // about the text.
  EXPECT_EQ(display.textWidth(nullptr, "a long line of text", 19), 1u);
  EXPECT_EQ(display.textWidth(nullptr, "", 0), 1u);
  EXPECT_STREQ(display.getDisplayName(), "");
  EXPECT_TRUE(display.cardBorders());
}

TEST_F(DisplayTest, LifecycleAndDrawingSucceedWithNothingDrawn) {
  EXPECT_TRUE(display.open());
  QBDrawable* pixmap = display.createPixmap(100, 50, 0, true);
  ASSERT_NE(pixmap, nullptr);
  EXPECT_TRUE(display.setDrawable(pixmap, false));
  EXPECT_NE(display.getDrawable(), nullptr);
  QBRectangle rect{};
  util_set_rect(rect, 5, 5, 10, 10);
  display.setClip(rect);
  display.fillRect(rect);
  display.drawString(0, 12, "text", 4, nullptr, true);
  QBPoint points[3] = {{0, 0}, {QB_POINT_SEPARATOR, QB_POINT_SEPARATOR}, {4, 4}};
  display.drawLines(points, 3);
  display.clearClip();
  // The pixmap is deselected before it is freed. freePixmap, like destroyWindow below, sets the
  // caller's own pointer to null.
  EXPECT_TRUE(display.setDrawable(nullptr, false));
  display.endDraw();
  display.freePixmap(pixmap);
  EXPECT_EQ(pixmap, nullptr);
  QBDrawable* window = display.getRootWindow();
  ASSERT_NE(window, nullptr);
  display.destroyWindow(window);
  EXPECT_EQ(window, nullptr);
  EXPECT_TRUE(display.close(true));
}

TEST_F(DisplayTest, GeometryDefaults) {
  // A window reports the rectangle it was asked to have, not a stand-in size.
  QBRectangle rect{};
  // The rectangle goes in filled and must come back unchanged. A pixmap instead reports 32 x 32 at
  // depth 8, even for the 8 x 8 stipple below.
  util_set_rect(rect, 7, 8, 900, 600);
  EXPECT_TRUE(display.getWindowGeometry(display.getRootWindow(), rect));
  EXPECT_EQ(rect.x, 7);
  EXPECT_EQ(rect.y, 8);
  EXPECT_EQ(rect.width, 900);
  EXPECT_EQ(rect.height, 600);
  uint16_t width = 0, height = 0, depth = 0;
  EXPECT_TRUE(display.getPixmapGeometry(display.createStipple(8, 8, nullptr), width, height, depth));
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(depth, 8);
}

// The id 12345 was not handed out by this display, yet it resolves to a drawable of the requested
// kind, so code that tests handles for null can go on without a screen. A snapshot is the
// exception and gives null.
TEST_F(DisplayTest, HandlesAreNeverNone) {
  EXPECT_EQ(display.drawableToId(display.getDrawable()), 1u);
  QBDrawable* pixmap = nullptr;
  QBDrawable* window = nullptr;
  EXPECT_TRUE(display.idToPixmap(12345, pixmap));
  EXPECT_TRUE(display.idToWindow(12345, window));
  ASSERT_NE(pixmap, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(pixmap->kind, QB_DRAWABLE_PIXMAP);
  EXPECT_EQ(window->kind, QB_DRAWABLE_WINDOW);
  EXPECT_NE(display.createRegion(), QBRegion::none);
  QBColor black = display.getBlack();
  EXPECT_NE(display.createCursor(pixmap, pixmap, 1, 1, black, display.getWhite()), QBCursor::none);
  QBRectangle rect{};
  EXPECT_EQ(display.snapshot(rect, 0, nullptr, nullptr), nullptr);
}

TEST_F(DisplayTest, ClipboardDefaults) {
  EXPECT_EQ(display.getClipboardType(nullptr), QB_CLIPBOARD_TEXT);
  // Even an empty clipboard yields an allocated string, which the caller must free.
  char* text = display.getClipboardText(nullptr, false);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  engine_delete(text);
  uint32_t length = 1;
  EXPECT_EQ(display.getClipboardImage(nullptr, false, length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(display.ownsClipboard(nullptr));
  // The data is taken (and freed) even though the clipboard was not.
  char* data = static_cast<char*>(engine_malloc(6));
  ASSERT_NE(data, nullptr);
  memcpy(data, "hello", 6);
  EXPECT_FALSE(display.setClipboard(nullptr, false, data, 6));
  EXPECT_FALSE(display.setClipboard(nullptr, true, nullptr, 0));
}

TEST_F(DisplayTest, ColourServicesSucceedWithoutChangingTheColour) {
  QBColor color{};
  color.red = 0x1234;
  color.flags = QB_COLOR_ALL;
  EXPECT_TRUE(display.allocColorCell(color));
  EXPECT_TRUE(display.allocNearestColor(color, true));
  display.allocColor(color, false);
  display.queryColor(color, true);
  display.freeColor(color);
  EXPECT_EQ(color.red, 0x1234);
  EXPECT_EQ(color.flags, QB_COLOR_ALL);
}

// Asking for theme colours writes to QBlookandfeel as a side effect: 1 becomes 4, while 2, 4 and 5
// stay.
TEST_F(DisplayTest, ThemeColorsTurnAppearanceManagerIntoMacintosh) {
  Keep<uint16_t> keep(QBlookandfeel);
  const struct {
    uint16_t look, after;
  } cases[] = {{1, 4}, {2, 2}, {4, 4}, {5, 5}};
  for (const auto& c : cases) {
    QBlookandfeel = c.look;
    EXPECT_EQ(display.getThemeColors(), nullptr);
    EXPECT_EQ(QBlookandfeel, c.after) << "look " << c.look;
  }
}

TEST_F(DisplayTest, AbortKeyAnswersTrueOnlyWhileMemoryIsLow) {
  Keep<bool> keep(QBlowmemory);
  QBlowmemory = false;
  EXPECT_FALSE(display.abortKey());
  QBlowmemory = true;
  EXPECT_TRUE(display.abortKey());
}

// QBmodifierstate holds 5 throughout; setEventModifiers alone decides whether queryModifiers
// reports it or answers 0.
TEST_F(DisplayTest, ModifiersComeFromTheEventOnlyWhenAsked) {
  Keep<uint8_t> keep(QBmodifierstate);
  QBmodifierstate = 1 | 4;
  EXPECT_EQ(display.queryModifiers(), 0);
  display.setEventModifiers(true);
  EXPECT_EQ(display.queryModifiers(), 5);
  display.setEventModifiers(false);
  EXPECT_EQ(display.queryModifiers(), 0);
}

TEST_F(DisplayTest, EventQueriesAnswerNothing) {
  EXPECT_FALSE(display.getMouseButton(0));
  EXPECT_FALSE(display.getMouseClick(1));
  EXPECT_FALSE(display.getDoubleClick());
  // The coordinates are left as they were, so a caller has to give them a value before the call.
  int16_t x = 3, y = 4;
  display.queryMouse(x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
}

// The value is refilled before each query, since the empty result of one would otherwise hide a
// later one that did nothing.
TEST_F(DisplayTest, PropertyQueriesEmptyTheValue) {
  QBExecPoint ep;
  ASSERT_TRUE(ep.copyString("old value", 9));
  display.getProperty(33, ep);
  EXPECT_EQ(text_of(ep), "");
  ASSERT_TRUE(ep.copyString("old value", 9));
  display.getPlatform(ep);
  EXPECT_EQ(text_of(ep), "");
  ASSERT_TRUE(ep.copyString("old value", 9));
  display.getKeysDown(ep);
  EXPECT_EQ(text_of(ep), "");
}

// A row takes width x depth bits rounded up to a multiple of 32: 33 one-bit pixels need 64 bits,
// or 8 bytes, and 3 pixels of 24 bits need 72, rounded to 96, or 12 bytes. A width of 0 still
// yields an image, with rows of 0 bytes.
TEST_F(DisplayTest, CreateImageRowsArePaddedToFourBytes) {
  const struct {
    uint16_t depth, width;
    uint32_t bytes_per_line;
  } cases[] = {{1, 1, 4}, {1, 32, 4}, {1, 33, 8}, {2, 17, 8}, {4, 9, 8}, {8, 3, 4},
               {8, 5, 8}, {16, 3, 8}, {24, 3, 12}, {32, 3, 12}, {8, 0, 0}};
  for (const auto& c : cases) {
    QBImageBuffer* image = display.createImage(c.depth, c.width, 2, false, 0);
    ASSERT_NE(image, nullptr) << "depth " << c.depth << " width " << c.width;
    EXPECT_EQ(image->bytes_per_line, c.bytes_per_line) << "depth " << c.depth << " width " << c.width;
    EXPECT_EQ(image->depth, c.depth);
    EXPECT_EQ(image->bits_per_pixel, c.depth);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, 2);
    display.destroyImage(image);
  }
}

TEST_F(DisplayTest, CreateImageFillsWhenAskedAndKeepsTheFormat) {
  QBImageBuffer* image = display.createImage(8, 6, 3, true, 0xA5);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->data, nullptr);
  // Six 8-bit pixels pad to 8 bytes a row, so the fill has to reach the padding as well, 24 bytes
  // in all.
  for (uint32_t i = 0; i < 8 * 3; ++i) ASSERT_EQ(image->data[i], 0xA5) << i;
  EXPECT_EQ(image->format, 1);
  EXPECT_EQ(image->byte_order, 1);
  EXPECT_EQ(image->bitmap_unit, 32);
  EXPECT_EQ(image->bit_order, 1);
  EXPECT_EQ(image->bitmap_pad, 32);
  display.destroyImage(image);
  display.destroyImage(nullptr);
}

// Depth 0 stands for the depth the display reports: 1 for the headless one, where 33 pixels need 8
// bytes, and 32 for the recording one, where 3 pixels need 12.
TEST_F(DisplayTest, CreateImageOfDepthZeroTakesTheDisplayDepth) {
  QBImageBuffer* image = display.createImage(0, 33, 1, false, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->depth, 1);
  EXPECT_EQ(image->bytes_per_line, 8u);
  display.destroyImage(image);

  QBRecordingDisplay deep;
  deep.depth = 32;
  QBDisplay& as_display = deep;
  image = as_display.createImage(0, 3, 1, false, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->depth, 32);
  EXPECT_EQ(image->bytes_per_line, 12u);
  as_display.destroyImage(image);
}

TEST_F(DisplayTest, OversizedImagesAreRefusedWithoutTouchingTheReserves) {
  Keep<bool> keep(QBlowmemory);
  QBlowmemory = false;
  QBexecerrors.clear();
  // 262,140 bytes per line times 65,535 rows is past the 32-bit size limit; the
  // product must be worked out in 64 bits to see it.
  EXPECT_EQ(display.createImage(32, 65535, 65535, true, 0), nullptr);
  // 262,140 x 16,385 is 4,295,163,900, just past 2^32; cut to 32 bits it would be 196,604, far too
  // small a buffer for the image. The call after this one is refused for its depth of 33.
  EXPECT_EQ(display.createImage(32, 65535, 16385, false, 0), nullptr);
  EXPECT_EQ(display.createImage(33, 4, 4, false, 0), nullptr);
  EXPECT_FALSE(QBlowmemory);
  EXPECT_TRUE(QBexecerrors.isEmpty());
}

TEST_F(DisplayTest, CopyImageCopiesOrInvertsEveryByte) {
  QBImageBuffer* image = display.createImage(8, 5, 2, true, 0x0F);
  ASSERT_NE(image, nullptr);
  // One odd byte among the fill shows that bytes are copied by position; inverted, it turns from
  // 0x81 into 0x7E. The mask set next must carry over unchanged even when the pixels are inverted.
  image->data[3] = 0x81;
  image->red_mask = 255;
  for (bool invert : {false, true}) {
    QBImageBuffer* copy = display.copyImage(image, invert);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->data, nullptr);
    EXPECT_NE(copy->data, image->data);
    EXPECT_EQ(copy->width, 5);
    EXPECT_EQ(copy->height, 2);
    EXPECT_EQ(copy->depth, 8);
    EXPECT_EQ(copy->bits_per_pixel, 8);
    EXPECT_EQ(copy->bytes_per_line, 8u);
    EXPECT_EQ(copy->red_mask, 255);
    EXPECT_EQ(copy->bitmap, nullptr);
    for (uint32_t i = 0; i < 16; ++i) {
      // The ~ operator works on a promoted int, so the result is cut back to 8 bits before the
      // comparison.
      uint8_t expected = static_cast<uint8_t>(invert ? ~image->data[i] : image->data[i]);
      ASSERT_EQ(copy->data[i], expected) << i;
    }
    if (invert) {
      EXPECT_EQ(copy->data[0], 0xF0);
    }
    display.destroyImage(copy);
  }
  display.destroyImage(image);
}

TEST_F(DisplayTest, CopyImageTakesEveryBitPlane) {
  // Two planes of a 1-bit image, stored one after the other.
  QBImageBuffer* image = new QBImageBuffer;
  ASSERT_NE(image, nullptr);
  image->width = 8;
  image->height = 3;
  image->depth = 2;
  image->bits_per_pixel = 1;
  image->bytes_per_line = 4;
  // The size is 4 bytes x 3 rows x 2 planes = 24. A copy of only bytes_per_line x height would
  // stop at 12, and the numbered bytes would show it.
  image->data = static_cast<uint8_t*>(engine_malloc(24));
  ASSERT_NE(image->data, nullptr);
  for (uint8_t i = 0; i < 24; ++i) image->data[i] = i;
  QBImageBuffer* copy = display.copyImage(image, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(memcmp(copy->data, image->data, 24), 0);
  display.destroyImage(copy);
  display.destroyImage(image);
}

TEST_F(DisplayTest, CopyImageOfEmptyOrBrokenImages) {
  QBImageBuffer* empty = display.createImage(8, 0, 0, false, 0);
  ASSERT_NE(empty, nullptr);
  // Copying an image without pixels succeeds and gives another without data; a null result is kept
  // for a broken or missing source.
  QBImageBuffer* copy = display.copyImage(empty, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->data, nullptr);
  display.destroyImage(copy);
  // Rows claimed without pixels behind them are not read.
  empty->width = 4;
  empty->height = 4;
  empty->bytes_per_line = 4;
  EXPECT_EQ(display.copyImage(empty, false), nullptr);
  display.destroyImage(empty);
  EXPECT_EQ(display.copyImage(nullptr, false), nullptr);
}

TEST_F(DisplayTest, GetImageIsZeroFilledEightBit) {
  // The area starts at 10,10, outside the 1 x 1 screen, and still yields an image of the size
  // asked for. Five bytes pad to 8, and 3 rows give the 24 bytes checked.
  QBImageBuffer* image = display.getImage(nullptr, 10, 10, 5, 3);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->depth, 8);
  EXPECT_EQ(image->bits_per_pixel, 8);
  EXPECT_EQ(image->width, 5);
  EXPECT_EQ(image->height, 3);
  EXPECT_EQ(image->bytes_per_line, 8u);
  ASSERT_NE(image->data, nullptr);
  for (uint32_t i = 0; i < 24; ++i) ASSERT_EQ(image->data[i], 0) << i;
  display.destroyImage(image);

  // The screen's depth does not matter to the base.
  QBRecordingDisplay deep;
  image = deep.getImage(nullptr, 0, 0, 1, 1);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->depth, 8);
  EXPECT_EQ(image->bytes_per_line, 4u);
  deep.destroyImage(image);
}

// The base reference shows that the recording works through virtual calls. Actions leave a line,
// while getRootWindow, textWidth and getWidth do not.
TEST(RecordingDisplay, RecordsThroughTheBaseInterface) {
  QBRecordingDisplay recording;
  QBDisplay& display = recording;
  QBRectangle rect{};
  util_set_rect(rect, 1, 2, 3, 4);
  display.setDrawable(display.getRootWindow(), false);
  display.fillRect(rect);
  display.drawString(1, 10, "hi", 2, nullptr, false);
  display.beep();
  EXPECT_EQ(display.textWidth(nullptr, "abc", 3), 24u);
  EXPECT_EQ(display.getWidth(), 1024);
  char* data = static_cast<char*>(engine_malloc(2));
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(display.setClipboard(nullptr, false, data, 2));
  // take() returns the calls joined by newlines, in the order made, and leaves the list empty.
  EXPECT_EQ(recording.take(),
            "setDrawable w1\nfillRect 1,2,3,4\ndrawString 1,10 hi\nbeep\nsetClipboard - text");
  EXPECT_TRUE(recording.calls.empty());
}

}  // namespace
