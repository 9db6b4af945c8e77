// Images drawn by the drawing display: every ink through the mask, the blend levels
// and alpha images pixel by pixel, turned and scaled pictures, the placeholder of an
// unreadable file and an image drawn by its card; the pictures are compared with the
// stored ones of tests/pictures/.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/values/execpoint.h"
#include "expressions/base/globals.h"
#include "media/image/image.h"
#include "media/pixels/blend.h"
#include "objects/base/object_properties.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "platform/raster/ink.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

enum : uint16_t {
  kAngle = 344,
  kAlphaData = 409,
  kImageData = 410,
  kBlendLevel = 418,
  kFilename = 238,
  kAlwaysBuffer = 272,
  kImagePixmapId = 407,
  kMaskData = 411,
};

// Each 8-bit part is multiplied by 257, which repeats the byte in both halves of the 16-bit field:
// 0x20 becomes 0x2020 and 0xFF becomes 0xFFFF, so full intensity stays full.
QBColor color(uint32_t pixel) {
  QBColor c;
  c.pixel = pixel;
  c.red = static_cast<uint16_t>(((pixel >> 16) & 0xFF) * 257);
  c.green = static_cast<uint16_t>(((pixel >> 8) & 0xFF) * 257);
  c.blue = static_cast<uint16_t>((pixel & 0xFF) * 257);
  c.flags = QB_COLOR_ALL;
  return c;
}

// A failed read is recorded by the EXPECT but the function still returns a text, so the caller's
// comparison also runs. A numeric value is turned into text first, and the string is built from
// pointer and length because image, mask and alpha data hold zero bytes.
std::string get(QBObject& object, uint16_t property) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk);
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  const QBString text = ep.getString();
  return std::string(text.sptr, text.length);
}

// Returns the status unchecked, so that the same helper serves the tests that expect kOk and those
// that expect kError.
QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

// A picture of four coloured quarters, with a mask that cuts off the top left corner
// and a hole in the middle when `masked`.
std::unique_ptr<QBImage> quarters(uint32_t width, uint32_t height, bool masked) {
  QBDecodedImage picture;
  picture.width = static_cast<uint16_t>(width);
  picture.height = static_cast<uint16_t>(height);
  picture.pixels = image_make_buffer(32, width, height, 0);
  if (masked) picture.mask = image_make_buffer(1, width, height, 0xFF);
  static constexpr uint32_t kQuarters[4] = {0xE02020, 0x20C040, 0x2040E0, 0xF0F0F0};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // The inner division comes first, so the row part is 0 or 1 before it is doubled. In a 16 x
      // 16 picture, x 8 and y 0 give 0 * 2 + 1 = 1 (green), x 0 and y 8 give 1 * 2 + 0 = 2 (blue).
      image_row32(*picture.pixels, y)[x] = kQuarters[(y * 2 / height) * 2 + x * 2 / width];
      // The hole is 4 x 4 around the centre: columns and rows 6 to 9 of a 16 x 16 picture. The
      // values are unsigned, so a side below 4 would wrap in the subtraction and leave no hole. At
      // height 4 the hole runs through every row.
      const bool hole = x >= width / 2 - 2 && x < width / 2 + 2 && y >= height / 2 - 2 && y < height / 2 + 2;
      // The corner is a triangle whose legs are a third of the width: 16 / 3 = 5 cuts x 0 to 4
      // from row 0 and one pixel less from each row below. A cleared bit means transparent.
      if (masked && (x + y < width / 3 || hole)) image_set_bit(*picture.mask, x, y, false);
    }
  }
  std::unique_ptr<QBImage> image(new QBImage);
  EXPECT_TRUE(image->takePixels(picture));
  return image;
}

