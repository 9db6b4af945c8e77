// BMP files and clipboard bitmaps: little-endian headers, rows bottom first (top first
// for a negative height), each padded to 4 bytes.
#include "media/formats/readers.h"

#include "core/base/byte_order.h"

namespace {

// Size of the colour arrays in read_bitmap; a header asking for more entries is refused before any
// are stored.
constexpr uint32_t kMaxPalette = 256;

// One channel of a bit-field pixel widened to 8 bits.
uint32_t field(uint32_t value, uint32_t mask) {
  // An empty mask has no lowest set bit, so the search below would never end; the channel counts
  // as 0.
  if (mask == 0) return 0;
  uint32_t shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  uint32_t bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
  uint32_t v = (value & mask) >> shift;
  // A wide channel keeps only its top 8 bits.
  if (bits >= 8) return v >> (bits - 8);
  // Repeat the bits from the top to fill 8.
  uint32_t out = 0;
  // With 5 bits and v = 22, the first pass gives 22 << 3 = 176 and the second adds 22 >> 2 = 5,
  // making 181. Full intensity 31 thus becomes 255, which a plain shift would miss.
  for (uint32_t filled = 8; filled > 0; filled = filled > bits ? filled - bits : 0) {
    out |= filled >= bits ? v << (filled - bits) : v >> (bits - filled);
  }
  return out & 0xFF;
}

// The header from `header` on (its size first), then the palette and the pixels at
// `pixels` (or right after the palette when 0). `end` bounds every read.
bool read_bitmap(const uint8_t* data, uint64_t length, uint64_t header, uint64_t pixels_at, bool file,
                 QBDecodedImage& image) {
  // The caller must pass `header` no greater than `length`, since the subtraction is unsigned.
  // Later checks keep `at` within `length` the same way before each advance.
  if (length - header < 4) return false;
  const uint32_t header_size = read_le32(data + header);
  if (header_size != kBmpCoreHeaderSize && header_size != kBmpInfoHeaderSize) return false;
  if (length - header < header_size) return false;
  const uint8_t* h = data + header;
  // 64 bits wide, so that negating the lowest 32-bit height cannot overflow.
  int64_t width = 0, height = 0;
  uint32_t planes = 0, bits = 0, compression = kBmpCompressionNone, used = 0;
  if (header_size == kBmpCoreHeaderSize) {
    width = read_le16(h + 4);
    height = read_le16(h + 6);
    planes = read_le16(h + 8);
    bits = read_le16(h + 10);
  } else {
    width = static_cast<int32_t>(read_le32(h + 4));
    height = static_cast<int32_t>(read_le32(h + 8));
    planes = read_le16(h + 12);
    bits = read_le16(h + 14);
    compression = read_le32(h + 16);
    used = read_le32(h + 32);
  }
  if (planes != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression != kBmpCompressionNone && !(compression == kBmpCompressionBitFields && (bits == 16 || bits == 32)))
    return false;
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || !image_size_allowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    return false;
  uint64_t at = header + header_size;
  // Masks used when the header brings none: 5 bits a channel for 16-bit pixels, 8 bits a channel
  // for 32-bit ones.
  uint32_t red_mask = 0x7C00, green_mask = 0x3E0, blue_mask = 0x1F;
  if (bits == 32) {
    red_mask = 0xFF0000;
    green_mask = 0xFF00;
    blue_mask = 0xFF;
  }
  // Three mask words sit between the header and the palette, so `at` must pass them before the
  // palette is read.
  if (compression == kBmpCompressionBitFields) {
    if (length - at < 12) return false;
    red_mask = read_le32(data + at);
    green_mask = read_le32(data + at + 4);
    blue_mask = read_le32(data + at + 8);
    at += 12;
  }
  const uint32_t entry = header_size == kBmpCoreHeaderSize ? 3 : 4;
  // A count of 0 means the full range for indexed depths, such as 16 colours at 4 bits, and no
  // palette for deeper ones. A deeper picture may still carry a palette, which has to be stepped
  // over.
  const uint64_t colors = used != 0 ? used : bits <= 8 ? (1u << bits) : 0;
  if (colors > kMaxPalette) return false;
  const uint64_t palette_size = colors * entry;
  if (length - at < palette_size) return false;
  uint8_t red[kMaxPalette] = {}, green[kMaxPalette] = {}, blue[kMaxPalette] = {};
  for (uint64_t i = 0; i < colors; ++i) {
    const uint8_t* p = data + at + i * entry;
    blue[i] = p[0];
    green[i] = p[1];
    red[i] = p[2];
  }
  at += palette_size;
  // In a file the stated pixel offset must match the end of the palette exactly; a gap or an
  // overlap is refused. A clipboard bitmap has no offset to compare.
  if (file && pixels_at != at) return false;
  // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 12 bytes.
  const uint64_t row_size = (uint64_t{bits} * static_cast<uint64_t>(width) + 31) / 32 * 4;
  // Dividing avoids a product that could overflow; row_size is at least 4 because width and bits
  // are positive.
  if ((length - at) / row_size < static_cast<uint64_t>(height)) return false;
  QBImageBufferPtr pixels = image_make_buffer(32, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0);
  if (pixels == nullptr) return false;
  for (uint32_t r = 0; r < height; ++r) {
    const uint8_t* row = data + at + uint64_t{r} * row_size;
    uint32_t* out = image_row32(*pixels, top_down ? r : static_cast<uint32_t>(height) - 1 - r);
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t index = 0;
      switch (bits) {
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
        case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: index = (row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0xF; break;
        case 8: index = row[x]; break;
        case 16: {
          const uint32_t v = read_le16(row + 2 * x);
          out[x] = image_rgb(field(v, red_mask), field(v, green_mask), field(v, blue_mask));
          // Goes on to the next pixel, past the palette lookup after the switch, which only
          // indexed depths reach.
          continue;
        }
        case 24: out[x] = image_rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); continue;
        default: {
          const uint32_t v = read_le32(row + 4 * x);
          out[x] = image_rgb(field(v, red_mask), field(v, green_mask), field(v, blue_mask));
          continue;
        }
      }
      // The palette may be shorter than the depth allows; an index beyond it gives black.
      out[x] = index < colors ? image_rgb(red[index], green[index], blue[index]) : 0;
    }
  }
  // `image` is first written here, so a refused bitmap leaves it unchanged.
  image.width = static_cast<uint16_t>(width);
  image.height = static_cast<uint16_t>(height);
  image.pixels = std::move(pixels);
  return true;
}

}  // namespace

bool bmp_read(const uint8_t* data, uint64_t length, QBDecodedImage& image) {
  if (length < kBmpFileHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
  if (!read_bitmap(data, length, kBmpFileHeaderSize, read_le32(data + 10), true, image)) return false;
  // Set only after the pixels were read; the hot spot comes from two signed words in the file
  // header.
  image.has_hot_spot = true;
  image.hot_x = static_cast<int16_t>(read_le16(data + 6));
  image.hot_y = static_cast<int16_t>(read_le16(data + 8));
  return true;
}

bool dib_read(const uint8_t* data, uint64_t length, QBDecodedImage& image) {
  return read_bitmap(data, length, 0, 0, false, image);
}
