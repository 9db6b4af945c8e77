// The visual effect routines drawn by the drawing display: every routine halfway
// through its duration, side by side in one stored picture, and the measures the
// routines keep (barn-door bands over the whole height, half the checkerboard after
// 64 offsets and all of it after 128, zoom outlines that change in one dimension
// only, a zoom too small for outlines); and the durations of requests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/display/globals.h"
#include "expressions/base/globals.h"
#include "media/effects/effect_routines.h"
#include "media/effects/effects_player.h"
#include "objects/stack/effectrequest.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"

namespace {

constexpr uint32_t kOld = 0x2040A0;  // the old picture: blue with a light band
constexpr uint32_t kNew = 0xE0C020;  // the new one: yellow with a dark cross

QBColor color(uint32_t pixel) {
  QBColor c;
  c.pixel = pixel;
  c.red = static_cast<uint16_t>(((pixel >> 16) & 0xFF) * 257);
  c.green = static_cast<uint16_t>(((pixel >> 8) & 0xFF) * 257);
  c.blue = static_cast<uint16_t>((pixel & 0xFF) * 257);
  c.flags = QB_COLOR_ALL;
  return c;
}

class EffectPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.open());
    QBscreen = &display_;
  }
  void TearDown() override {
    for (QBDrawable* d : {window_, pixmap_}) {
      if (d != nullptr) display_.freePixmap(d);
    }
    QBscreen = nullptr;
  }
  // The old picture in `window_` and the new one in `pixmap_`, both w x h.
  void pictures(uint16_t w, uint16_t h) {
    for (QBDrawable* d : {window_, pixmap_}) {
      if (d != nullptr) display_.freePixmap(d);
    }
    window_ = display_.createPixmap(w, h, 32, false);
    pixmap_ = display_.createPixmap(w, h, 32, false);
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(pixmap_, nullptr);
    display_.setDrawable(window_, false);
    display_.setForeground(color(kOld));
    display_.fillRect(QBRectangle{0, 0, w, h});
    display_.setForeground(color(0xA0C0F0));
    display_.fillRect(QBRectangle{0, static_cast<int16_t>(h / 3), w, static_cast<uint16_t>(h / 6)});
    display_.setDrawable(pixmap_, false);
    display_.setForeground(color(kNew));
    display_.fillRect(QBRectangle{0, 0, w, h});
    display_.setForeground(color(0x602000));
    display_.fillRect(QBRectangle{static_cast<int16_t>(w / 2 - 2), 0, 4, h});
    display_.fillRect(QBRectangle{0, static_cast<int16_t>(h / 2 - 2), w, 4});
  }
  uint32_t pixel(int16_t x, int16_t y) {
    std::unique_ptr<QBImageBuffer, void (*)(QBImageBuffer*)> image(display_.getImage(window_, x, y, 1, 1),
                                                                   imagebuffer_destroy);
    return image != nullptr ? *reinterpret_cast<const uint32_t*>(image->data) & 0xFFFFFF : 0xFFFFFFFF;
  }
  // Runs the routine from 0 up to `elapsed` of `total` in steps.
  void run(uint32_t effect, uint32_t direction, uint32_t elapsed, uint32_t total, uint16_t w, uint16_t h) {
    QBEffectRoutine routine(display_, window_, pixmap_, QBRectangle{0, 0, w, h}, effect, direction,
                            QBPoint{static_cast<int16_t>(w / 2), static_cast<int16_t>(h / 2)});
    routine.step(0, total);
    for (uint32_t t = 1; t < elapsed; t += 25) routine.step(t, total);
    routine.step(elapsed, total);
  }

  QBRasterDisplay display_;
  QBDrawable* window_ = nullptr;
  QBDrawable* pixmap_ = nullptr;
};

