/*
 * Checks the run-length coder for bytes and for 32-bit pixels with exact codes, short or cut input
 * and round trips. A count byte with its high bit set repeats the one value after it; without that
 * bit it announces so many literal values. The low seven bits hold the count, so one code covers
 * at most 127 values.
 */
#include "media/pixels/rle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes& input) {
  QBImageBytes out;
  EXPECT_TRUE(image_rle_encode(input.data(), input.size(), out));
  return Bytes(out.data(), out.data() + out.length());
}

Bytes encode32(const std::vector<uint32_t>& input) {
  QBImageBytes out;
  EXPECT_TRUE(image_rle_encode32(input.data(), input.size(), out));
  return Bytes(out.data(), out.data() + out.length());
}

TEST(RunLength, CodesBytesAsRunsAndLiterals) {
  struct Case {
    Bytes input;
    Bytes code;
  } cases[] = {
      {{0x41, 0x41, 0x41}, {0x83, 0x41}},
      {{0x41, 0x42, 0x43}, {0x03, 0x41, 0x42, 0x43}},
      {{0x41, 0x42, 0x42}, {0x01, 0x41, 0x82, 0x42}},
      {{0x07}, {0x01, 0x07}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(encode(c.input), c.code);
  Bytes many(200, 0x55);
  // The 200 equal bytes split at the limit of 127: 0xFF is 0x80 + 127, and 0xC9 is 0x80 + 73.
  EXPECT_EQ(encode(many), (Bytes{0xFF, 0x55, 0xC9, 0x55}));
  Bytes literal(130);
  for (size_t i = 0; i < literal.size(); ++i) literal[i] = static_cast<uint8_t>(i);
  const Bytes code = encode(literal);
  // The 130 literals go out as 127 and 3, each group behind its count byte: 1 + 127 + 1 + 3 = 132
  // bytes, with the second count at index 128.
  ASSERT_EQ(code.size(), 132u);
  EXPECT_EQ(code[0], 127);
  EXPECT_EQ(code[128], 3);
}

TEST(RunLength, CodesPixelsBigEndianAndTheLastPixelAlone) {
  EXPECT_EQ(encode32({0x00112233}), (Bytes{0x01, 0x00, 0x11, 0x22, 0x33}));
  EXPECT_EQ(encode32({1, 1}), (Bytes{0x82, 0, 0, 0, 1}));
  EXPECT_EQ(encode32({1, 2, 3}), (Bytes{0x02, 0, 0, 0, 1, 0, 0, 0, 2, 0x01, 0, 0, 0, 3}));
  // One pixel codes as five bytes: the room of four the pixel takes is only a start.
  QBImageBytes out;
  ASSERT_TRUE(out.reserve(4));
  const uint32_t one = 0xABCDEF;
  ASSERT_TRUE(image_rle_encode32(&one, 1, out));
  EXPECT_EQ(out.length(), 5u);
}

TEST(RunLength, DecodingStopsAtTheEndOfEitherSideAndSkipsNoOps) {
  struct Case {
    Bytes code;
    size_t size;
    Bytes output;
  } cases[] = {
      {{0x83, 0x41}, 3, {0x41, 0x41, 0x41}},
      {{0x83, 0x41}, 2, {0x41, 0x41}},
      {{0x00, 0x80, 0x02, 0x01, 0x02}, 4, {0x01, 0x02, 0, 0}},
      {{0x05, 0x01, 0x02}, 4, {0x01, 0x02, 0, 0}},
      {{0x85}, 3, {0, 0, 0}},
      {{0x7F}, 2, {0, 0}},
  };
  // The output starts as zeros, so a value that the code announces but lacks shows as an untouched
  // 0.
  for (const Case& c : cases) {
    Bytes output(c.size, 0);
    image_rle_decode(c.code.data(), c.code.size(), output.data(), output.size());
    EXPECT_EQ(output, c.output);
  }
  // 0x80 is a run of none with no value after it. Three 9s follow, then a literal of two whose
  // second pixel has only two of its four bytes: it is not stored, and the count is 4.
  const Bytes code = {0x80, 0x83, 0, 0, 0, 9, 0x02, 0, 0, 0, 1, 0, 0};
  std::vector<uint32_t> pixels(6, 0);
  EXPECT_EQ(image_rle_decode32(code.data(), code.size(), pixels.data(), pixels.size()), 4u);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{9, 9, 9, 1, 0, 0}));
}

TEST(RunLength, RoundTripsMixedData) {
  Bytes input;
  // Seven equal bytes alternate with 14 changing ones, so the coder has to switch between runs and
  // literals.
  for (int i = 0; i < 1000; ++i) input.push_back(static_cast<uint8_t>((i / 7) % 3 == 0 ? 5 : i * 13));
  const Bytes code = encode(input);
  Bytes output(input.size(), 0);
  EXPECT_EQ(image_rle_decode(code.data(), code.size(), output.data(), output.size()), input.size());
  EXPECT_EQ(output, input);
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 700; ++i) pixels.push_back(static_cast<uint32_t>((i / 5) % 2 == 0 ? 0x123456 : i));
  const Bytes code32 = encode32(pixels);
  std::vector<uint32_t> back(pixels.size(), 0);
  EXPECT_EQ(image_rle_decode32(code32.data(), code32.size(), back.data(), back.size()), pixels.size());
  EXPECT_EQ(back, pixels);
}

}  // namespace
