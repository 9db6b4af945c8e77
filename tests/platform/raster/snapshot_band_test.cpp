/*
 * Checks that two corner points of a drag, given in either order, become one rectangle, and that a
 * drag too short both ways becomes an empty one.
 */
#include "platform/raster/snapshot_band.h"

#include <gtest/gtest.h>

namespace {

// One side of 4 is enough: 10,20 to 14,21 keeps 4 by 1. A click still keeps the smaller x and y as
// its place. The width stops at 65535, as 70000 would wrap to 4464 in 16 bits.
TEST(SnapshotBand, TheRectangleBetweenTwoPoints) {
  const struct {
    int32_t x0, y0, x1, y1;
    QBRectangle band;
  } cases[] = {
      {10, 20, 50, 60, {10, 20, 40, 40}},
      {50, 60, 10, 20, {10, 20, 40, 40}},  // dragged up and to the left
      {50, 20, 10, 60, {10, 20, 40, 40}},
      {10, 20, 13, 23, {10, 20, 0, 0}},    // 3 x 3: a click
      {13, 23, 10, 20, {10, 20, 0, 0}},
      {10, 20, 10, 20, {10, 20, 0, 0}},
      {10, 20, 14, 21, {10, 20, 4, 1}},    // wide enough, however low
      {10, 20, 11, 24, {10, 20, 1, 4}},
      {-5, -5, 5, 5, {-5, -5, 10, 10}},
      {0, 0, 70000, 3, {0, 0, UINT16_MAX, 3}},
  };
  for (const auto& c : cases) {
    const QBRectangle got = snapshot_band_rect(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(got.x, c.band.x) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    EXPECT_EQ(got.y, c.band.y) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    EXPECT_EQ(got.width, c.band.width) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    EXPECT_EQ(got.height, c.band.height) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

}  // namespace
