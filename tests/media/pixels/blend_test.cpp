/*
 * Checks the mixing of 32-bit pixels, first one at a time through QBblendfuncs, then over areas
 * through image_blend. image_blend_index turns a percentage into an index of that table, where 0
 * keeps the destination and 255 takes the source whole. In an area, a mask or an alpha buffer then
 * decides for each pixel.
 */
#include "media/pixels/blend.h"

#include <gtest/gtest.h>

namespace {

TEST(Blend, TheTableMixesSourceAndDestination) {
  EXPECT_EQ(image_blend_index(50), 127u);
  EXPECT_EQ(image_blend_index(0), 255u);
  EXPECT_EQ(image_blend_index(100), 0u);
  // Red is 255 * 127 / 256, cut to 126 (0x7E), and blue is 255 * 129 / 256, cut to 128 (0x80).
  EXPECT_EQ(QBblendfuncs[127](0x00FF0000, 0x000000FF), 0x007E0080u);
  EXPECT_EQ(QBblendfuncs[0](0x00112233, 0x00445566), 0x00445566u);
  EXPECT_EQ(QBblendfuncs[255](0x00112233, 0x00445566), 0x00112233u);
  EXPECT_EQ(QBblendfuncs[128](0x00FF00FF, 0x00000000), 0x007F007Fu);
  EXPECT_EQ(image_alpha_index(200, 255), 200u);
  EXPECT_EQ(image_alpha_index(200, 127), 200u * 127 / 255);
}

TEST(Blend, BlendingSkipsMaskedPixelsAndTakesEachAlpha) {
  QBImageBufferPtr source = image_make_buffer(32, 3, 1, 0);
  QBImageBufferPtr destination = image_make_buffer(32, 4, 1, 0);
  for (uint32_t x = 0; x < 3; ++x) image_row32(*source, 0)[x] = 0xFF0000;
  for (uint32_t x = 0; x < 4; ++x) image_row32(*destination, 0)[x] = 0x0000FF;
  QBImageBufferPtr mask = image_make_buffer(1, 3, 1, 0xFF);
  image_set_bit(*mask, 1, 0, false);
  // Source column 0 lands in destination column 1, so the cleared mask bit 1 keeps column 2 blue.
  // Column 0 lies outside the area.
  image_blend(*source, mask.get(), nullptr, 0, 0, 3, 1, *destination, 1, 0, image_blend_index(50));
  EXPECT_EQ(image_row32(*destination, 0)[0], 0x0000FFu);
  EXPECT_EQ(image_row32(*destination, 0)[1], 0x7E0080u);
  EXPECT_EQ(image_row32(*destination, 0)[2], 0x0000FFu);
  EXPECT_EQ(image_row32(*destination, 0)[3], 0x7E0080u);

  QBImageBufferPtr alpha = image_make_buffer(8, 3, 1, 0);
  image_row8(*alpha, 0)[0] = 255;
  image_row8(*alpha, 0)[1] = 0;
  image_row8(*alpha, 0)[2] = 128;
  for (uint32_t x = 0; x < 4; ++x) image_row32(*destination, 0)[x] = 0x0000FF;
  image_blend(*source, nullptr, alpha.get(), 0, 0, 3, 1, *destination, 0, 0, 255);
  EXPECT_EQ(image_row32(*destination, 0)[0], 0xFF0000u);
  EXPECT_EQ(image_row32(*destination, 0)[1], 0x0000FFu);
  EXPECT_EQ(image_row32(*destination, 0)[2], QBblendfuncs[128](0xFF0000, 0x0000FF));
  // Areas outside either buffer are clipped away.
  image_blend(*source, nullptr, nullptr, -5, 0, 3, 1, *destination, 0, 0, 255);
  // Of the 30 by 5 pixels asked for only one fits, in column 3 of a destination four wide and one
  // high.
  image_blend(*source, nullptr, nullptr, 0, 0, 30, 5, *destination, 3, 0, 255);
  EXPECT_EQ(image_row32(*destination, 0)[3], 0xFF0000u);
}

}  // namespace
