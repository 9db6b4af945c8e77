/*
 * Exercises the creation, pixel access and scaling of image buffers through both their return
 * values and their raw bytes. Images come either from imagebuffer_create or from a wrapper that
 * lays a header over bytes the test holds, which allows plane layouts and short rows to be built
 * by hand. Pixels are written and read back, and the buffer is then inspected directly to pin down
 * stride and bit order. The scaling tests fill a source, scale it into a destination and compare
 * the result as text.
 */
#include "core/graphics/pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/imagebuffer.h"

namespace {

// An image over caller-held bytes, for layouts that imagebuffer_create does not make.
struct HeldImage {
  // One-bit images keep their planes one after another, so the buffer is multiplied by depth for
  // them alone; other layouts need just rows times stride. The image points into the vector, so
  // anything that reallocates bytes must set image.data again.
  HeldImage(uint8_t bits, uint8_t depth, uint16_t width, uint16_t height, uint32_t bytes_per_line)
      : bytes(static_cast<size_t>(bytes_per_line) * height * (bits == 1 ? depth : 1), 0) {
    image.width = width;
    image.height = height;
    image.bits_per_pixel = bits;
    image.depth = depth;
    image.bytes_per_line = bytes_per_line;
    image.data = bytes.data();
  }
  std::vector<uint8_t> bytes;
  QBImageBuffer image;
};

// Owns an image from imagebuffer_create.
struct Created {
  Created(uint32_t depth, uint16_t width, uint16_t height, bool clear = true, uint8_t fill = 0)
      : image(imagebuffer_create(depth, width, height, clear, fill)) {}
  // Runs with a null image as well when creation was refused, so imagebuffer_destroy has to accept
  // null.
  ~Created() { imagebuffer_destroy(image); }
  QBImageBuffer* image;
};

TEST(ImageBuffer, RowsArePaddedToFourBytes) {
  struct Case {
    uint32_t depth;
    uint16_t width;
    uint32_t bytes_per_line;
  };
  // The stride is the row's bits rounded up to whole bytes and then to a multiple of four: 33
  // one-bit pixels take 5 bytes, hence 8, and three 24-bit pixels take 9, hence 12.
  const Case cases[] = {{1, 1, 4},  {1, 32, 4}, {1, 33, 8},  {8, 1, 4},   {8, 5, 8},
                        {16, 3, 8}, {24, 3, 12}, {32, 1, 4}, {32, 255, 1020}};
  for (const Case& c : cases) {
    Created created(c.depth, c.width, 3, true, 0xA5);
    ASSERT_NE(created.image, nullptr) << c.depth << " " << c.width;
    const QBImageBuffer& image = *created.image;
    EXPECT_EQ(image.bytes_per_line, c.bytes_per_line) << c.depth << " " << c.width;
    EXPECT_EQ(image.depth, c.depth);
    EXPECT_EQ(image.bits_per_pixel, c.depth);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(imagebuffer_data_size(image), uint64_t{c.bytes_per_line} * 3);
    // Covers the padding at the row ends too, since the fill applies to the whole buffer and not
    // just to visible pixels.
    for (uint64_t i = 0; i < imagebuffer_data_size(image); ++i) ASSERT_EQ(image.data[i], 0xA5);
  }
}

TEST(ImageBuffer, RefusesBadDepthsAndSizesPastTheLimit) {
  EXPECT_EQ(Created(0, 10, 10).image, nullptr);
  EXPECT_EQ(Created(33, 10, 10).image, nullptr);
  // 131,072 bytes per line times 65,535 rows: past 32 bits, so refused, not wrapped.
  EXPECT_EQ(Created(16, 65535, 65535, false).image, nullptr);
  EXPECT_EQ(Created(32, 65535, 65535, false).image, nullptr);
}

TEST(ImageBuffer, EmptyImageHasNoPixels) {
  Created created(8, 0, 5);
  // A zero width is not a refusal: the image exists but its data is null, so pixel access must be
  // turned down before the data is touched.
  ASSERT_NE(created.image, nullptr);
  EXPECT_EQ(created.image->data, nullptr);
  EXPECT_EQ(image_get_pixel(*created.image, 0, 0), 0u);
  EXPECT_FALSE(image_set_pixel(*created.image, 0, 0, 1));
  imagebuffer_destroy(nullptr);
}

TEST(Pixels, WholeBytePixelsReadBackWhatWasWritten) {
  struct Case {
    uint32_t depth;
    uint32_t value;
    uint32_t read;
  };
  // Values wider than the pixel lose their high bits: 0x1AB written at 8 bits reads back as 0xAB.
  const Case cases[] = {{8, 0x1AB, 0xAB}, {16, 0x1ABCD, 0xABCD}, {32, 0xDEADBEEF, 0xDEADBEEF}};
  for (const Case& c : cases) {
    Created created(c.depth, 7, 3);
    ASSERT_NE(created.image, nullptr);
    QBImageBuffer& image = *created.image;
    // The last and first pixels of the 7 by 3 image are written; the left and upper neighbours of
    // the last one are checked below, to catch a write that spills over or uses a wrong stride.
    ASSERT_TRUE(image_set_pixel(image, 6, 2, c.value));
    ASSERT_TRUE(image_set_pixel(image, 0, 0, 1));
    EXPECT_EQ(image_get_pixel(image, 6, 2), c.read) << c.depth;
    EXPECT_EQ(image_get_pixel(image, 0, 0), 1u) << c.depth;
    EXPECT_EQ(image_get_pixel(image, 5, 2), 0u) << c.depth;
    EXPECT_EQ(image_get_pixel(image, 6, 1), 0u) << c.depth;
    // Pixel (x, y) lies x pixels into row y.
    uint32_t bytes = c.depth / 8;
    const uint8_t* at = image.data + 2 * image.bytes_per_line + 6 * bytes;
    uint32_t stored = 0;
    // Copying into the front of a zeroed integer yields the pixel value on a little-endian host,
    // and needs no alignment of the source.
    memcpy(&stored, at, bytes);
    EXPECT_EQ(stored, c.read) << c.depth;
  }
}

TEST(Pixels, OneBitIsMostSignificantFirst) {
  Created created(1, 12, 2);
  ASSERT_NE(created.image, nullptr);
  QBImageBuffer& image = *created.image;
  ASSERT_TRUE(image_set_pixel(image, 0, 1, 1));
  ASSERT_TRUE(image_set_pixel(image, 9, 1, 200));  // any non-zero value sets the bit
  EXPECT_EQ(image.data[image.bytes_per_line], 0x80);
  // Pixel 9 is the second pixel of the row's second byte, so counting from the top bit gives 0x40.
  EXPECT_EQ(image.data[image.bytes_per_line + 1], 0x40);
  EXPECT_EQ(image_get_pixel(image, 9, 1), 1u);
  EXPECT_EQ(image_get_pixel(image, 8, 1), 0u);
  ASSERT_TRUE(image_set_pixel(image, 9, 1, 0));
  EXPECT_EQ(image.data[image.bytes_per_line + 1], 0x00);
}

TEST(Pixels, OneBitPlanesCombineFirstPlaneHighest) {
  HeldImage held(1, 2, 8, 2, 4);  // two planes of 8 bytes each
  held.bytes[4] = 0x80;            // plane 0, row 1
  held.bytes[8 + 4] = 0xC0;        // plane 1, row 1
  // Pixel 0 is set in both planes, and plane 0 counts 2 while plane 1 counts 1, giving 3. Pixel 1
  // is set in plane 1 alone and gives 1.
  EXPECT_EQ(image_get_pixel(held.image, 0, 1), 3u);
  EXPECT_EQ(image_get_pixel(held.image, 1, 1), 1u);
  EXPECT_EQ(image_get_pixel(held.image, 2, 1), 0u);
  ASSERT_TRUE(image_set_pixel(held.image, 2, 1, 1));  // writes the first plane only
  EXPECT_EQ(held.bytes[4], 0xA0);
  EXPECT_EQ(held.bytes[12], 0xC0);
}

TEST(Pixels, TwoAndFourBitsAreLowestFirst) {
  HeldImage two(2, 2, 4, 1, 4);
  two.bytes[0] = 0xE4;  // 11 10 01 00
  for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(image_get_pixel(two.image, x, 0), x);
  HeldImage four(4, 4, 2, 1, 4);
  four.bytes[0] = 0x3A;
  // Pixel 0 sits in the low nibble of 0x3A and pixel 1 in the high one, the reverse of the one-bit
  // order.
  EXPECT_EQ(image_get_pixel(four.image, 0, 0), 0xAu);
  EXPECT_EQ(image_get_pixel(four.image, 1, 0), 0x3u);
}

TEST(Pixels, UnsupportedDepthsAreRefusedQuietly) {
  HeldImage deep(24, 24, 2, 2, 8);
  testing::internal::CaptureStderr();
  EXPECT_EQ(image_get_pixel(deep.image, 0, 0), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  HeldImage four(4, 4, 2, 1, 4);
  testing::internal::CaptureStderr();
  // Four-bit pixels can be read but not written, so the byte must stay zero.
  EXPECT_FALSE(image_set_pixel(four.image, 0, 0, 5));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(four.bytes[0], 0);
}

TEST(Pixels, OutOfBoundsAccessIsRefused) {
  HeldImage held(8, 8, 4, 2, 4);
  held.bytes.assign(held.bytes.size(), 0x77);
  held.image.data = held.bytes.data();
  // Takes in the first column and row past the edge, since valid coordinates stop at width - 1 and
  // height - 1.
  const int32_t outside[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 2}, {INT32_MIN, 0}, {70000, 1}};
  for (const auto& at : outside) {
    EXPECT_EQ(image_get_pixel(held.image, at[0], at[1]), 0u) << at[0] << "," << at[1];
    EXPECT_FALSE(image_set_pixel(held.image, at[0], at[1], 1)) << at[0] << "," << at[1];
  }
  for (uint8_t byte : held.bytes) EXPECT_EQ(byte, 0x77);

  // Rows too short for the width: pixels past the row's bytes are refused too.
  HeldImage narrow(32, 32, 4, 1, 8);
  // Eight bytes hold two 32-bit pixels, so x = 1 is the last one stored although the width says 4.
  EXPECT_TRUE(image_set_pixel(narrow.image, 1, 0, 1));
  EXPECT_FALSE(image_set_pixel(narrow.image, 2, 0, 1));
  EXPECT_EQ(image_get_pixel(narrow.image, 3, 0), 0u);
}

// Fills an 8-bit image with value 10 * y + x.
void fill_grid(QBImageBuffer& image) {
  // With at most ten columns the tens give the source row and the units the column, so a scaled
  // value shows where it was taken from.
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) image_set_pixel(image, x, y, 10 * y + x);
}