// Gives each test its own in-memory display, published through QBscreen. The display is a member,
// so it still exists while TearDown clears the errors and the font list and takes the global
// pointer away. A test that needs a destination calls start first; pixmap_ is null until then.
class ImagePictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.open());
    QBscreen = &display_;
  }
  void TearDown() override {
    QBexecerrors.clear();
    QBfontlist.clear();
    QBscreen = nullptr;
  }
  // A pixmap of the size, with a dark left and a light right half in each cell.
  void start(uint16_t width, uint16_t height, uint16_t cell) {
    // A second call in the same test replaces pixmap_ with a newly painted one and makes it the
    // current drawable, so later checks don't see what was drawn before.
    pixmap_ = display_.createPixmap(width, height, 32, false);
    ASSERT_NE(pixmap_, nullptr);
    display_.setDrawable(pixmap_, false);
    // A cell of 20 is dark at 0 to 9 and light at 10 to 19. A cell twice as wide as the pixmap
    // gives a plain dark ground: with width 20 and cell 40 the dark half fills 0 to 19 and the
    // light half starts outside.
    for (int16_t x = 0; x < width; x = static_cast<int16_t>(x + cell)) {
      display_.setForeground(color(0x203080));
      display_.fillRect(QBRectangle{x, 0, static_cast<uint16_t>(cell / 2), height});
      display_.setForeground(color(0xF0E060));
      display_.fillRect(QBRectangle{static_cast<int16_t>(x + cell / 2), 0, static_cast<uint16_t>(cell / 2), height});
    }
  }
  // Reads back a single pixel without its top byte. The value for a failed read has that byte set,
  // so it can't equal any real colour.
  uint32_t pixel(int16_t x, int16_t y) {
    QBImageBufferPtr image(display_.getImage(pixmap_, x, y, 1, 1));
    return image != nullptr ? image_row32(*image, 0)[0] & 0xFFFFFF : 0xFFFFFFFF;
  }
  // Draws the whole of the shown pixels, so turned or scaled images are drawn at their present
  // size and not at that of the stored picture. The image's own rectangle plays no part in the
  // position. A failed ASSERT leaves only this helper; the test goes on.
  void drawAt(QBImage& image, int32_t x, int32_t y) {
    const QBImageBuffer* shown = image.getShownPixels();
    ASSERT_NE(shown, nullptr);
    image.drawWithInk(display_, 0, 0, static_cast<uint16_t>(shown->width), static_cast<uint16_t>(shown->height), x, y);
  }

  QBRasterDisplay display_;
  QBDrawable* pixmap_ = nullptr;
};

TEST_F(ImagePictureTest, EveryInkDrawsThroughTheMask) {
  // Sixteen raster inks and the blend ink at level 50, each over a dark and a light half.
  start(120, 60, 20);
  // Numbers 0 to 15 index the ink names directly and the seventeenth round takes the blend ink,
  // whose level stays at its default. Six cells fill a row: round 16 lands in column 4 of row 2,
  // at 82, 42. Starting 2 pixels into a 20 pixel cell, a 16 pixel picture covers both the dark and
  // the light half.
  for (uint8_t ink = 0; ink < 17; ++ink) {
    std::unique_ptr<QBImage> image = quarters(16, 16, true);
    ASSERT_EQ(set(*image, QB_P_INK, QBObject::inknames[ink < 16 ? ink : QB_INK_BLEND]), QBEvalStatus::kOk);
    drawAt(*image, (ink % 6) * 20 + 2, (ink / 6) * 20 + 2);
  }
  EXPECT_TRUE(picture_matches(display_, pixmap_, "image_inks"));
}

TEST_F(ImagePictureTest, BlendLevelsAndAlphaImagesMixPixelByPixel) {
  // Top: blend levels 0, 25, 50, 75 and 100. Bottom: an alpha ramp with srcCopy and
  // with blend at 50, then the same ramp without alpha at level 50.
  start(100, 40, 20);
  const uint16_t levels[5] = {0, 25, 50, 75, 100};
  for (int i = 0; i < 5; ++i) {
    std::unique_ptr<QBImage> image = quarters(16, 16, false);
    ASSERT_EQ(set(*image, kBlendLevel, std::to_string(levels[i])), QBEvalStatus::kOk);
    drawAt(*image, i * 20 + 2, 2);
  }
  // One alpha byte per pixel, row by row, 256 in all. The step of 17 runs from 0 in the first
  // column to 15 * 17 = 255 in the last, so every row goes from transparent to opaque.
  std::string ramp;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ramp.push_back(static_cast<char>(x * 17));
  // Round 0 has alpha alone, round 1 alpha and level together, round 2 the level alone, so the
  // stored picture shows each factor separately as well as combined.
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<QBImage> image = quarters(16, 16, false);
    if (i < 2) {
      ASSERT_EQ(set(*image, kAlphaData, ramp), QBEvalStatus::kOk);
    }
    if (i > 0) {
      ASSERT_EQ(set(*image, kBlendLevel, "50"), QBEvalStatus::kOk);
    }
    drawAt(*image, i * 20 + 2, 22);
  }
  EXPECT_TRUE(picture_matches(display_, pixmap_, "image_blend"));
}

