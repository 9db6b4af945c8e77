/*
 * Checks the GIF encoder and decoder in two ways: pictures go through the encoder and back through
 * the decoder, and streams put together byte by byte go to the decoder alone. The round trips
 * compare pixels, masks and colour tables with what went in. The hand-built streams grow in one
 * byte vector in file order: the screen first, then for each frame an optional control block
 * directly before its image, then the 0x3B trailer where a test wants one. The image data in those
 * streams is cut out of the encoder's own output, so a broken encoder also fails the tests of
 * frames and disposal.
 */
#include "media/formats/gif.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A failed encode is recorded as a test failure but does not stop the caller, which still gets
// whatever bytes were written. With a null table the buffer's values are taken as 0xRRGGBB colours
// instead of indexes.
Bytes encode(const QBImageBuffer& index, const QBColorTable* table, const QBImageBuffer* mask) {
  QBGifSource source;
  source.index = &index;
  source.table = table;
  source.mask = mask;
  QBImageBytes out;
  EXPECT_TRUE(gif_encode(source, out));
  return Bytes(out.data(), out.data() + out.length());
}

// The slanted pattern changes the index at each step along a row, so runs do not hide coding
// errors: for 5 colours row 0 starts 0, 3, 1, 4, 2. At 37 x 23 the largest sum is 36 * 3 + 22 * 5
// = 218, so 200 colours wrap and 256 leave the top entries unused.
QBImageBufferPtr indexes(uint32_t width, uint32_t height, uint32_t colors) {
  QBImageBufferPtr index = image_make_buffer(32, width, height, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) image_row32(*index, y)[x] = (x * 3 + y * 5) % colors;
  return index;
}

// Green falls by one per entry, which keeps up to 256 entries distinct even though red wraps
// (entry 86 gives 258, stored as 2). A wrong index therefore shows up as a wrong colour.
QBColorTable ramp_table(uint32_t count) {
  QBColorTable table;
  for (uint32_t i = 0; i < count; ++i) table.add(static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), 7);
  return table;
}

TEST(Gif, OneColourWithoutMaskIsWrittenExactly) {
  QBImageBufferPtr index = indexes(1, 1, 1);
  QBColorTable table;
  table.add(0x11, 0x22, 0x33);
  // The flag byte 0x80 announces a global table of two entries, the smallest a GIF can hold, so
  // the single colour is followed by a black filler. The codes pack from the low bit up: 4 + (0 <<
  // 3) + (5 << 6) = 0x144, stored as 0x44, 0x01.
  const Bytes expected = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0x11, 0x22, 0x33, 0, 0, 0,
                          0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                          // code size 2: clear (4), pixel 0, end (5) in 3-bit codes.
                          2, 2, 0x44, 0x01, 0, 0x3B};
  EXPECT_EQ(encode(*index, &table, nullptr), expected);
}

TEST(Gif, EncodedPicturesDecodeToTheirPixels) {
  // 5 and 200 are not powers of two, so their tables need padding in the file; 2, 16 and 256 fill
  // theirs exactly.
  for (uint32_t colors : {2u, 5u, 16u, 200u, 256u}) {
    SCOPED_TRACE(colors);
    QBImageBufferPtr index = indexes(37, 23, colors);
    const QBColorTable table = ramp_table(colors);
    const Bytes gif = encode(*index, &table, nullptr);
    QBDecodedImage image;
    ASSERT_TRUE(gif_decode(gif.data(), gif.size(), false, image));
    ASSERT_EQ(image.frame_count, 1u);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.mask, nullptr);
    for (uint32_t y = 0; y < 23; ++y)
      for (uint32_t x = 0; x < 37; ++x)
        ASSERT_EQ(image_row32(*image.pixels, y)[x], table.rgb(image_row32(*index, y)[x])) << x << "," << y;
  }
}