// Writes pixels in decimal, with spaces between columns and slashes between rows, such as "0 1/10
// 11" for a 2 by 2 grid.
std::string rows_of(const QBImageBuffer& image) {
  std::string text;
  for (int32_t y = 0; y < image.height; ++y) {
    if (y != 0) text += "/";
    for (int32_t x = 0; x < image.width; ++x) {
      if (x != 0) text += " ";
      text += std::to_string(image_get_pixel(image, x, y));
    }
  }
  return text;
}

TEST(Scale, NearestNeighbourTable) {
  struct Case {
    uint16_t sw, sh, dw, dh;
    const char* rows;
  };
  // The expected source column is x * sw / dw rounded down, and likewise for rows: going from 5 to
  // 3 columns, x = 2 gives 10 / 3 = 3.
  const Case cases[] = {
      {2, 2, 4, 4, "0 0 1 1/0 0 1 1/10 10 11 11/10 10 11 11"},
      {4, 4, 2, 2, "0 2/20 22"},
      {3, 1, 5, 1, "0 0 1 1 2"},
      {5, 1, 3, 1, "0 1 3"},
      {3, 3, 3, 3, "0 1 2/10 11 12/20 21 22"},
      {2, 3, 1, 1, "0"},
      {1, 1, 3, 2, "0 0 0/0 0 0"},
  };
  for (const Case& c : cases) {
    Created source(8, c.sw, c.sh);
    // The 0xEE fill makes a pixel that scaling skipped show up as 238.
    Created destination(8, c.dw, c.dh, true, 0xEE);
    ASSERT_NE(source.image, nullptr);
    ASSERT_NE(destination.image, nullptr);
    fill_grid(*source.image);
    ASSERT_TRUE(image_scale(*source.image, *destination.image));
    EXPECT_EQ(rows_of(*destination.image), c.rows) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
  }
}

