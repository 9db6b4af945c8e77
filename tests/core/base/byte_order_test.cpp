#include "core/base/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Bytes with the top bit set in every place, so that a byte widened through a signed
// int or shifted into the wrong place shows.
constexpr uint8_t kBytes[] = {0x81, 0xC2, 0xE3, 0xF4};

TEST(ByteOrder, ReadsEachOrder) {
  EXPECT_EQ(read_le16(kBytes), 0xC281u);
  EXPECT_EQ(read_be16(kBytes), 0x81C2u);
  EXPECT_EQ(read_le32(kBytes), 0xF4E3C281u);
  EXPECT_EQ(read_be32(kBytes), 0x81C2E3F4u);
}

TEST(ByteOrder, WritesWhatItReadsAndNoMore) {
  struct Case {
    void (*write)(uint8_t*, uint32_t);
    uint32_t (*read)(const uint8_t*);
    uint32_t value;
    int width;
  };
  const Case cases[] = {
      {write_le16, [](const uint8_t* p) -> uint32_t { return read_le16(p); }, 0xC281, 2},
      {write_be16, [](const uint8_t* p) -> uint32_t { return read_be16(p); }, 0x81C2, 2},
      {write_le32, read_le32, 0xF4E3C281, 4},
      {write_be32, read_be32, 0x81C2E3F4, 4},
  };
  for (const Case& c : cases) {
    uint8_t out[6] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    // A 16-bit writer drops the high half of a wider value.
    c.write(out + 1, c.value | (c.width == 2 ? 0xAB0000u : 0));
    EXPECT_EQ(c.read(out + 1), c.value);
    // Every case's value is written as the bytes above.
    EXPECT_EQ(0, memcmp(out + 1, kBytes, static_cast<size_t>(c.width)));
    EXPECT_EQ(out[0], 0x55);
    EXPECT_EQ(out[1 + c.width], 0x55);
  }
}

}  // namespace