TEST(Gif, AMaskTakesTheIndexPastTheTableOrTheLeastUsedColour) {
  QBImageBufferPtr index = indexes(8, 4, 3);
  const QBColorTable table = ramp_table(3);
  QBImageBufferPtr mask = image_make_buffer(1, 8, 4, 0xFF);
  image_set_bit(*mask, 0, 0, false);
  const Bytes gif = encode(*index, &table, mask.get());
  // Transparency needs a graphic control block, which came with version 89a; the unmasked picture
  // above is written as 87a.
  EXPECT_EQ(Bytes(gif.begin(), gif.begin() + 6), (Bytes{'G', 'I', 'F', '8', '9', 'a'}));
  QBDecodedImage image;
  ASSERT_TRUE(gif_decode(gif.data(), gif.size(), false, image));
  ASSERT_NE(image.mask, nullptr);
  EXPECT_FALSE(image_bit(*image.mask, 0, 0));
  EXPECT_TRUE(image_bit(*image.mask, 1, 0));
  EXPECT_EQ(image_row32(*image.pixels, 0)[0], 0u);
  // Three colours leave index 3 free in a table of four, so the transparent pixel takes it and no
  // colour is lost.
  EXPECT_EQ(image.table.count, 4u);

  // 256 colours: the least-used gives its index up and its pixels take the nearest.
  QBImageBufferPtr full = image_make_buffer(32, 256, 2, 0);
  for (uint32_t x = 0; x < 256; ++x) {
    image_row32(*full, 0)[x] = x;
    // Row 1 repeats row 0 except at x = 7, which holds 8. Index 7 is thus used once in the whole
    // picture and each other index at least twice, which makes 7 the one to give up.
    image_row32(*full, 1)[x] = x == 7 ? 8 : x;
  }
  QBColorTable gray;
  for (uint32_t i = 0; i < 256; ++i) gray.add(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
  QBImageBufferPtr full_mask = image_make_buffer(1, 256, 2, 0xFF);
  image_set_bit(*full_mask, 8, 1, false);
  const Bytes gif256 = encode(*full, &gray, full_mask.get());
  QBDecodedImage decoded;
  ASSERT_TRUE(gif_decode(gif256.data(), gif256.size(), false, decoded));
  ASSERT_NE(decoded.mask, nullptr);
  EXPECT_FALSE(image_bit(*decoded.mask, 8, 1));
  // Colour 7 was used once: its pixel now shows its nearest neighbour 6 (the first of equals).
  EXPECT_EQ(image_row32(*decoded.pixels, 0)[7], 0x060606u);
  // Neighbouring colours keep their own index; the swap touches the pixels of colour 7 alone.
  EXPECT_EQ(image_row32(*decoded.pixels, 0)[9], 0x090909u);
}

TEST(Gif, TruecolorPicturesUseTheDefaultPalette) {
  QBImageBufferPtr pixels = image_make_buffer(32, 4, 4, 0);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) image_row32(*pixels, y)[x] = x < 2 ? 0xFF0000 : 0x0000FF;
  const Bytes gif = encode(*pixels, nullptr, nullptr);
  QBDecodedImage image;
  ASSERT_TRUE(gif_decode(gif.data(), gif.size(), false, image));
  EXPECT_EQ(image.table.count, 256u);
  // Byte 10 holds the screen flags: 0x80 for a global table, 0x70 for eight bits of colour
  // resolution, and 7 for 2^(7+1) = 256 entries.
  EXPECT_EQ(gif[10], 0xF7);
  EXPECT_EQ(image_row32(*image.pixels, 0)[0], 0xFF0000u);
  EXPECT_EQ(image_row32(*image.pixels, 3)[3], 0x0000FFu);
}

// A GIF built by hand: the screen, a global table of two colours and the blocks given.
Bytes screen(uint16_t width, uint16_t height, bool table) {
  // Sizes are written as a low byte and a zero, so they must stay below 256; the pixel limit test
  // patches the high bytes itself.
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', static_cast<uint8_t>(width), 0, static_cast<uint8_t>(height), 0,
               static_cast<uint8_t>(table ? 0x80 : 0x00), 0, 0};
  if (table) gif.insert(gif.end(), {0, 0, 0, 255, 255, 255});
  return gif;
}