// The two cells have the same background, so a plain copy in the left one is the reference for
// level 0 in the right one.
TEST_F(ImagePictureTest, BlendLevelZeroCopiesAndAHundredLeavesTheDestination) {
  start(40, 20, 20);
  std::unique_ptr<QBImage> copied = quarters(16, 16, true);
  drawAt(*copied, 2, 2);
  std::unique_ptr<QBImage> zero = quarters(16, 16, true);
  ASSERT_EQ(set(*zero, kBlendLevel, "0"), QBEvalStatus::kOk);
  drawAt(*zero, 22, 2);
  // Compares the whole cell with the one 20 pixels to the right, including the margin and the
  // masked pixels, so level 0 must respect the mask just as the copy does.
  for (int16_t y = 0; y < 20; ++y)
    for (int16_t x = 0; x < 20; ++x) ASSERT_EQ(pixel(x, y), pixel(static_cast<int16_t>(x + 20), y)) << x << "," << y;
  const uint32_t before = pixel(5, 12);
  std::unique_ptr<QBImage> hundred = quarters(16, 16, false);
  ASSERT_EQ(set(*hundred, kBlendLevel, "100"), QBEvalStatus::kOk);
  drawAt(*hundred, 2, 2);
  EXPECT_EQ(pixel(5, 12), before);
}

// The expected colours come from the blend functions themselves, called with source and
// destination. This pins down which index the drawing picks rather than how a blend is rounded.
TEST_F(ImagePictureTest, AnAlphaImageTakesEachPixelsAlphaOrItTimesTheBlendIndex) {
  start(20, 20, 40);  // all dark: 0x203080
  std::unique_ptr<QBImage> image = quarters(16, 16, false);
  // A constant alpha for all 16 x 16 pixels; the length has to match the pixel count.
  ASSERT_EQ(set(*image, kAlphaData, std::string(256, static_cast<char>(200))), QBEvalStatus::kOk);
  drawAt(*image, 0, 0);
  EXPECT_EQ(pixel(0, 0), QBblendfuncs[200](0xE02020, 0x203080));
  ASSERT_EQ(set(*image, kBlendLevel, "50"), QBEvalStatus::kOk);
  drawAt(*image, 0, 0);
  // The second drawing lands on the result of the first, so the destination of the expected blend
  // is that result and no longer the dark background.
  const uint32_t once = QBblendfuncs[200](0xE02020, 0x203080);
  // Level 50 stands for blend index 127, and the alpha is scaled by it in whole numbers: 200 * 127
  // / 255 = 25400 / 255 = 99.
  EXPECT_EQ(pixel(0, 0), QBblendfuncs[200 * 127 / 255](0xE02020, once));
}

TEST_F(ImagePictureTest, TurnedAndScaledPictures) {
  // 30 degrees without a mask (white corners) and with one (transparent corners), a
  // quarter turn, and a locked rectangle twice the pixels' size.
  start(160, 44, 40);
  const struct {
    bool masked;
    int angle;
    bool locked;
  } cases[4] = {{false, 30, false}, {true, 30, false}, {true, 90, false}, {true, 0, true}};
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<QBImage> image = quarters(24, 16, cases[i].masked);
    ASSERT_TRUE(image->makePixels());
    // The locked case stretches 24 x 16 pixels into 36 x 40, by 1.5 across and 2.5 down. Its angle
    // is 0, so scaling is tested apart from turning, and the result still fits its 40 pixel
    // column.
    if (cases[i].locked) {
      image->setFlag(true, QB_FLAG_LOCK_LOC);
      image->setRect(QBRectangle{0, 0, 36, 40});
    }
    ASSERT_EQ(set(*image, kAngle, std::to_string(cases[i].angle)), QBEvalStatus::kOk);
    drawAt(*image, i * 40 + 1, 1);
  }
  EXPECT_TRUE(picture_matches(display_, pixmap_, "image_turned"));
}

