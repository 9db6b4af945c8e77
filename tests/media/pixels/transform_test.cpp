/*
 * Checks turning and mirroring of 32-bit buffers. Quarter turns and mirrors must move each checked
 * pixel unchanged to its exact place, while another angle gives a larger picture whose corners
 * take the background colour passed in.
 */
#include "media/pixels/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each pixel gets its own number while the width is at most 100, and none is 0, the background
// passed for the quarter turns. Pixel (7, 3) holds 308.
QBImageBufferPtr numbered(uint32_t width, uint32_t height) {
  QBImageBufferPtr image = image_make_buffer(32, width, height, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) image_row32(*image, y)[x] = y * 100 + x + 1;
  return image;
}

uint32_t at(const QBImageBuffer& image, uint32_t x, uint32_t y) { return image_row32(image, y)[x]; }

TEST(Transform, QuarterTurnsAndMirrorsMovePixelsExactly) {
  QBImageBufferPtr image = numbered(40, 10);
  QBImageBufferPtr quarter = image_rotate_buffer(*image, 90, 0);
  ASSERT_EQ(quarter->width, 10);
  ASSERT_EQ(quarter->height, 40);
  // (x, y) goes to (y, new height - 1 - x).
  EXPECT_EQ(at(*quarter, 3, 40 - 1 - 7), at(*image, 7, 3));
  QBImageBufferPtr half = image_rotate_buffer(*image, 180, 0);
  EXPECT_EQ(at(*half, 39, 9), at(*image, 0, 0));
  QBImageBufferPtr three = image_rotate_buffer(*image, 270, 0);
  // Here (x, y) goes to (new width - 1 - y, x), so (7, 3) arrives at (6, 7).
  EXPECT_EQ(at(*three, 10 - 1 - 3, 7), at(*image, 7, 3));
  QBImageBufferPtr back = image_rotate_buffer(*three, 90, 0);
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 40; ++x) ASSERT_EQ(at(*back, x, y), at(*image, x, y));
  QBImageBufferPtr mirror = image_flip_buffer(*image, true);
  EXPECT_EQ(at(*mirror, 39, 2), at(*image, 0, 2));
  QBImageBufferPtr upside = image_flip_buffer(*image, false);
  EXPECT_EQ(at(*upside, 5, 9), at(*image, 5, 0));
  QBImageBufferPtr none = image_rotate_buffer(*image, 360, 0);
  EXPECT_EQ(at(*none, 5, 5), at(*image, 5, 5));
}

TEST(Transform, OtherAnglesShearIntoALargerPictureWithTheBackgroundInTheCorners) {
  QBImageBufferPtr image = image_make_buffer(32, 20, 10, 0);
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 20; ++x) image_row32(*image, y)[x] = 0x808080;
  QBImageBufferPtr turned = image_rotate_buffer(*image, 30, 0xFFFFFF);
  ASSERT_NE(turned, nullptr);
  // The rotated size: |s| x h + c x w wide and c x h + |s| x w high, plus one.
  EXPECT_EQ(turned->width, static_cast<uint16_t>(std::trunc(0.5 * 10 + std::cos(0.5235987755982988) * 20)) + 1);
  // With a sine of 0.5 and a cosine of about 0.866, the width is 5 + 17.32, cut to 22, plus one:
  // 23. The height is 8.66 + 10, cut to 18, plus one: 19.
  EXPECT_EQ(turned->height, static_cast<uint16_t>(std::trunc(std::cos(0.5235987755982988) * 10 + 0.5 * 20)) + 1);
  EXPECT_EQ(at(*turned, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(at(*turned, turned->width / 2, turned->height / 2), 0x808080u);
}

}  // namespace
