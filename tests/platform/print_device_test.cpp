// Where printed cards land on a printer's page, the paper a device gives, black or
// white without colours, and nested print jobs.
#include "platform/print_device.h"

#include <gtest/gtest.h>

namespace {

// Letter paper at 600 dpi with a quarter-inch edge the printer cannot reach.
QBPrintDevice letter600() {
  QBPrintDevice device;
  device.width = 5100;
  device.height = 6600;
  device.offset_x = 150;
  device.offset_y = 150;
  device.dpi_x = device.dpi_y = 600;
  return device;
}

TEST(PrintMap, CardsAndTheirClipsInDeviceUnits) {
  struct Case {
    const char* what;
    QBPrintPlacement place;
    int32_t x, y, width, height;
    QBDeviceRect expected;
  };
  QBPrintPlacement margins;  // the first card: inside the 72-point margins
  margins.left = margins.top = 72;
  QBPrintPlacement second = margins;  // the second row of two 400 x 300 cards
  second.y = 336;
  QBPrintPlacement into;  // into a rectangle at 100,50 at half size: no margins
  into.x = 100;
  into.y = 50;
  into.scale = 0.5;
  QBPrintPlacement rotated = margins;  // the paper turned: 792 across
  rotated.paper_width = 792;
  rotated.paper_height = 612;
  const Case cases[] = {
      {"whole first card", margins, 0, 0, 400, 300, {450, 450, 3333, 2500}},
      {"clip in the first card", margins, 10, 20, 100, 50, {533, 616, 833, 416}},
      {"second row", second, 0, 0, 400, 300, {450, 3250, 3333, 2500}},
      {"into a rectangle", into, 0, 0, 400, 300, {683, 266, 1666, 1250}},
      {"clip into a rectangle", into, 40, 40, 20, 20, {850, 433, 83, 83}},
      {"turned paper", rotated, 0, 0, 400, 300, {313, 626, 2575, 3235}},
  };
  for (const Case& c : cases) {
    const QBDeviceRect got = w32_print_map(c.place, letter600(), c.x, c.y, c.width, c.height);
    EXPECT_EQ(got.x, c.expected.x) << c.what;
    EXPECT_EQ(got.y, c.expected.y) << c.what;
    EXPECT_EQ(got.width, c.expected.width) << c.what;
    EXPECT_EQ(got.height, c.expected.height) << c.what;
  }
}

TEST(PrintMap, PaperWithoutSizeMapsToNothing) {
  QBPrintPlacement place;
  place.paper_width = 0;
  const QBDeviceRect got = w32_print_map(place, letter600(), 0, 0, 400, 300);
  EXPECT_EQ(got.width, 0);
  EXPECT_EQ(got.height, 0);
}

TEST(PrintMap, HugeScalesStayInRange) {
  QBPrintPlacement place;
  place.scale = 1e12;
  const QBDeviceRect got = w32_print_map(place, letter600(), 1000, -1000, 30000, 30000);
  EXPECT_EQ(got.x, INT32_MAX);
  EXPECT_EQ(got.y, INT32_MIN);
  EXPECT_EQ(got.width, INT32_MAX);
}

TEST(PrintPoints, DeviceExtentsInPoints) {
  EXPECT_EQ(w32_print_points(5100, 600, 612), 612);
  EXPECT_EQ(w32_print_points(6600, 600, 792), 792);
  EXPECT_EQ(w32_print_points(1, 600, 612), 1);
  EXPECT_EQ(w32_print_points(5100, 0, 612), 612);
  EXPECT_EQ(w32_print_points(0, 600, 612), 612);
  EXPECT_EQ(w32_print_points(INT32_MAX, 1, 612), 32767);
}

TEST(PrintColors, TheThresholdBetweenBlackAndWhite) {
  EXPECT_TRUE(w32_print_is_dark(32767, 32767, 32767));  // 98301
  EXPECT_TRUE(w32_print_is_dark(32767, 32767, 32768));  // 98302
  EXPECT_FALSE(w32_print_is_dark(32767, 32768, 32768));  // 98303
  EXPECT_FALSE(w32_print_is_dark(32768, 32768, 32768));  // mid-grey
  EXPECT_TRUE(w32_print_is_dark(0, 0, 0));
  EXPECT_FALSE(w32_print_is_dark(65535, 65535, 65535));
  EXPECT_FALSE(w32_print_is_dark(65535, 0, 65535));
}

TEST(PrintJobDepth, NestedOpensNeedAsManyClosesOrOneForced) {
  QBPrintJobDepth depth;
  EXPECT_TRUE(depth.idle());
  EXPECT_FALSE(depth.close(false));  // no job to end
  EXPECT_FALSE(depth.close(true));
  depth.opened();
  depth.opened();
  EXPECT_FALSE(depth.idle());
  EXPECT_FALSE(depth.close(false));
  EXPECT_TRUE(depth.close(false));
  EXPECT_TRUE(depth.idle());
  depth.opened();
  depth.opened();
  depth.opened();
  EXPECT_TRUE(depth.close(true));
  EXPECT_EQ(depth.depth(), 0u);
}

}  // namespace