TEST_F(EffectPictureTest, EveryRoutineHalfway) {
  // By rows: barn door open and close, checkerboard, dissolve; iris open and close,
  // push left, reveal up; scroll down, shrink to the bottom, stretch from the
  // centre, venetian blinds; wipe right, zoom open.
  struct Case {
    uint32_t effect;
    uint32_t direction;
  };
  const Case cases[] = {
      {QB_EFFECT_BARN_DOOR, QB_EFFECT_OPEN}, {QB_EFFECT_BARN_DOOR, QB_EFFECT_CLOSE},
      {QB_EFFECT_CHECKERBOARD, 0},          {QB_EFFECT_DISSOLVE, 0},
      {QB_EFFECT_IRIS, QB_EFFECT_OPEN},      {QB_EFFECT_IRIS, QB_EFFECT_CLOSE},
      {QB_EFFECT_PUSH, QB_EFFECT_LEFT},      {QB_EFFECT_REVEAL, QB_EFFECT_UP},
      {QB_EFFECT_SCROLL, QB_EFFECT_DOWN},    {QB_EFFECT_SHRINK, QB_EFFECT_BOTTOM},
      {QB_EFFECT_STRETCH, QB_EFFECT_CENTER}, {QB_EFFECT_VENETIAN, 0},
      {QB_EFFECT_WIPE, QB_EFFECT_RIGHT},     {QB_EFFECT_ZOOM, QB_EFFECT_OPEN},
  };
  constexpr uint16_t kW = 80, kH = 60, kPad = 4;
  QBDrawable* sheet = display_.createPixmap(4 * (kW + kPad), 4 * (kH + kPad), 32, false);
  ASSERT_NE(sheet, nullptr);
  display_.setDrawable(sheet, false);
  display_.setForeground(color(0xFFFFFF));
  display_.fillRect(QBRectangle{0, 0, 4 * (kW + kPad), 4 * (kH + kPad)});
  int i = 0;
  for (const Case& c : cases) {
    pictures(kW, kH);
    run(c.effect, c.direction, 500, 1000, kW, kH);
    display_.copyArea(window_, sheet, 0, 0, kW, kH, static_cast<int16_t>((i % 4) * (kW + kPad)),
                      static_cast<int16_t>((i / 4) * (kH + kPad)), 3);
    ++i;
  }
  EXPECT_TRUE(picture_matches(display_, sheet, "effects_halfway"));
  display_.freePixmap(sheet);
}

TEST_F(EffectPictureTest, BarnDoorBandsSpanTheWholeHeight) {
  pictures(100, 70);
  run(QB_EFFECT_BARN_DOOR, QB_EFFECT_CLOSE, 500, 1000, 100, 70);
  // Close: 25 pixels from each edge are new, over every row; the middle is old.
  for (int16_t y : {0, 1, 34, 68, 69}) {
    EXPECT_NE(pixel(0, y), kOld) << y;
    EXPECT_NE(pixel(99, y), kOld) << y;
    EXPECT_NE(pixel(24, y) == kOld || pixel(24, y) == 0xA0C0F0, true) << y;
    EXPECT_TRUE(pixel(26, y) == kOld || pixel(26, y) == 0xA0C0F0) << y;
  }
}

TEST_F(EffectPictureTest, CheckerboardCopiesHalfItsCellsAfter64OffsetsAndAllAfter128) {
  pictures(256, 128);
  run(QB_EFFECT_CHECKERBOARD, 0, 500, 1000, 256, 128);
  // Halfway: 64 offsets. In the first band of rows the even cells are whole, the odd
  // ones untouched; in the next band the other way round.
  for (int16_t y = 0; y < 64; y += 7) {
    EXPECT_NE(pixel(10, y), kOld) << y;
    EXPECT_EQ(pixel(70, y) == kOld || pixel(70, y) == 0xA0C0F0, true) << y;
    EXPECT_EQ(pixel(10, static_cast<int16_t>(y + 64)) == kOld || pixel(10, static_cast<int16_t>(y + 64)) == 0xA0C0F0, true) << y;
    EXPECT_NE(pixel(70, static_cast<int16_t>(y + 64)), kOld) << y;
  }
  pictures(256, 128);
  run(QB_EFFECT_CHECKERBOARD, 0, 1000, 1000, 256, 128);
  for (int16_t y = 0; y < 128; y += 5) {
    for (int16_t x = 0; x < 256; x += 9) {
      const uint32_t p = pixel(x, y);
      EXPECT_TRUE(p == kNew || p == 0x602000) << x << "," << y;
    }
  }
}

TEST_F(EffectPictureTest, ZoomDrawsOnlyOutlinesThatChangeBothWaysAndNoneWhenTooSmall) {
  // 16 pixels wide: the inset area is empty, nothing is drawn (and nothing divides by 0).
  pictures(16, 40);
  QBEffectRoutine narrow(display_, window_, pixmap_, QBRectangle{0, 0, 16, 40}, QB_EFFECT_ZOOM, QB_EFFECT_OPEN,
                         QBPoint{8, 20});
  EXPECT_FALSE(narrow.step(0, 1000));
  EXPECT_FALSE(narrow.step(500, 1000));
  // A wide, low card: the height's outline stays at one step of 16 while the width
  // grows, so the steps draw nothing after the first.
  pictures(200, 30);
  QBEffectRoutine wide(display_, window_, pixmap_, QBRectangle{0, 0, 200, 30}, QB_EFFECT_ZOOM, QB_EFFECT_OPEN,
                       QBPoint{100, 15});
  EXPECT_TRUE(wide.step(0, 1000));
  EXPECT_FALSE(wide.step(500, 1000));
}

