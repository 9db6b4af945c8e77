// The readers of BMP, PNM, XBM and XPM files, from files built byte by byte.
#include "media/formats/readers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory.h"

namespace {

// Builds files in little-endian order, and each call returns the object so that fields can be
// chained as they lie in the file. u8 keeps the low byte of what it gets: u16(0xF800) appends 00
// F8.
struct Bytes {
  std::string data;
  Bytes& u8(uint32_t v) {
    data.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& u16(uint32_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
};

// A BMP of the header size, bits and palette entries, with `pixels` as row bytes.
std::string bmp(int32_t width, int32_t height, uint32_t bits, uint32_t palette, const std::string& pixels,
                uint32_t compression = 0, int32_t offset_delta = 0, uint16_t hot_x = 0, uint16_t hot_y = 0) {
  // Compression 3 means bit fields: three 32-bit colour masks stand between the header and the
  // palette.
  const uint32_t masks = compression == 3 ? 12 : 0;
  // Two palette entries without masks give 14 + 40 + 8 = 62. offset_delta changes the offset the
  // file states but not where the pixels are, which makes the two disagree.
  const uint32_t offset = 14 + 40 + masks + palette * 4 + static_cast<uint32_t>(offset_delta);
  Bytes b;
  // The hot spot goes into the two reserved words between the file size and the pixel offset.
  b.u8('B').u8('M').u32(offset + static_cast<uint32_t>(pixels.size())).u16(hot_x).u16(hot_y).u32(offset);
  // A negative height is stored as its two's complement, which is how a BMP marks rows that run
  // top-down.
  b.u32(40).u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height)).u16(1).u16(bits).u32(compression);
  b.u32(0).u32(0).u32(0).u32(palette).u32(0);
  // 5-6-5 colour, one more green bit than the 5-5-5 layout used without masks.
  if (compression == 3) b.u32(0xF800).u32(0x7E0).u32(0x1F);
  // Entries are blue, green, red and a filler byte. Entry 0 is black and entry 1 white, so two
  // entries make a black and white palette.
  for (uint32_t i = 0; i < palette; ++i) b.u8(i == 1 ? 255 : 0).u8(i == 1 ? 255 : 0).u8(i == 1 ? 255 : i).u8(0);
  // Rows are appended as given, so the caller pads each one to a multiple of 4 bytes.
  return b.data + pixels;
}

// For images with colour pixels; plain bitmaps are checked through `bitmap` or `mask` instead.
uint32_t pixel(const QBDecodedImage& image, uint32_t x, uint32_t y) { return image_row32(*image.pixels, y)[x]; }

bool read_bmp(const std::string& file, QBDecodedImage& image) {
  return bmp_read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image);
}

