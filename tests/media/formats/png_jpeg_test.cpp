// PNG and JPEG through their libraries: transparency, the alpha image, what the
// encoders write and the data that the decoders refuse.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "core/base/memory.h"
#include "media/formats/jpeg_codec.h"
#include "media/formats/png_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A PNG written by libpng itself from rows of the colour type.
Bytes make_png(uint32_t width, uint32_t height, int color_type, int depth, const std::vector<Bytes>& rows,
               const std::vector<png_color>& palette = {}, const std::vector<png_byte>& trans = {}) {
  // Each row must hold exactly the bytes that width, depth and colour type call for, since libpng
  // gets a bare pointer and reads that many. `trans` is meant for palette images: one alpha per
  // entry, counted from entry 0.
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, depth, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The palette and its alphas have to be set before png_write_info, which writes the chunks that
  // precede the pixel data.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!trans.empty()) png_set_tRNS(png, info, trans.data(), static_cast<int>(trans.size()), nullptr);
  png_write_info(png, info);
  for (const Bytes& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

uint32_t pixel(const QBDecodedImage& image, uint32_t x, uint32_t y) { return image_row32(*image.pixels, y)[x]; }

TEST(Png, APaletteEntryOfAlphaZeroIsTransparent) {
  const std::vector<png_color> palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // Entries 1 and 3 have alpha 0 and the others 255. With no value in between, a one-bit mask says
  // it all and no alpha image is made.
  const Bytes png = make_png(4, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2, 3}}, palette, {255, 0, 255, 0});
  QBDecodedImage image;
  ASSERT_TRUE(png_decode(png.data(), png.size(), 2.2, image));
  EXPECT_TRUE(image.indexed);
  EXPECT_EQ(image.table.count, 4u);
  ASSERT_NE(image.mask, nullptr);
  EXPECT_TRUE(image_bit(*image.mask, 0, 0));
  EXPECT_FALSE(image_bit(*image.mask, 1, 0));
  EXPECT_FALSE(image_bit(*image.mask, 3, 0));
  EXPECT_EQ(pixel(image, 2, 0), 0x00FF00u);
  // Entry 3 is blue in the palette, but a transparent pixel reads 0.
  EXPECT_EQ(pixel(image, 3, 0), 0u);
  EXPECT_EQ(image.alpha, nullptr);
  // A partial alpha takes the alpha image.
  const Bytes partial = make_png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, palette, {128, 255});
  QBDecodedImage blended;
  ASSERT_TRUE(png_decode(partial.data(), partial.size(), 2.2, blended));
  ASSERT_NE(blended.alpha, nullptr);
  EXPECT_EQ(image_row8(*blended.alpha, 0)[0], 128);
  EXPECT_EQ(pixel(blended, 1, 0), 0xFF0000u);
}

TEST(Png, AlphaOfOnlyZeroAndFullKeepsAMaskAndGreyDecodesRight) {
  // Two pixels: 10, 20, 30 at full alpha and 1, 2, 3 at alpha 0.
  const Bytes rgba = make_png(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{10, 20, 30, 255, 1, 2, 3, 0}});
  QBDecodedImage image;
  ASSERT_TRUE(png_decode(rgba.data(), rgba.size(), 2.2, image));
  ASSERT_NE(image.mask, nullptr);
  EXPECT_EQ(image.alpha, nullptr);
  EXPECT_EQ(pixel(image, 0, 0), 0x0A141Eu);
  EXPECT_FALSE(image_bit(*image.mask, 1, 0));
  // Grey with alpha and 16-bit grey take the colour way.
  const Bytes grey_alpha = make_png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{0x40, 0x80}});
  QBDecodedImage ga;
  ASSERT_TRUE(png_decode(grey_alpha.data(), grey_alpha.size(), 2.2, ga));
  // The grey comes back as stored, not multiplied by its alpha of 0x80.
  EXPECT_EQ(pixel(ga, 0, 0), 0x404040u);
  ASSERT_NE(ga.alpha, nullptr);
  EXPECT_EQ(image_row8(*ga.alpha, 0)[0], 0x80);
  const Bytes grey16 = make_png(2, 1, PNG_COLOR_TYPE_GRAY, 16, {{0xFF, 0xFF, 0x12, 0x34}});
  QBDecodedImage g16;
  ASSERT_TRUE(png_decode(grey16.data(), grey16.size(), 2.2, g16));
  EXPECT_EQ(pixel(g16, 0, 0), 0xFFFFFFu);
  // PNG stores 16-bit samples high byte first, so this one is 0x1234. Dropping the low byte gives
  // 0x12, and so does scaling: 4660 / 257 is about 18.1.
  EXPECT_EQ(pixel(g16, 1, 0), 0x121212u);
  EXPECT_EQ(g16.mask, nullptr);
}

TEST(Png, DataEndingEarlyGivesNoPixels) {
  const Bytes png = make_png(3, 3, PNG_COLOR_TYPE_RGB, 8, {Bytes(9, 7), Bytes(9, 8), Bytes(9, 9)});
  // Steps of 7 sample the cuts, and the last falls 2 to 8 bytes before the end, inside the 12-byte
  // end chunk. All the pixel data is there by then, and the file is still refused.
  for (size_t cut = 0; cut + 1 < png.size(); cut += 7) {
    QBDecodedImage image;
    EXPECT_FALSE(png_decode(png.data(), cut, 2.2, image)) << cut;
    EXPECT_EQ(image.pixels, nullptr);
  }
}