// A display whose images hold two bytes a pixel: the window's are 0x1111, the new
// picture's 0xEEEE; what dissolve puts to the window is kept.
class TwoBytePixels : public QBRasterDisplay {
 public:
  QBImageBuffer* getImage(QBDrawable* drawable, int16_t, int16_t, uint16_t width, uint16_t height) override {
    return QBDisplay::createImage(16, width, height, true, drawable == pixmap ? 0xEE : 0x11);
  }
  void putImage(QBDrawable*, QBImageBuffer* image, int16_t, int16_t, int16_t, int16_t, uint16_t, uint16_t) override {
    put.assign(image->data, image->data + static_cast<size_t>(image->bytes_per_line) * image->height);
    bytes_per_line = image->bytes_per_line;
  }
  QBDrawable* pixmap = nullptr;
  std::vector<uint8_t> put;
  uint32_t bytes_per_line = 0;
};

// Dissolve copies whole pixels of the display's size: a step changes exactly its
// sixteenth of each row, both bytes of each pixel, and never the row's padding.
TEST(EffectDissolve, CopiesPixelsOfTwoBytesWhole) {
  TwoBytePixels display;
  ASSERT_TRUE(display.open());
  QBDrawable* window = display.createPixmap(17, 3, 32, false);
  display.pixmap = display.createPixmap(17, 3, 32, false);
  constexpr uint16_t kWidth = 17;  // 34 bytes a row and 2 of padding
  QBEffectRoutine routine(display, window, display.pixmap, QBRectangle{0, 0, kWidth, 3}, QB_EFFECT_DISSOLVE, 0,
                          QBPoint{0, 0});
  routine.step(0, 16);
  for (uint32_t elapsed : {1u, 16u}) {
    ASSERT_TRUE(routine.step(elapsed, 16));
    ASSERT_EQ(display.bytes_per_line, 36u);
    for (uint32_t y = 0; y < 3; ++y) {
      const uint8_t* row = display.put.data() + y * display.bytes_per_line;
      uint32_t changed = 0;
      for (uint32_t x = 0; x < kWidth; ++x) {
        EXPECT_EQ(row[2 * x], row[2 * x + 1]) << elapsed << ": " << x << "," << y;
        if (row[2 * x] == 0xEE) ++changed;
      }
      // One step takes the columns of one value mod 16: column 0 has a second one at 16.
      if (elapsed == 1) {
        EXPECT_TRUE(changed == 1 || (changed == 2 && row[0] == 0xEE && row[32] == 0xEE)) << y << ": " << changed;
      } else {
        EXPECT_EQ(changed, kWidth) << y;
      }
      EXPECT_EQ(row[34], 0x11) << y;
      EXPECT_EQ(row[35], 0x11) << y;
    }
  }
  display.freePixmap(window);
  display.freePixmap(display.pixmap);
}

TEST(EffectDuration, ByTheSpeedAndDoubledForDissolve) {
  const uint16_t rate = QBeffectrate;
  QBeffectrate = 2000;
  struct Case {
    uint32_t effect;
    uint32_t speed;
    uint32_t duration;
  };
  for (const Case& c : {Case{QB_EFFECT_WIPE, 34, 400}, Case{QB_EFFECT_WIPE, 31, 1000}, Case{QB_EFFECT_WIPE, 30, 2000},
                        Case{QB_EFFECT_DISSOLVE, 32, 1332}}) {
    QBEffectRequest request;
    request.effect = c.effect;
    request.speed = c.speed;
    EXPECT_EQ(effect_duration(request), c.duration) << c.effect << " " << c.speed;
  }
  QBeffectrate = 1;
  QBEffectRequest request;
  request.speed = 34;
  EXPECT_EQ(effect_duration(request), 1u);
  QBeffectrate = rate;
}

}  // namespace

// A stack that shows nothing takes the queue all the same and frees every request in
// it (the sanitizer build finds a request left behind).
TEST(EffectsPlay, AStackWithoutAWindowFreesTheWholeQueue) {
  QBStack stack;
  for (const char* name : {"dissolve", "wipe left"}) {
    auto* request = new QBEffectRequest;
    ASSERT_TRUE(request->setNames(QBString::fromCString(name), nullptr));
    effect_queue_append(request);
  }
  EXPECT_FALSE(effects_play(stack, stack.cardRect()));
  EXPECT_EQ(QBeffectqueue, nullptr);
}