// Turning works from the stored picture, not from the last turned one, so going back to 0 must
// bring back the rectangle and the very same data.
TEST_F(ImagePictureTest, AQuarterTurnKeepsTheCentreAndTurningBackRestoresThePixels) {
  std::unique_ptr<QBImage> image = quarters(40, 10, false);
  image->setRect(QBRectangle{100, 100, 40, 10});
  ASSERT_TRUE(image->makePixels());
  const std::string before = get(*image, kImageData);
  // The turn is counterclockwise: the old pixel at column 0, row 0 is expected below at column 0,
  // row 39, the bottom left of the 10 x 40 result.
  ASSERT_EQ(set(*image, kAngle, "90"), QBEvalStatus::kOk);
  EXPECT_EQ(image->getRect().width, 10);
  EXPECT_EQ(image->getRect().height, 40);
  // The centre of the old rectangle is 100 + 20 = 120 across and 100 + 5 = 105 down. A 10 x 40
  // rectangle around it starts at 120 - 5 = 115 and 105 - 20 = 85.
  EXPECT_EQ(image->getRect().x, 115);
  EXPECT_EQ(image->getRect().y, 85);
  ASSERT_NE(image->getShownPixels(), nullptr);
  EXPECT_EQ(image->getShownPixels()->width, 10u);
  // The top-right pixel (red quarter) of the turned picture is the top left of the old.
  EXPECT_EQ(image_row32(*image->getShownPixels(), 39)[0], image_row32(*image->getPixels(), 0)[0]);
  ASSERT_EQ(set(*image, kAngle, "0"), QBEvalStatus::kOk);
  EXPECT_EQ(image->getRect().x, 100);
  EXPECT_EQ(image->getRect().y, 100);
  EXPECT_EQ(image->getRect().width, 40);
  // Compares addresses: without a turn or a change of size the shown pixels are the picture's own
  // buffer, not a copy of it.
  EXPECT_EQ(image->getShownPixels(), image->getPixels());
  EXPECT_EQ(get(*image, kImageData), before);
}

// With the lock flag set, the turned picture is fitted into the old rectangle. The shown pixels
// therefore measure 40 x 10, where the unlocked image of the same size becomes 10 x 40.
TEST_F(ImagePictureTest, ALockedImageKeepsItsRectangleWhenTurned) {
  std::unique_ptr<QBImage> image = quarters(40, 10, false);
  image->setRect(QBRectangle{10, 20, 40, 10});
  image->setFlag(true, QB_FLAG_LOCK_LOC);
  ASSERT_TRUE(image->makePixels());
  ASSERT_EQ(set(*image, kAngle, "90"), QBEvalStatus::kOk);
  EXPECT_EQ(image->getRect().x, 10);
  EXPECT_EQ(image->getRect().width, 40);
  ASSERT_NE(image->getShownPixels(), nullptr);
  EXPECT_EQ(image->getShownPixels()->width, 40u);
  EXPECT_EQ(image->getShownPixels()->height, 10u);
}

TEST_F(ImagePictureTest, DrawnCentredOnAPointAndHitOnlyWhereOpaque) {
  start(40, 20, 40);
  std::unique_ptr<QBImage> image = quarters(16, 16, true);
  image->setRect(QBRectangle{100, 100, 16, 16});
  // Centring 16 x 16 pixels on 20, 10 puts their top left corner at 12, 2. The image's rectangle
  // at 100, 100 doesn't move the drawing, but the hit tests below are measured against it.
  image->drawCentered(display_, 20, 10);
  EXPECT_EQ(pixel(12, 2), 0x203080u);    // the corner the mask cuts off
  EXPECT_EQ(pixel(13, 17), 0x2040E0u);   // bottom left: blue
  EXPECT_EQ(pixel(27, 17), 0xF0F0F0u);   // bottom right: white
  EXPECT_EQ(pixel(28, 17), 0xF0E060u);   // just outside
  // Hit points are taken relative to the rectangle: 114 - 100 = 14 falls in the opaque white
  // quarter, while 108 - 100 = 8 falls in the hole, which spans 6 to 9.
  EXPECT_TRUE(image->hitTest(QBRectangle{114, 114, 1, 1}));
  EXPECT_FALSE(image->hitTest(QBRectangle{100, 100, 1, 1}));  // the cut corner
  EXPECT_FALSE(image->hitTest(QBRectangle{108, 108, 1, 1}));  // the hole
  // An area hits as soon as it holds an opaque pixel. This one covers columns and rows 0 to 9 of
  // the picture, the cut corner and part of the hole included.
  EXPECT_TRUE(image->hitTest(QBRectangle{90, 90, 20, 20}));   // a rectangle overlapping it
  EXPECT_FALSE(image->hitTest(QBRectangle{99, 99, 1, 1}));
}