// Applies to the image that follows it, so it has to be appended before that image's block.
// Disposal sits from bit 2 up and the transparency flag in bit 0: disposal 2 without transparency
// gives 8.
void control(Bytes& gif, uint8_t disposal, bool transparent, uint8_t index, uint16_t delay) {
  gif.insert(gif.end(), {0x21, 0xF9, 4, static_cast<uint8_t>(disposal << 2 | (transparent ? 1 : 0)),
                         static_cast<uint8_t>(delay), static_cast<uint8_t>(delay >> 8), index, 0});
}

// An image block of a rectangle filled with one index, coded with code size 2.
void block(Bytes& gif, uint8_t left, uint8_t top, uint8_t width, uint8_t height, uint8_t value) {
  QBImageBufferPtr index = image_make_buffer(32, width, height, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) image_row32(*index, y)[x] = value;
  QBColorTable table;
  table.add(0, 0, 0);
  table.add(255, 255, 255);
  const Bytes coded = encode(*index, &table, nullptr);
  // The coded data starts after the descriptor of the encoder's own file.
  const size_t data = 13 + 6 + 10;
  gif.insert(gif.end(), {0x2C, left, 0, top, 0, width, 0, height, 0, 0});
  // The last byte is the encoder's own trailer; copying it would end the stream before the next
  // frame.
  gif.insert(gif.end(), coded.begin() + static_cast<long>(data), coded.end() - 1);
}

TEST(Gif, FramesComposeByTheirDisposal) {
  Bytes gif = screen(4, 1, true);
  block(gif, 0, 0, 4, 1, 1);         // frame 1: all white, delay and disposal defaults
  control(gif, 2, false, 0, 0);      // frame 2: black at 1, then cleared
  block(gif, 1, 0, 1, 1, 0);
  control(gif, 0, true, 0, 7);       // frame 3: white at 2 over what frame 2 left
  block(gif, 2, 0, 1, 1, 1);
  gif.push_back(0x3B);
  QBDecodedImage image;
  ASSERT_TRUE(gif_decode(gif.data(), gif.size(), false, image));
  ASSERT_EQ(image.frame_count, 3u);
  EXPECT_EQ(image.frames[0].delay, 1);
  // Frame 2 states a delay of 0 and frame 1 has no control block at all; both read as 1.
  EXPECT_EQ(image.frames[1].delay, 1);
  EXPECT_EQ(image.frames[2].delay, 7);
  auto pixel = [&](uint32_t frame, uint32_t x) { return image_row32(*image.frames[frame].pixels, 0)[x]; };
  EXPECT_EQ(pixel(0, 1), 0xFFFFFFu);
  EXPECT_EQ(pixel(1, 1), 0u);
  EXPECT_EQ(pixel(1, 0), 0xFFFFFFu);
  // Disposal 2 cleared frame 2's rectangle to 0 under frame 3, whose mask starts
  // transparent and holds only its own opaque pixel.
  EXPECT_EQ(pixel(2, 1), 0u);
  EXPECT_EQ(pixel(2, 2), 0xFFFFFFu);
  // White in frames 1 and 2, this pixel is transparent in frame 3 and so reads 0, not the colour
  // beneath it.
  EXPECT_EQ(pixel(2, 0), 0u);
  EXPECT_EQ(image.frames[1].mask, nullptr);
  ASSERT_NE(image.frames[2].mask, nullptr);
  EXPECT_TRUE(image_bit(*image.frames[2].mask, 2, 0));
  EXPECT_FALSE(image_bit(*image.frames[2].mask, 0, 0));
}

