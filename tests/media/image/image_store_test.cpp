/*
 * Checks that pixels survive being reduced to a colour table, packed into blocks and decoded
 * again, and that the packed bytes have the expected layout. The tests that start from pixels and
 * a table go through store_pixels: image_build_colortable fills the table and an index picture,
 * and its result decides whether image_store_own packs the indexes or the pixels themselves.
 * Stored keeps table, store and that choice together, since decoding needs them all. Other tests
 * fill a block by hand or store a truecolor pixel directly.
 */
#include "media/image/image_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/pixels/colortable.h"

namespace {

// A 32-bit picture of `width` x `height` whose pixel i takes colour i mod n of a ramp.
QBImageBufferPtr ramp(uint32_t width, uint32_t height, uint32_t colors) {
  QBImageBufferPtr pixels = image_make_buffer(32, width, height, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t i = (y * width + x) % colors;
      // Low byte and high byte of i go into red and blue, so colours stay distinct past 255:
      // colour 256 is 0, 0, 1 and differs from colour 0, which is black.
      image_row32(*pixels, y)[x] = image_rgb(i & 0xFF, (i * 7) & 0xFF, i >> 8);
    }
  return pixels;
}

struct Stored {
  QBColorTable table;
  QBImageStore store;
  bool truecolor = false;
};

void store_pixels(const QBImageBuffer& pixels, const QBImageBuffer* mask, Stored& out) {
  QBImageBufferPtr index;
  const QBTableResult result = image_build_colortable(pixels, mask, out.table, index);
  // A failed table stops here, before the index picture is used. That picture is read only when
  // the result is not truecolor.
  ASSERT_NE(result, QBTableResult::failed);
  out.truecolor = result == QBTableResult::truecolor;
  ASSERT_TRUE(image_store_own(out.truecolor ? pixels : *index, &out.table, out.truecolor, mask, out.store));
}

void expect_same(const QBImageBuffer& a, const QBImageBuffer& b) {
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x) ASSERT_EQ(image_row32(a, y)[x], image_row32(b, y)[x]) << x << "," << y;
}

TEST(ImageStore, LayoutsFollowTheColourCountAndDecodeBack) {
  struct Case {
    uint32_t colors;
    uint16_t blocks;
    // Up to 8 colours take one block per colour, 9 and more share a single block, and 300 no
    // longer fit a table, which is then empty. The 21 x 17 picture has 357 pixels, enough for
    // every colour of the largest case to occur.
    bool truecolor;
  } cases[] = {{2, 2, false}, {8, 8, false}, {9, 1, false}, {16, 1, false}, {200, 1, false}, {300, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colors);
    QBImageBufferPtr pixels = ramp(21, 17, c.colors);
    Stored stored;
    store_pixels(*pixels, nullptr, stored);
    EXPECT_EQ(stored.store.count, c.blocks);
    EXPECT_EQ(stored.truecolor, c.truecolor);
    EXPECT_EQ(stored.table.count, c.truecolor ? 0 : c.colors);
    QBDecodedPixels back;
    ASSERT_TRUE(image_decode_own(stored.store, stored.table.colors, stored.table.count,
                                 c.truecolor ? uint32_t{QB_IMAGE_TRUECOLOR} : 0u, 21, 17, back));
    ASSERT_NE(back.pixels, nullptr);
    EXPECT_EQ(back.mask, nullptr);
    expect_same(*back.pixels, *pixels);
  }
}

TEST(ImageStore, FourBitPairsPutTheFirstPixelLowAndPadAnOddRow) {
  QBImageBufferPtr wide = ramp(11, 1, 11);
  Stored four;
  store_pixels(*wide, nullptr, four);
  ASSERT_EQ(four.store.count, 1u);
  // Indexes 0..10: pairs (1,0), (3,2), ... and the last pixel alone in the low nibble.
  const std::vector<uint8_t> expected = {0x06, 0x10, 0x32, 0x54, 0x76, 0x98, 0x0A};
  // The first byte, 0x06, announces six literal bytes: eleven 4-bit indexes need (11 + 1) / 2 = 6.
  EXPECT_EQ(std::vector<uint8_t>(four.store.blocks[0], four.store.blocks[0] + four.store.sizes[0]), expected);
}