TEST(Scale, WiderPixels) {
  for (uint32_t depth : {16u, 32u}) {
    Created source(depth, 2, 1);
    Created destination(depth, 3, 2);
    ASSERT_NE(source.image, nullptr);
    ASSERT_NE(destination.image, nullptr);
    image_set_pixel(*source.image, 0, 0, 0xF00D);
    image_set_pixel(*source.image, 1, 0, 0xBEEF);
    ASSERT_TRUE(image_scale(*source.image, *destination.image));
    // 61453 is 0xF00D and 48879 is 0xBEEF; both rows repeat the single source row.
    EXPECT_EQ(rows_of(*destination.image), "61453 61453 48879/61453 61453 48879") << depth;
  }
}

TEST(Scale, OneBitRowsKeepBitOrder) {
  Created source(1, 3, 1);
  Created destination(1, 9, 2, true, 0xFF);
  ASSERT_NE(source.image, nullptr);
  ASSERT_NE(destination.image, nullptr);
  image_set_pixel(*source.image, 0, 0, 1);
  image_set_pixel(*source.image, 2, 0, 1);
  ASSERT_TRUE(image_scale(*source.image, *destination.image));
  EXPECT_EQ(rows_of(*destination.image), "1 1 1 0 0 0 1 1 1/1 1 1 0 0 0 1 1 1");
  // The nine pixels are 111000111: the first eight make 0xE3 and the ninth is the top bit of the
  // next byte.
  EXPECT_EQ(destination.image->data[0], 0xE3);
  EXPECT_EQ(destination.image->data[1], 0x80);  // the bits past the width are cleared
}