TEST(Png, AChunkThatClaimsMoreThanTheFileHoldsIsRefused) {
  // The signature and the header of a real file, then a text chunk that claims a
  // gigabyte: the library would make room for all of it before finding the data short.
  const Bytes png = make_png(1, 1, PNG_COLOR_TYPE_RGB, 8, {Bytes(3, 7)});
  // 8 bytes of signature and 25 of header chunk: length, type, 13 bytes of data and checksum.
  Bytes file(png.begin(), png.begin() + 33);
  // The length field says 0x3FFFFFFF, and three bytes of data follow.
  const Bytes chunk = {0x3F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't', 'a', 0, 'b'};
  file.insert(file.end(), chunk.begin(), chunk.end());
  // Taken just before the decode, so that an equal count afterwards shows the refusal gave back
  // each engine block it took.
  const uint64_t live = engine_live_blocks();
  QBDecodedImage image;
  EXPECT_FALSE(png_decode(file.data(), file.size(), 2.2, image));
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(engine_live_blocks(), live);
}

TEST(Png, EncodedImagesDecodeToTheirPixels) {
  QBImageBufferPtr pixels = image_make_buffer(32, 5, 3, 0);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x) image_row32(*pixels, y)[x] = x * 0x102030 + y;
  QBImageBufferPtr mask = image_make_buffer(1, 5, 3, 0xFF);
  image_set_bit(*mask, 4, 2, false);
  QBPngSource source;
  source.pixels = pixels.get();
  source.mask = mask.get();
  // Encoder and decoder get the same screen gamma, so the values must come back exactly and not
  // merely close.
  source.screen_gamma = 1.0 / 0.45;
  QBImageBytes out;
  ASSERT_TRUE(png_encode(source, out));
  QBDecodedImage image;
  ASSERT_TRUE(png_decode(out.data(), out.length(), 1.0 / 0.45, image));
  ASSERT_NE(image.mask, nullptr);
  EXPECT_FALSE(image_bit(*image.mask, 4, 2));
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x)
      if (x != 4 || y != 2) {
        // The masked pixel (4, 2) is left out, because its colour need not survive; its mask bit
        // was checked above.
        EXPECT_EQ(pixel(image, x, y), x * 0x102030 + y) << x << "," << y;
      }
  // A palette image with a mask gets a white transparent entry past its colours.
  QBColorTable table;
  table.add(1, 2, 3);
  table.add(4, 5, 6);
  QBImageBufferPtr index = image_make_buffer(32, 2, 1, 0);
  image_row32(*index, 0)[1] = 1;
  QBImageBufferPtr one = image_make_buffer(1, 2, 1, 0xFF);
  // Pixel 0 is masked, so it moves from colour 0 to the added entry and the table grows from two
  // entries to three. Pixel 1 keeps colour 4, 5, 6.
  image_set_bit(*one, 0, 0, false);
  QBPngSource palette;
  palette.pixels = index.get();
  palette.table = &table;
  palette.mask = one.get();
  QBImageBytes indexed;
  ASSERT_TRUE(png_encode(palette, indexed));
  QBDecodedImage back;
  ASSERT_TRUE(png_decode(indexed.data(), indexed.length(), 2.2, back));
  EXPECT_TRUE(back.indexed);
  EXPECT_EQ(back.table.count, 3u);
  EXPECT_FALSE(image_bit(*back.mask, 0, 0));
  EXPECT_EQ(pixel(back, 1, 0), 0x040506u);
}

TEST(Jpeg, EncodesIntoGrowingMemoryAndDecodesBack) {
  QBImageBufferPtr pixels = image_make_buffer(32, 64, 48, 0);
  // The factors keep both ramps within a byte: 63 * 4 = 252 and 47 * 5 = 235.
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 64; ++x) image_row32(*pixels, y)[x] = image_rgb(x * 4, y * 5, 128);
  QBImageBytes out;
  // Far too small on purpose, so the encoder has to enlarge the buffer while it writes; the length
  // check below shows that it went past this size.
  ASSERT_TRUE(out.reserve(16));
  ASSERT_TRUE(jpeg_encode(*pixels, nullptr, 100, out));
  ASSERT_GT(out.length(), 100u);
  // FF D9 is the JPEG end marker. Finding it in the last two bytes shows that the final part of
  // the data was flushed and the length is right.
  EXPECT_EQ(out.data()[out.length() - 2], 0xFF);
  EXPECT_EQ(out.data()[out.length() - 1], 0xD9);
  QBDecodedImage image;
  ASSERT_TRUE(jpeg_decode(out.data(), out.length(), image));
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 48);
  const uint32_t got = pixel(image, 10, 10);
  // Pixel (10, 10) went in as 40, 50, 128. JPEG loses a little even at quality 100, hence the
  // margin of 4.
  EXPECT_NEAR(static_cast<int>((got >> 16) & 0xFF), 40, 4);
  EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), 50, 4);
  // Cut short, the data reads as if it ended there: pixels or a clean refusal.
  const size_t whole = static_cast<size_t>(out.length());
  for (size_t cut : {size_t{0}, size_t{2}, size_t{20}, whole / 2, whole - 2}) {
    QBDecodedImage part;
    // The result is ignored because either answer is allowed; the point is that the call returns
    // for each cut. The last cut removes just the end marker.
    jpeg_decode(out.data(), cut, part);
  }
  // Starts with the real JPEG start marker, so looking at the first two bytes is not enough to
  // refuse it.
  const std::string junk = "\xFF\xD8 this is no JPEG at all, only words";
  QBDecodedImage none;
  EXPECT_FALSE(jpeg_decode(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), none));
  EXPECT_EQ(none.pixels, nullptr);
}

}  // namespace