TEST_F(ImagePictureTest, AnUnreadableFileDrawsAStippleOverWhite) {
  start(20, 20, 40);
  QBImage image;
  image.setRect(QBRectangle{0, 0, 8, 8});
  // Naming a file that can't be read is not an error of the property; the failure shows only when
  // the image is drawn.
  ASSERT_EQ(set(image, kFilename, "/nonexistent/picture.gif"), QBEvalStatus::kOk);
  ASSERT_TRUE(image.setColor(QB_SLOT_BACK, "0,0,255"_qb));
  image.open();  // the colours are allocated when the image opens
  image.drawWithInk(display_, 0, 0, 8, 8, 2, 2);
  const uint32_t a = pixel(2, 2), b = pixel(3, 2);
  EXPECT_NE(a, b);
  // The stipple alternates between white and the image's back colour. Either of them may come
  // first, so both orders are accepted.
  EXPECT_TRUE((a == 0xFFFFFF && b == 0x0000FF) || (a == 0x0000FF && b == 0xFFFFFF)) << std::hex << a << " " << b;
  // The drawing covers 2 to 9 in both directions, so this point must keep the background.
  EXPECT_EQ(pixel(12, 12), 0x203080u);
}

TEST_F(ImagePictureTest, ResizingScalesTheShownPixelsAndKeepsTheStoredOnes) {
  std::unique_ptr<QBImage> image = quarters(8, 4, true);
  image->setRect(QBRectangle{0, 0, 8, 4});
  ASSERT_TRUE(image->makePixels());
  const std::string data = get(*image, kImageData);
  // Changing the rectangle from 8 x 4 to 16 x 12 scales by 2 across and 3 down.
  image->setRect(QBRectangle{0, 0, 16, 12});
  const QBImageBuffer* shown = image->getShownPixels();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 16u);
  EXPECT_EQ(shown->height, 12u);
  // Nearest neighbour: each pixel becomes a 2 x 3 block, the mask with it.
  EXPECT_EQ(image_row32(*shown, 11)[15], 0xF0F0F0u);
  // Column 8 comes from column 8 / 2 = 4, the first one of the green quarter.
  EXPECT_EQ(image_row32(*shown, 0)[8], 0x20C040u);
  EXPECT_EQ(image->getPixels()->width, 8u);
  EXPECT_EQ(get(*image, kImageData), data);
  start(20, 16, 40);
  drawAt(*image, 2, 2);
  EXPECT_EQ(pixel(2, 2), 0x203080u);    // the cut corner, scaled
  EXPECT_EQ(pixel(17, 13), 0xF0F0F0u);  // bottom right, scaled
}

