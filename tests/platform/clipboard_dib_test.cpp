#include "platform/clipboard_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/memory.h"

namespace {

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A bitmap of the header size, bits per pixel, compression and colours used, with
// room behind it.
std::vector<uint8_t> bitmap(uint32_t header, uint16_t bits, uint32_t compression, uint32_t used) {
  std::vector<uint8_t> bytes(header + 2048, 0);
  put32(bytes, 0, header);
  if (header == 12) {
    bytes[10] = static_cast<uint8_t>(bits);
  } else {
    bytes[14] = static_cast<uint8_t>(bits);
    put32(bytes, 16, compression);
    put32(bytes, 32, used);
  }
  return bytes;
}

// The rows start after the file header, the bitmap header, the channel masks of a
// bit-field bitmap and the colour table: the offset a BMP file names.
TEST(ClipboardDib, TheFileNamesWhereTheRowsStart) {
  const struct {
    uint32_t header;
    uint16_t bits;
    uint32_t compression, used, offset;
  } cases[] = {
      {40, 32, 0, 0, 54},          {40, 24, 0, 0, 54},           {40, 32, 3, 0, 66},
      {40, 8, 0, 0, 54 + 1024},    {40, 8, 0, 16, 54 + 64},      {40, 1, 0, 0, 54 + 8},
      {40, 24, 0, 2, 54 + 8},      {12, 8, 0, 0, 26 + 768},      {12, 24, 0, 0, 26},
      {124, 32, 3, 0, 14 + 124},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> dib = bitmap(c.header, c.bits, c.compression, c.used);
    uint32_t length = 0;
    char* file = clipboard_dib_to_file(dib.data(), dib.size(), length);
    ASSERT_NE(file, nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(file);
    EXPECT_EQ(length, 14 + dib.size());
    EXPECT_EQ(memcmp(bytes, "BM", 2), 0);
    EXPECT_EQ(le32(bytes + 2), length);
    EXPECT_EQ(le32(bytes + 10), c.offset) << c.header << " " << c.bits << " " << c.compression << " " << c.used;
    EXPECT_EQ(memcmp(bytes + 14, dib.data(), dib.size()), 0);
    engine_delete(file);
  }
}

TEST(ClipboardDib, ABitmapTooShortMakesNoFile) {
  const uint8_t three[3] = {40, 0, 0};
  uint32_t length = 7;
  EXPECT_EQ(clipboard_dib_to_file(three, sizeof three, length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(clipboard_dib_to_file(nullptr, 100, length), nullptr);
  // A header that claims more than the bitmap holds still makes a file: its reader
  // refuses it.
  const uint8_t short_info[8] = {40, 0, 0, 0, 2, 0, 0, 0};
  char* file = clipboard_dib_to_file(short_info, sizeof short_info, length);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(le32(reinterpret_cast<const uint8_t*>(file) + 10), 54u);
  engine_delete(file);
}

TEST(ClipboardDib, PixelsBecomeABottomUpBitmap) {
  // Two rows of two pixels, the rows 12 bytes apart (padding that must not show).
  const uint32_t rows[6] = {0xFF112233, 0x00445566, 0xDEADBEEF, 0x00778899, 0x00AABBCC, 0xDEADBEEF};
  uint64_t size = 0;
  uint8_t* dib = clipboard_dib_of_pixels(reinterpret_cast<const uint8_t*>(rows), 12, 2, 2, size);
  ASSERT_NE(dib, nullptr);
  ASSERT_EQ(size, 40u + 16u);
  EXPECT_EQ(le32(dib), 40u);
  EXPECT_EQ(le32(dib + 4), 2u);
  EXPECT_EQ(le32(dib + 8), 2u);  // positive: the bottom row first
  EXPECT_EQ(dib[12], 1);
  EXPECT_EQ(dib[14], 32);
  EXPECT_EQ(le32(dib + 16), 0u);
  EXPECT_EQ(le32(dib + 20), 16u);
  EXPECT_EQ(le32(dib + 40), 0x778899u);
  EXPECT_EQ(le32(dib + 44), 0xAABBCCu);
  // The unused byte is 0 whatever the engine's word held there.
  EXPECT_EQ(le32(dib + 48), 0x112233u);
  EXPECT_EQ(le32(dib + 52), 0x445566u);
  engine_delete(dib);
  EXPECT_EQ(clipboard_dib_of_pixels(reinterpret_cast<const uint8_t*>(rows), 12, 0, 2, size), nullptr);
  EXPECT_EQ(clipboard_dib_of_pixels(reinterpret_cast<const uint8_t*>(rows), 4, 2, 2, size), nullptr);
  EXPECT_EQ(size, 0u);
}

// Memory that runs out makes nothing, and nothing is left behind.
TEST(ClipboardDib, NoMemoryMakesNothing) {
  const std::vector<uint8_t> dib = bitmap(40, 32, 0, 0);
  const uint32_t rows[4] = {1, 2, 3, 4};
  uint32_t length = 9;
  uint64_t size = 9;
  engine_fail_next_allocations(1);
  EXPECT_EQ(clipboard_dib_to_file(dib.data(), dib.size(), length), nullptr);
  EXPECT_EQ(length, 0u);
  engine_fail_next_allocations(1);
  EXPECT_EQ(clipboard_dib_of_pixels(reinterpret_cast<const uint8_t*>(rows), 8, 2, 2, size), nullptr);
  EXPECT_EQ(size, 0u);
  engine_fail_next_allocations(0);
}

}  // namespace