TEST(Scale, OneBitPlanesAreScaledEach) {
  HeldImage source(1, 2, 2, 1, 4);
  source.bytes[0] = 0x80;  // plane 0: 1 0
  source.bytes[4] = 0x40;  // plane 1: 0 1
  HeldImage destination(1, 2, 4, 1, 4);
  ASSERT_TRUE(image_scale(source.image, destination.image));
  // The source pixels read 2 and 1, and each is doubled. Scaling just the first plane would give
  // "2 2 0 0".
  EXPECT_EQ(rows_of(destination.image), "2 2 1 1");
}

TEST(Scale, RefusesDepthsItCannotScale) {
  Created eight(8, 2, 2);
  Created sixteen(16, 2, 2);
  ASSERT_NE(eight.image, nullptr);
  ASSERT_NE(sixteen.image, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(image_scale(*eight.image, *sixteen.image));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  HeldImage four(4, 4, 2, 2, 4);
  HeldImage other(4, 4, 4, 4, 4);
  testing::internal::CaptureStderr();
  // Here the depths match, so the refusal comes from four-bit pixels themselves and not from a
  // mismatch.
  EXPECT_FALSE(image_scale(four.image, other.image));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Scale, RefusesRowsTooShortForTheWidth) {
  // Four 32-bit pixels need 16 bytes but the row has 8, while the two-pixel image fits exactly.
  // Swapping the roles checks the short row as source and as destination.
  HeldImage source(32, 32, 4, 1, 8);
  HeldImage destination(32, 32, 2, 1, 8);
  EXPECT_FALSE(image_scale(source.image, destination.image));
  EXPECT_FALSE(image_scale(destination.image, source.image));
}

}  // namespace