TEST(ImageStore, TheMaskIsStoredAndATransparentPictureStoresNothing) {
  QBImageBufferPtr pixels = ramp(5, 4, 2);
  QBImageBufferPtr mask = image_make_buffer(1, 5, 4, 0xFF);
  image_set_bit(*mask, 2, 1, false);
  Stored stored;
  store_pixels(*pixels, mask.get(), stored);
  ASSERT_NE(stored.store.mask, nullptr);
  QBDecodedPixels back;
  ASSERT_TRUE(image_decode_own(stored.store, stored.table.colors, stored.table.count, 0, 5, 4, back));
  ASSERT_NE(back.mask, nullptr);
  EXPECT_FALSE(image_bit(*back.mask, 2, 1));
  EXPECT_TRUE(image_bit(*back.mask, 3, 1));

  // With every pixel masked out no colour is counted, so both the table and the store stay empty.
  QBImageBufferPtr clear = image_make_buffer(1, 5, 4, 0);
  Stored none;
  store_pixels(*pixels, clear.get(), none);
  EXPECT_EQ(none.store.count, 0u);
  EXPECT_EQ(none.table.count, 0u);
}

TEST(ImageStore, IndexesPastTheTableReadPixelZeroAndWideIndexesReadBytes) {
  // Sixteen colours with the wide-index flag: one byte per index.
  QBColorTable table;
  // No entry is black, so the 0 expected for an index past the table can't be mistaken for a table
  // colour.
  for (uint32_t i = 0; i < 16; ++i) table.add(static_cast<uint8_t>(i * 10 + 5), 1, 2);
  const std::vector<uint8_t> packed = {0x03, 0x01, 0x0F, 0x20};  // literal of three: 1, 15, 32
  QBImageStore store;
  ASSERT_TRUE(store.copyBlock(packed.data(), packed.size()));
  QBDecodedPixels wide;
  ASSERT_TRUE(image_decode_own(store, table.colors, table.count, QB_IMAGE_WIDE_INDEX, 3, 1, wide));
  EXPECT_EQ(image_row32(*wide.pixels, 0)[0], table.rgb(1));
  EXPECT_EQ(image_row32(*wide.pixels, 0)[1], table.rgb(15));
  EXPECT_EQ(image_row32(*wide.pixels, 0)[2], 0u);
  // The same block as 4-bit pairs: 1, 0 then 15, 0 ...
  QBDecodedPixels pairs;
  // Three pixels use up two bytes here: 0x01 gives 1 then 0, and 0x0F gives 15 first. The byte
  // 0x20 is not reached.
  ASSERT_TRUE(image_decode_own(store, table.colors, table.count, 0, 3, 1, pairs));
  EXPECT_EQ(image_row32(*pairs.pixels, 0)[0], table.rgb(1));
  EXPECT_EQ(image_row32(*pairs.pixels, 0)[1], table.rgb(0));
  EXPECT_EQ(image_row32(*pairs.pixels, 0)[2], table.rgb(15));
}

TEST(ImageStore, ATruecolorPixelCodesAsOneLiteral) {
  QBImageBufferPtr pixels = image_make_buffer(32, 1, 1, 0);
  image_row32(*pixels, 0)[0] = 0x123456;
  QBImageStore store;
  ASSERT_TRUE(image_store_own(*pixels, nullptr, true, nullptr, store));
  ASSERT_EQ(store.count, 1u);
  // A count of one, then the pixel as four bytes: a zero, red, green and blue.
  EXPECT_EQ(std::vector<uint8_t>(store.blocks[0], store.blocks[0] + store.sizes[0]),
            (std::vector<uint8_t>{0x01, 0x00, 0x12, 0x34, 0x56}));
}

}  // namespace
