#include "import/hypercard/reader/hcbitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/hypercard/reader/hc_fixtures.h"
#include "import/hypercard/reader/hclog.h"

#ifdef QB_TEST_GIF
#include <gif_lib.h>
#endif

namespace {

struct Decoded {
  QBHcPlane plane;
  std::string log;
};

Decoded decode(const std::vector<uint8_t>& code, uint32_t width, uint32_t height) {
  QBHcLog log;
  bool failed = false;
  Decoded out;
  out.plane = QBHcbitmap::decode(code.data(), code.size(), width, height, log, failed);
  EXPECT_FALSE(failed);
  out.log = log.text() != nullptr ? log.text() : "";
  return out;
}

std::vector<uint8_t> row(const QBImageBuffer& plane, uint32_t y) {
  const uint8_t* start = plane.data + y * plane.bytes_per_line;
  return std::vector<uint8_t>(start, start + plane.width / 8);
}

std::vector<uint8_t> bytes(size_t count, uint8_t value) { return std::vector<uint8_t>(count, value); }

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(HcBitmapDecode, FillsAndRepeatsMakeWholeRows) {
  // Black by one instruction a row, or by one repeat count and one instruction.
  for (uint32_t height : {1u, 7u, 31u}) {
    const Decoded each = decode(bytes(height, 0x82), 32, height);
    const Decoded repeated = decode({static_cast<uint8_t>(0xA0 + height), 0x82}, 32, height);
    for (const Decoded* d : {&each, &repeated}) {
      ASSERT_NE(d->plane, nullptr);
      EXPECT_EQ(d->log, "");
      for (uint32_t y = 0; y < height; y++) EXPECT_EQ(row(*d->plane, y), bytes(4, 0xFF)) << height << " row " << y;
    }
  }
  // A repeated copy of the row above duplicates one row.
  const Decoded copies = decode({0x40, 1, 2, 3, 4, 0xA3, 0x85}, 32, 4);
  for (uint32_t y = 0; y < 4; y++) EXPECT_EQ(row(*copies.plane, y), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(copies.log, "");
  // A repeat count of 0 makes the next row instruction do nothing, then counts 1 again.
  const Decoded none = decode({0xA0, 0x82, 0x82}, 32, 1);
  EXPECT_EQ(row(*none.plane, 0), bytes(4, 0xFF));
  EXPECT_EQ(none.log, "");
}

TEST(HcBitmapDecode, ByteInstructionsAndTheirTransforms) {
  const std::vector<uint8_t> first = join({{0x80}, bytes(1, 0x80), bytes(15, 0)});
  // A vertical transform after a row: byte instructions take it, row instructions do not.
  const Decoded vertical = decode(join({{0x80}, bytes(16, 0x5A), {0x8A, 0xE1, 0xE1}}), 128, 3);
  for (uint32_t y = 0; y < 3; y++) EXPECT_EQ(row(*vertical.plane, y), bytes(16, 0x5A)) << y;
  const Decoded white = decode(join({{0x80}, bytes(16, 0x5A), {0x8A, 0x81, 0x81}}), 128, 3);
  EXPECT_EQ(row(*white.plane, 1), bytes(16, 0));
  EXPECT_EQ(row(*white.plane, 2), bytes(16, 0));
  // The bit-level running XOR spreads a first bit over the whole first row.
  const Decoded spread = decode(join({{0x8C, 0xC2, 0x80}, bytes(15, 0)}), 128, 1);
  EXPECT_EQ(row(*spread.plane, 0), bytes(16, 0xFF));
  const Decoded asStored = decode(join({{0x8C}, first}), 128, 1);
  EXPECT_EQ(row(*asStored.plane, 0), join({bytes(1, 0x80), bytes(15, 0)}));
  // Zeros and copied bytes of 0x00-0x7F: z zeros, then d bytes.
  const Decoded mixed = decode({0x21, 0xAB, 0xCD, 0x10, 0x77}, 32, 1);
  EXPECT_EQ(row(*mixed.plane, 0), (std::vector<uint8_t>{0, 0xAB, 0xCD, 0x77}));
  // The byte and 16-bit running XORs skip the first row and work on the later ones.
  const Decoded runs = decode({0x8F, 0x40, 1, 2, 4, 8, 0x40, 1, 2, 4, 8, 0x88, 0x40, 1, 2, 4, 8}, 32, 3);
  EXPECT_EQ(row(*runs.plane, 0), (std::vector<uint8_t>{1, 2, 4, 8}));
  EXPECT_EQ(row(*runs.plane, 1), (std::vector<uint8_t>{1, 3, 7, 15}));
  EXPECT_EQ(row(*runs.plane, 2), (std::vector<uint8_t>{1, 2, 5, 10}));
  // Patterns: 0x83 sets the entry it fills with; 0x84 walks the table row by row.
  const Decoded patterns = decode({0xA2, 0x84, 0x83, 0x0F}, 32, 3);
  EXPECT_EQ(row(*patterns.plane, 0), bytes(4, 0xAA));
  EXPECT_EQ(row(*patterns.plane, 1), bytes(4, 0x55));
  EXPECT_EQ(row(*patterns.plane, 2), bytes(4, 0x0F));
}

TEST(HcBitmapDecode, NeverWritesPastThePlane) {
  struct Case {
    std::vector<uint8_t> code;
    const char* log;
  };
  const Case cases[] = {
      {{0x82, 0x50, 1, 2, 3, 4, 5}, "Error: ran off end of image at offset 6 line 2"},
      {{0xA5, 0x82}, "Error: ran off end of image at offset 2 line 2"},
      {{0xE1}, "Error: ran off end of image at offset 1 line 2"},
      {{0x40, 1, 2, 3, 4, 0xA9, 0x86}, "Error: ran off end of image at offset 7 line 2"},
      {{0x87}, "Unknown BMAP opcode 87 at offset 1, line 0"},
      {{0x82, 0x93}, "Unknown BMAP opcode 93 at offset 2, line 1"},
      {{0x82}, "Error: bitmap data ends early at offset 1 line 1"},
      {{0x82, 0xC1, 1, 2}, "Error: bitmap data ends early at offset 4 line 1"},
  };
  for (const Case& c : cases) {
    const Decoded d = decode(c.code, 32, 2);
    ASSERT_NE(d.plane, nullptr);
    EXPECT_EQ(d.log, c.log);
  }
  // What fits before the end is kept.
  const Decoded over = decode({0x50, 1, 2, 3, 4, 5}, 32, 1);
  EXPECT_EQ(row(*over.plane, 0), (std::vector<uint8_t>{1, 2, 3, 4}));
  // A plane no bitmap can have is logged and made not at all.
  QBHcLog log;
  bool failed = false;
  EXPECT_EQ(QBHcbitmap::decode(nullptr, 0, 40, 2, log, failed), nullptr);
  EXPECT_EQ(QBHcbitmap::decode(nullptr, 0, 32, kHcMaxPlaneSide + 1, log, failed), nullptr);
  EXPECT_FALSE(failed);
  EXPECT_EQ(log.lines(), 2u);
}

TEST(HcBitmapDecode, TheCardPictureOfARealStackMatchesItsRendering) {
#ifndef QB_TEST_GIF
  GTEST_SKIP() << "libgif is not available to read the rendering";
#else
  const std::string stack = hc_fixture("TestBitmap.stack");
  if (stack.empty()) GTEST_SKIP() << "the kept stack TestBitmap.stack cannot be read here";
  int error = 0;
  GifFileType* gif = DGifOpenFileName(hc_fixture_path("TestBitmap-card1.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  const SavedImage& frame = gif->SavedImages[0];
  const ColorMapObject* colors = frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
  QBHcstack read;
  ASSERT_EQ(hc_read(read, stack), QBHcReadStatus::kRead);
  EXPECT_EQ(hc_log(read), "");
  ASSERT_EQ(read.orderCount, 1u);
  const QBHcbitmap* picture = read.findBitmap(read.order[0].card->bitmapId);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->image, nullptr);
  EXPECT_EQ(picture->mask, nullptr);
  // The whole rendering against the card picture at its place, white around it.
  uint32_t different = 0, black = 0;
  for (int y = 0; y < gif->SHeight; y++) {
    for (int x = 0; x < gif->SWidth; x++) {
      const GifByteType index = frame.RasterBits[y * frame.ImageDesc.Width + x];
      const bool gifBlack = colors->Colors[index].Red < 128;
      const int px = x - picture->rect.x, py = y - picture->rect.y;
      bool bit = false;
      if (px >= 0 && py >= 0 && px < picture->rect.width && py < picture->rect.height) {
        bit = (picture->image->data[py * picture->image->bytes_per_line + px / 8] >> (7 - px % 8) & 1) != 0;
      }
      black += bit;
      different += bit != gifBlack;
    }
  }
  DGifCloseFile(gif, &error);
  EXPECT_GT(black, 10000u);
  EXPECT_EQ(different, 0u);
#endif
}

}  // namespace