// The look is a global that other tests read too, so it is kept here and put back at the end.
TEST_F(ImagePictureTest, AFocusedImageKeepsItsPixelsInsideTheFocusBorder) {
  const uint16_t look = QBlookandfeel;
  QBlookandfeel = QB_LOOK_MOTIF;
  constexpr int16_t b = QB_FOCUS_BORDER_WIDTH;
  std::unique_ptr<QBImage> image = quarters(8, 4, false);
  image->setRect(QBRectangle{4, 4, 8, 4});
  image->setFlag(true, QB_FLAG_TRAVERSAL_ON);
  ASSERT_TRUE(image->makePixels());
  // The focus border grows the rectangle, not the pixels.
  image->focusIn();
  EXPECT_EQ(image->getRect().width, 8 + 2 * b);
  start(30, 24, 40);
  // The rectangle now starts b pixels further out on each side, so drawing it whole leaves the
  // picture's first pixel at 4, 4 and its last at 4 + 7, 4 + 3.
  image->draw(display_, image->getRect());
  EXPECT_EQ(image->getShownPixels()->width, 8u);
  EXPECT_EQ(pixel(4, 4), 0xE02020u);
  EXPECT_EQ(pixel(11, 7), 0xF0F0F0u);
  // Resized while focused, the pixels take the rectangle less the border on each side.
  image->setRect(QBRectangle{4 - b, 4 - b, 16 + 2 * b, 12 + 2 * b});
  const QBImageBuffer* shown = image->getShownPixels();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 16u);
  EXPECT_EQ(shown->height, 12u);
  start(30, 24, 40);
  image->draw(display_, image->getRect());
  EXPECT_EQ(pixel(4, 4), 0xE02020u);    // the first pixel, just inside the border
  // The 16 x 12 pixels start at 4, 4, so the last one is at 4 + 15 = 19 and 4 + 11 = 15; the pixel
  // after it, 20, 16, must no longer be picture.
  EXPECT_EQ(pixel(19, 15), 0xF0F0F0u);  // the last
  EXPECT_NE(pixel(4 - b, 4 - b), 0x203080u);  // the border over the background
  EXPECT_NE(pixel(20, 16), 0xF0F0F0u);
  EXPECT_TRUE(image->hitTest(QBRectangle{4, 4, 1, 1}));
  image->focusOut();
  // Losing the focus takes the border off both sides again: 16 + 2 * b goes back to 16, and the
  // pixels keep their size.
  EXPECT_EQ(image->getRect().width, 16);
  EXPECT_EQ(image->getShownPixels()->width, 16u);
  QBlookandfeel = look;
}

// An image without a size has no pixels to fill, so 64 bytes are accepted without an error and
// each property still reads back empty.
TEST_F(ImagePictureTest, ADataTextOfAnEmptyPictureChangesNothing) {
  QBImage image;
  for (uint16_t property : {kImageData, kMaskData, kAlphaData}) {
    EXPECT_EQ(set(image, property, std::string(64, '\x7F')), QBEvalStatus::kOk) << property;
    EXPECT_EQ(get(image, property), "") << property;
  }
}

TEST_F(ImagePictureTest, ABorrowedPixmapIsLookedUpAtEachUse) {
  start(20, 20, 40);
  QBDrawable* borrowed = display_.createPixmap(6, 4, display_.getDepth(), false);
  ASSERT_NE(borrowed, nullptr);
  display_.setDrawable(borrowed, false);
  display_.setForeground(color(0x00A000));
  display_.fillRect(QBRectangle{0, 0, 6, 4});
  // Drawing goes to the current drawable, so the target has to be selected again after the
  // borrowed pixmap was painted. Otherwise the image would be drawn onto its own source.
  display_.setDrawable(pixmap_, false);
  const std::string id = std::to_string(display_.drawableToId(borrowed));
  QBImage image;
  // An id that names no pixmap is refused when it is set, with its own error code.
  EXPECT_EQ(set(image, kImagePixmapId, "999999"), QBEvalStatus::kError);
  EXPECT_EQ(last_error_code(QBexecerrors), std::to_string(QB_EE_IMAGE_PIXMAP_ID));
  QBexecerrors.clear();
  ASSERT_EQ(set(image, kImagePixmapId, id), QBEvalStatus::kOk);
  EXPECT_EQ(image.getRect().width, 6);
  EXPECT_EQ(get(image, kImagePixmapId), id);
  image.drawWithInk(display_, 0, 0, 6, 4, 1, 1);
  EXPECT_EQ(pixel(1, 1), 0x00A000u);
  // The 6 x 4 picture drawn at 1, 1 ends at 1 + 5 = 6 and 1 + 3 = 4.
  EXPECT_EQ(pixel(6, 4), 0x00A000u);
  // Once the pixmap is gone the id counts as none: nothing is drawn from it.
  display_.freePixmap(borrowed);
  EXPECT_EQ(get(image, kImagePixmapId), "");
  image.drawWithInk(display_, 0, 0, 6, 4, 10, 10);
  EXPECT_EQ(pixel(10, 10), 0x203080u);
}