TEST(Gif, RestoreToPreviousDrawsTheNextFrameOverTheOneBefore) {
  Bytes gif = screen(3, 1, true);
  block(gif, 0, 0, 3, 1, 1);
  // Disposal 3 takes frame 2's black pixel away again before frame 3 is drawn. Frame 2 itself
  // still shows it, while frame 3 has frame 1's white there.
  control(gif, 3, false, 0, 1);
  block(gif, 0, 0, 1, 1, 0);
  control(gif, 0, false, 0, 1);
  block(gif, 2, 0, 1, 1, 0);
  gif.push_back(0x3B);
  QBDecodedImage image;
  ASSERT_TRUE(gif_decode(gif.data(), gif.size(), false, image));
  ASSERT_EQ(image.frame_count, 3u);
  EXPECT_EQ(image_row32(*image.frames[1].pixels, 0)[0], 0u);
  EXPECT_EQ(image_row32(*image.frames[2].pixels, 0)[0], 0xFFFFFFu);
  EXPECT_EQ(image_row32(*image.frames[2].pixels, 0)[2], 0u);
}

TEST(Gif, BadStreamsEndDecodingAndKeepTheFramesMade) {
  // A minimum code size of 12 ends decoding after the first frame.
  Bytes gif = screen(2, 1, true);
  block(gif, 0, 0, 2, 1, 1);
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 12, 1, 0, 0});
  // A good image follows the bad one, so a decoder that skipped the bad one and went on would
  // count two frames.
  block(gif, 0, 0, 2, 1, 0);
  QBDecodedImage image;
  ASSERT_TRUE(gif_decode(gif.data(), gif.size(), false, image));
  EXPECT_EQ(image.frame_count, 1u);
  // A frame outside the screen ends decoding too.
  Bytes outside = screen(2, 1, true);
  // Left 1 plus width 2 reaches column 3 on a screen 2 wide.
  block(outside, 1, 0, 2, 1, 1);
  QBDecodedImage none;
  ASSERT_TRUE(gif_decode(outside.data(), outside.size(), false, none));
  EXPECT_EQ(none.frame_count, 0u);
  // Cut anywhere, a file never fails: it keeps what it decoded.
  for (size_t cut = 0; cut < gif.size(); ++cut) {
    QBDecodedImage part;
    EXPECT_TRUE(gif_decode(gif.data(), cut, false, part));
  }
  // A screen past the pixel limit is refused before anything is allocated.
  Bytes huge = screen(0xFF, 0xFF, false);
  // With both high bytes set the screen claims 65535 x 65535, over four thousand million pixels.
  huge[7] = 0xFF;
  huge[9] = 0xFF;
  QBDecodedImage big;
  EXPECT_FALSE(gif_decode(huge.data(), huge.size(), false, big));
}

TEST(Gif, WithoutATableTheDefaultPaletteColoursThePixels) {
  Bytes gif = screen(2, 1, false);
  block(gif, 0, 0, 2, 1, 1);
  gif.push_back(0x3B);
  QBDecodedImage image;
  ASSERT_TRUE(gif_decode(gif.data(), gif.size(), false, image));
  ASSERT_EQ(image.table.count, 2u);
  // Entry 2 of the default palette: 255, 255, 204.
  EXPECT_EQ(image_row32(*image.pixels, 0)[0], 0xFFFFCCu);
}

TEST(Gif, AnAnnouncedTransparentColourNoImageUsedLeavesTheTable) {
  Bytes gif = screen(2, 1, true);
  block(gif, 0, 0, 2, 1, 1);
  // No image follows this control block, and the one image before it uses index 1 throughout.
  // Index 0 then drops out of the table and white moves down to entry 0.
  control(gif, 0, true, 0, 1);
  gif.push_back(0x3B);
  QBDecodedImage image;
  ASSERT_TRUE(gif_decode(gif.data(), gif.size(), false, image));
  ASSERT_EQ(image.table.count, 1u);
  EXPECT_EQ(image.table.rgb(0), 0xFFFFFFu);
}

}  // namespace