TEST(Bmp, ReadsPalettesAndTrueColourRowsBottomFirst) {
  // 2 x 2, 8 bits: rows of 4 bytes, the bottom row first.
  QBDecodedImage image;
  // The explicit length matters: the literal holds zero bytes, and without it the string would end
  // at the first. The first row, 01 00, belongs to y = 1, which makes (0, 1) and (1, 0) white.
  ASSERT_TRUE(read_bmp(bmp(2, 2, 8, 2, std::string("\x01\x00\x00\x00\x00\x01\x00\x00", 8), 0, 0, 3, 5), image));
  EXPECT_EQ(pixel(image, 0, 1), 0xFFFFFFu);
  EXPECT_EQ(pixel(image, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(pixel(image, 0, 0), 0u);
  EXPECT_TRUE(image.has_hot_spot);
  EXPECT_EQ(image.hot_x, 3);
  EXPECT_EQ(image.hot_y, 5);
  // A negative height is top-down.
  QBDecodedImage top;
  // The same bytes as above, so the first row now lands at y = 0.
  ASSERT_TRUE(read_bmp(bmp(2, -2, 8, 2, std::string("\x01\x00\x00\x00\x00\x01\x00\x00", 8)), top));
  EXPECT_EQ(pixel(top, 0, 0), 0xFFFFFFu);
  // 1 bit with a black, white palette: 1 bits are white.
  QBDecodedImage one;
  // 0xA0 is 1010 0000, read from the high bit: white, black, white.
  ASSERT_TRUE(read_bmp(bmp(3, 1, 1, 2, std::string("\xA0\x00\x00\x00", 4)), one));
  EXPECT_EQ(pixel(one, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(pixel(one, 1, 0), 0u);
  // 16 bits are 5-5-5 colour; 32 bits are blue, green, red and a byte passed over.
  QBDecodedImage five;
  // The values are 0x7C00 and 0x001F, full red and full blue; the five-bit maximum 31 has to widen
  // to 255, not to 248.
  ASSERT_TRUE(read_bmp(bmp(2, 1, 16, 0, std::string("\x00\x7C\x1F\x00", 4)), five));
  EXPECT_EQ(pixel(five, 0, 0), 0xFF0000u);
  EXPECT_EQ(pixel(five, 1, 0), 0x0000FFu);
  QBDecodedImage fields;
  // 0x07E0 fills the green mask exactly. Read as 5-5-5 its top bit would fall into red, so pure
  // green shows that the file's masks were used.
  ASSERT_TRUE(read_bmp(bmp(1, 1, 16, 0, std::string("\xE0\x07\x00\x00", 4), 3), fields));
  EXPECT_EQ(pixel(fields, 0, 0), 0x00FF00u);
  QBDecodedImage bgrx;
  ASSERT_TRUE(read_bmp(bmp(1, 1, 32, 0, std::string("\x10\x20\x30\x99", 4)), bgrx));
  EXPECT_EQ(pixel(bgrx, 0, 0), 0x302010u);
}

TEST(Bmp, RefusesWhatItCannotRead) {
  QBDecodedImage image;
  const std::string row("\x01\x00\x00\x00", 4);
  // The stated offset is 66, while the pixels start at 62.
  EXPECT_FALSE(read_bmp(bmp(1, 1, 8, 2, row, 0, 4), image));        // offset not right after the palette
  EXPECT_FALSE(read_bmp(bmp(1, 1, 8, 300, row), image));            // more than 256 entries
  EXPECT_FALSE(read_bmp(bmp(1, 1, 8, 2, row, 1), image));           // compressed
  EXPECT_FALSE(read_bmp(bmp(1, 1, 8, 2, row, 3), image));           // bit fields of 8 bits
  // Four rows of 4 bytes need 16, and one row is there.
  EXPECT_FALSE(read_bmp(bmp(4, 4, 8, 2, row), image));              // rows missing
  const std::string good = bmp(1, 1, 8, 2, row);
  // The whole file is 14 + 40 + 8 + 4 = 66 bytes, and each shorter length is tried, the empty file
  // included.
  for (size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(read_bmp(good.substr(0, cut), image)) << cut;
  // An OS/2 header of 16 x 8.
  Bytes os2;
  // This older header takes 12 bytes with 16-bit sizes, and its palette entries are 3 bytes
  // without filler, hence 6 for two colours. The file size field is 0, which the reader accepts.
  os2.u8('B').u8('M').u32(0).u16(0).u16(0).u32(14 + 12 + 6).u32(12).u16(16).u16(8).u16(1).u16(1);
  os2.u8(0).u8(0).u8(0).u8(255).u8(255).u8(255);
  // 16 pixels of 1 bit take 2 bytes, padded to 4 in each of the 8 rows.
  os2.data += std::string(8 * 4, '\0');
  QBDecodedImage small;
  ASSERT_TRUE(read_bmp(os2.data, small));
  EXPECT_EQ(small.width, 16);
  EXPECT_EQ(small.height, 8);
}

bool read_pnm(const std::string& file, QBDecodedImage& image, bool mask = false) {
  return pnm_read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), mask, image);
}

TEST(Pnm, ReadsEveryKindAndItsMaximum) {
  QBDecodedImage grey;
  ASSERT_TRUE(read_pnm("P2\n# a comment\n2 1\n15\n15 20\n", grey));
  EXPECT_EQ(pixel(grey, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(pixel(grey, 1, 0), 0xFFFFFFu);  // clamped to the maximum
  QBDecodedImage raw;
  // A maximum above 255 makes each sample two bytes, high byte first.
  ASSERT_TRUE(read_pnm(std::string("P6\n1 1\n65535\n\xFF\xFF\x00\x00\x80\x00", 19), raw));
  // The blue sample 0x8000 scales to 32768 * 255 / 65535 = 127, rounded down.
  EXPECT_EQ(pixel(raw, 0, 0), 0xFF0000u | (0x8000u * 255 / 65535) );
  QBDecodedImage bits;
  ASSERT_TRUE(read_pnm("P1\n3 1\n1 0 1\n", bits));
  ASSERT_NE(bits.bitmap, nullptr);
  EXPECT_TRUE(image_bit(*bits.bitmap, 0, 0));
  EXPECT_FALSE(image_bit(*bits.bitmap, 1, 0));
  QBDecodedImage packed;
  // Each packed row starts on a new byte, so 9 pixels take two; pixel 8 is the high bit of the
  // second.
  ASSERT_TRUE(read_pnm(std::string("P4\n9 1\n\x80\x80", 10), packed));
  EXPECT_TRUE(image_bit(*packed.bitmap, 8, 0));
  QBDecodedImage mask;
  // When a mask is asked for, the bits go to `mask`, and a 1 in the file is an opaque pixel.
  ASSERT_TRUE(read_pnm("P1\n2 1\n0 1\n", mask, true));
  ASSERT_NE(mask.mask, nullptr);
  EXPECT_TRUE(image_bit(*mask.mask, 1, 0));
  QBDecodedImage refused;
  // A maximum of 0 leaves nothing to scale by. The next two files are short of samples: 2 of 4,
  // then 2 of 3.
  EXPECT_FALSE(read_pnm("P2\n1 1\n0\n0\n", refused));
  EXPECT_FALSE(read_pnm("P5\n2 2\n255\nab", refused));
  EXPECT_FALSE(read_pnm("P3\n1 1\n255\n1 2\n", refused, true));
}

TEST(Xbm, ReadsTheHeaderAndTheLeastSignificantBitFirst) {
  const std::string file =
      "#define icon_width 10\n#define icon_height 2\n#define icon_x_hot 4\n"
      "static char icon_bits[] = {\n 0x01, 0x02, 0xff, 0x03 };\n";
  QBDecodedImage image;
  ASSERT_TRUE(xbm_read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image));
  // The name is what stands before `_width` in the defines.
  EXPECT_STREQ(image.name, "icon");
  EXPECT_EQ(image.width, 10);
  EXPECT_EQ(image.hot_x, 4);
  // The file gives x_hot but no y_hot, and the reader fills in 1, which is half the height of 2.
  EXPECT_EQ(image.hot_y, 1);
  EXPECT_TRUE(image_bit(*image.bitmap, 0, 0));
  EXPECT_FALSE(image_bit(*image.bitmap, 1, 0));
  // Ten pixels take two bytes per row, so 0x02 in the second byte is bit 1, pixel 8 + 1 = 9.
  EXPECT_TRUE(image_bit(*image.bitmap, 9, 0));
  EXPECT_TRUE(image_bit(*image.bitmap, 9, 1));
  const std::string bad = "static char x_bits[] = {0};\n";
  QBDecodedImage none;
  EXPECT_FALSE(xbm_read(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), none));
  // Eight by two needs two bytes, and the array holds one.
  const std::string short_data = "#define a_width 8\n#define a_height 2\nstatic char a_bits[] = {0x01};\n";
  EXPECT_FALSE(xbm_read(reinterpret_cast<const uint8_t*>(short_data.data()), short_data.size(), none));
  // The data may follow the brace on the bits line itself.
  const std::string one_line = "#define b_width 8\n#define b_height 2\nstatic char b_bits[] = {0x01,0x80};\n";
  QBDecodedImage packed;
  ASSERT_TRUE(xbm_read(reinterpret_cast<const uint8_t*>(one_line.data()), one_line.size(), packed));
  EXPECT_TRUE(image_bit(*packed.bitmap, 0, 0));
  EXPECT_FALSE(image_bit(*packed.bitmap, 7, 0));
  EXPECT_TRUE(image_bit(*packed.bitmap, 7, 1));
}

bool read_xpm(const std::string& file, QBDecodedImage& image) {
  return xpm_read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image);
}

TEST(Xpm, ReadsColoursByTheirBestKey) {
  // The header reads width 4, height 1, 4 colours, 2 characters per pixel, so the row "aabbccZZ"
  // is four keys. `aa` has both a mono and a colour value, and the colour one wins.
  const std::string file =
      "/* XPM */\nstatic char * x[] = {\n\"4 1 4 2\",\n"
      "\"aa m black c red\",\n\"bb c None\",\n\"cc c dark green\",\n\"dd s name m #0000FF\",\n"
      "\"aabbccZZ\"};\n";
  QBDecodedImage image;
  ASSERT_TRUE(read_xpm(file, image));
  EXPECT_EQ(pixel(image, 0, 0), 0xFF0000u);
  ASSERT_NE(image.mask, nullptr);
  EXPECT_FALSE(image_bit(*image.mask, 1, 0));
  // The colour name has a space in it; were it cut at the first word, this pixel could lose its
  // colour.
  EXPECT_TRUE(image_bit(*image.mask, 2, 0));
  EXPECT_FALSE(image_bit(*image.mask, 3, 0));  // a key not in the list
  QBDecodedImage refused;
  // Refused in turn: nine characters per pixel, a colour with just a symbolic name and no value,
  // and one row where two are declared.
  EXPECT_FALSE(read_xpm("/* XPM */\nstatic char * x[] = {\n\"1 1 1 9\",\n\"aaaaaaaaa c red\",\n\"aaaaaaaaa\"};\n",
                        refused));
  EXPECT_FALSE(read_xpm("/* XPM */\nstatic char * x[] = {\n\"1 1 1 1\",\n\"a s only\",\n\"a\"};\n", refused));
  EXPECT_FALSE(read_xpm("/* XPM */\nstatic char * x[] = {\n\"2 2 1 1\",\n\"a c red\",\n\"aa\"};\n", refused));
  // More colours than the file has room for are refused before anything is made.
  engine_fail_allocations_from(1);
  EXPECT_FALSE(read_xpm("/* XPM */\nstatic char * x[] = {\n\"1 1 900000 1\",\n\"a c red\",\n\"a\"};\n", refused));
  EXPECT_EQ(engine_refused_allocations(), 0u);
  // Switches the refusals off again, after the count is read, so that later tests can allocate.
  engine_fail_allocations_from(0);
}

}  // namespace