// Hiding gives up only the decoded pixels. The stored form stays, which is why makePixels succeeds
// again after the image is shown. With the buffer property set, the decoded pixels survive the
// hiding.
TEST_F(ImagePictureTest, HidingAnImageFreesItsPixelsUnlessItIsBuffered) {
  std::unique_ptr<QBImage> image = quarters(8, 8, false);
  ASSERT_TRUE(image->makePixels());
  ASSERT_EQ(set(*image, QB_P_VISIBLE, "false"), QBEvalStatus::kOk);
  EXPECT_EQ(image->getPixels(), nullptr);
  ASSERT_EQ(set(*image, QB_P_VISIBLE, "true"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*image, kAlwaysBuffer, "true"), QBEvalStatus::kOk);
  ASSERT_TRUE(image->makePixels());
  ASSERT_EQ(set(*image, QB_P_VISIBLE, "false"), QBEvalStatus::kOk);
  EXPECT_NE(image->getPixels(), nullptr);
}

TEST_F(ImagePictureTest, TheColourSlotsAreTheTablesColours) {
  // Two colours stored as planes: the table is the image's colour slots.
  QBpaintcompression = 6;
  std::unique_ptr<QBImage> image = quarters(4, 4, false);
  QBDecodedImage picture;
  picture.width = picture.height = 4;
  picture.pixels = image_make_buffer(32, 4, 4, 0);
  // A white diagonal on black: every row holds both colours, and the first pixel met is white.
  for (uint32_t i = 0; i < 4; ++i) image_row32(*picture.pixels, i)[i] = 0xFFFFFF;
  ASSERT_TRUE(image->takePixels(picture));
  // The colours in the order they are met: white (the top left pixel), then black.
  ASSERT_EQ(get(*image, QB_P_COLORS), "255,255,255\n0,0,0");
  // The back colour is the second table entry, here black. Pixel 1 of the top row turns red while
  // pixel 0, which uses the first entry, stays white.
  ASSERT_EQ(set(*image, QB_P_BACK_COLOR, "255,0,0"), QBEvalStatus::kOk);
  ASSERT_TRUE(image->makePixels());
  EXPECT_EQ(image_row32(*image->getPixels(), 0)[0], 0xFFFFFFu);
  EXPECT_EQ(image_row32(*image->getPixels(), 0)[1], 0xFF0000u);
  // The pixel value is given as a decimal text, 65280 for green, and goes into the first entry of
  // the table. makePixels must run again before the new colour can be read from the pixels.
  ASSERT_EQ(set(*image, QB_P_FORE_PIXEL, std::to_string(0x00FF00)), QBEvalStatus::kOk);
  ASSERT_TRUE(image->makePixels());
  EXPECT_EQ(image_row32(*image->getPixels(), 0)[0], 0x00FF00u);
  EXPECT_EQ(get(*image, QB_P_COLORS), "0,255,0\n255,0,0");
  ASSERT_EQ(set(*image, QB_P_COLORS, "blue\n0,0,0"), QBEvalStatus::kOk);
  // The list reads back as it was written: the name stays a name and is not turned into numbers.
  EXPECT_EQ(get(*image, QB_P_COLORS), "blue\n0,0,0");
  ASSERT_TRUE(image->makePixels());
  EXPECT_EQ(image_row32(*image->getPixels(), 0)[0], 0x0000FFu);
  struct Bad {
    uint16_t property;
    const char* text;
    QBExecError code;
  };
  const Bad bad[3] = {{QB_P_FORE_PIXEL, "x", QB_EE_NOT_A_PIXEL},
                      {QB_P_FORE_COLOR, "nocolour", QB_EE_BAD_COLOR},
                      {QB_P_COLORS, "red\ngreen\nblue", QB_EE_BAD_COLORS}};
  // Three ways to fail: no number, an unknown colour name, and three colours for a table of two.
  // The check after the loop proves that none of them altered the table.
  for (const Bad& b : bad) {
    EXPECT_EQ(set(*image, b.property, b.text), QBEvalStatus::kError) << b.text;
    EXPECT_EQ(last_error_code(QBexecerrors), std::to_string(b.code)) << b.text;
    QBexecerrors.clear();
  }
  EXPECT_EQ(get(*image, QB_P_COLORS), "blue\n0,0,0");
  // An image without a table takes no colours.
  QBImage empty;
  EXPECT_EQ(set(empty, QB_P_COLORS, "red"), QBEvalStatus::kError);
  EXPECT_EQ(last_error_code(QBexecerrors), std::to_string(QB_EE_BAD_COLORS));
  QBexecerrors.clear();
  // An empty list asks for no colours, so even an image without a table accepts it.
  EXPECT_EQ(set(empty, QB_P_COLORS, ""), QBEvalStatus::kOk);
}

// The base fixture is set up first and the raster display is put in QBscreen afterwards, so this
// display is the one in force when the stack opens its window. TearDown runs the base's part while
// raster_ still exists.
class ImageCardPictureTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
  }
  void TearDown() override {
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  QBRasterDisplay raster_;
};

TEST_F(ImageCardPictureTest, ImagesDrawThemselvesOnTheirCard) {
  // A masked image, the same blended at 50 with a border, and one turned by 45.
  stack_->setRect(QBRectangle{100, 100, 96, 40});
  ASSERT_TRUE(c1_->setColor(QB_SLOT_BACK, "200,220,240"_qb));
  const struct {
    int16_t x;
    const char* level;
    const char* angle;
    bool border;
  } cases[3] = {{4, nullptr, "0", false}, {36, "50", "0", true}, {64, nullptr, "45", false}};
  for (const auto& c : cases) {
    // The smart pointer lets go of the image because it is handed on to the stack and the card as
    // a plain pointer.
    QBImage* image = quarters(24, 24, true).release();
    image->setId(stack_->newObjectId());
    image->setRect(QBRectangle{c.x, 8, 24, 24});
    if (c.level != nullptr) {
      ASSERT_EQ(set(*image, kBlendLevel, c.level), QBEvalStatus::kOk);
    }
    if (c.border) image->setFlag(true, QB_FLAG_SHOW_BORDER);
    // The angle is set after the rectangle because turning an unlocked image resizes it around its
    // centre. At 45 degrees, 24 x 24 grows to about 34 x 34 around 76, 20, which still fits the 96
    // x 40 window.
    ASSERT_EQ(set(*image, kAngle, c.angle), QBEvalStatus::kOk);
    stack_->addControl(image);
    c1_->addControl(image);
  }
  // Opening the window makes the card draw its controls; the test itself makes no drawing call.
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_NE(stack_->getWindow(), nullptr);
  EXPECT_TRUE(picture_matches(raster_, stack_->getWindow(), "image_card"));
}

}  // namespace

namespace {

TEST_F(ImageCardPictureTest, TheIdOfAnOpenImageChangesWithItsCardsReference) {
  QBImage* image = quarters(4, 4, false).release();
  const uint32_t first = stack_->newObjectId();
  image->setId(first);
  stack_->addControl(image);
  c1_->addControl(image);
  QBImage* other = quarters(4, 4, false).release();
  const uint32_t taken = stack_->newObjectId();
  other->setId(taken);
  stack_->addControl(other);
  c2_->addControl(other);
  // The number itself is good, as the same call succeeds below once the stack is open. A closed
  // image refuses it with the code that an id of 0 also gets.
  EXPECT_EQ(set(*image, QB_ID, "5000"), QBEvalStatus::kError);  // not open
  EXPECT_EQ(last_error_code(QBexecerrors), std::to_string(QB_EE_ID_BAD));
  QBexecerrors.clear();
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_TRUE(image->isOpen());
  const struct {
    std::string text;
    // The id in use belongs to an image on the second card, so ids have to be unique across the
    // stack and not just within one card.
    QBExecError code;
  } bad[3] = {{"x", QB_EE_ID_NOT_A_NUMBER}, {std::to_string(taken), QB_EE_ID_IN_USE}, {"0", QB_EE_ID_BAD}};
  for (const auto& b : bad) {
    EXPECT_EQ(set(*image, QB_ID, b.text), QBEvalStatus::kError) << b.text;
    EXPECT_EQ(last_error_code(QBexecerrors), std::to_string(b.code)) << b.text;
    QBexecerrors.clear();
  }
  EXPECT_EQ(image->getId(), first);
  ASSERT_EQ(set(*image, QB_ID, "5000"), QBEvalStatus::kOk);
  EXPECT_EQ(image->getId(), 5000u);
  // The card refers to its controls by id, so its reference must move together with the image's
  // own id; the old id may not linger, and a lookup through the stack must find the same object.
  EXPECT_TRUE(c1_->hasChildId(5000));
  EXPECT_FALSE(c1_->hasChildId(first));
  EXPECT_EQ(QBImage::findById(stack_, 5000), image);
}

}  // namespace
