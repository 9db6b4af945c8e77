// PBM, PGM and PPM: a header of decimal numbers (with "#" comments), then plain text
// samples (P1-P3) or raw ones (P4-P6), two bytes big-endian above a maximum of 255.
#include <cstring>

#include "media/formats/readers.h"

namespace {

bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A cursor over the bytes after the two-byte signature, shared by the header and the samples.
class PnmInput {
 public:
  PnmInput(const uint8_t* data, uint64_t length) : at_(data), end_(data + length) {}

  // A decimal number after white space and comments; false at the end or at anything else.
  bool number(uint64_t& value) {
    // Repeats because a comment may be followed by more white space and further comments.
    for (;;) {
      while (at_ < end_ && is_space(*at_)) ++at_;
      if (at_ < end_ && *at_ == '#') {
        while (at_ < end_ && *at_ != '\n') ++at_;
        continue;
      }
      break;
    }
    if (at_ >= end_ || *at_ < '0' || *at_ > '9') return false;
    value = 0;
    while (at_ < end_ && *at_ >= '0' && *at_ <= '9') {
      // Further digits are consumed but no longer added, so the value stays under ten billion and
      // cannot overflow; the caller then refuses it as a size or clamps it as a sample.
      if (value < 1000000000) value = value * 10 + static_cast<uint64_t>(*at_ - '0');
      ++at_;
    }
    return true;
  }
  // The next 0 or 1 of a plain bitmap, passing over white space.
  bool bit(bool& value) {
    while (at_ < end_ && (is_space(*at_) || *at_ == '#')) {
      if (*at_ == '#') {
        while (at_ < end_ && *at_ != '\n') ++at_;
      } else {
        ++at_;
      }
    }
    if (at_ >= end_ || (*at_ != '0' && *at_ != '1')) return false;
    // Takes a single character, so digits may stand without blanks: 0110 is four pixels.
    value = *at_++ == '1';
    return true;
  }
  bool skipOne() {
    if (at_ >= end_) return false;
    ++at_;
    return true;
  }
  uint64_t left() const { return static_cast<uint64_t>(end_ - at_); }
  const uint8_t* at() const { return at_; }
  // Does not check the end; the caller must have compared left() beforehand.
  void advance(uint64_t count) { at_ += count; }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
};

}  // namespace

bool pnm_read(const uint8_t* data, uint64_t length, bool as_mask, QBDecodedImage& image) {
  if (length < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6') return false;
  const int kind = data[1] - '0';
  const bool bitmap = kind == 1 || kind == 4;
  if (as_mask && !bitmap) return false;
  PnmInput in(data + 2, length - 2);
  // A bitmap has no maximum in its header, and the 1 lets it pass the range check below.
  uint64_t width = 0, height = 0, maximum = 1;
  if (!in.number(width) || !in.number(height) || (!bitmap && !in.number(maximum))) return false;
  if (maximum == 0 || maximum > 65535 || width == 0 || height == 0 || !image_size_allowed(width, height))
    return false;
  // Exactly one byte separates the header from raw samples. Skipping all white space would swallow
  // samples that happen to have the value of a blank.
  if (kind >= 4 && !in.skipOne()) return false;
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  if (bitmap) {
    QBImageBufferPtr bits = image_make_buffer(1, w, h, 0);
    if (bits == nullptr) return false;
    if (kind == 4) {
      const uint64_t row = (width + 7) / 8;
      // Divides so that no product can overflow. At width 10 a row has 2 bytes, so 5 bytes left
      // make 2 whole rows and a height of 3 is refused.
      if (in.left() / row < height) return false;
      // Raw rows are padded to whole bytes with the leftmost pixel in the high bit, as in the
      // 1-bit buffer, so they are copied unchanged.
      for (uint32_t y = 0; y < h; ++y) memcpy(image_row8(*bits, y), in.at() + y * row, static_cast<size_t>(row));
    } else {
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          bool on = false;
          if (!in.bit(on)) return false;
          image_set_bit(*bits, x, y, on);
        }
    }
    image.width = static_cast<uint16_t>(w);
    image.height = static_cast<uint16_t>(h);
    if (as_mask) {
      image.mask = std::move(bits);
    } else {
      image.bitmap = std::move(bits);
    }
    return true;
  }
  const uint32_t samples = kind == 2 || kind == 5 ? 1 : 3;
  const uint32_t sample_bytes = maximum > 255 ? 2 : 1;
  // Covers every raw read in the loop below, which has no end check of its own. A row of 10 pixels
  // with three 2-byte samples needs 60 bytes.
  if (kind >= 5 && in.left() / (uint64_t{samples} * sample_bytes * w) < height) return false;
  QBImageBufferPtr pixels = image_make_buffer(32, w, h, 0);
  if (pixels == nullptr) return false;
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t* out = image_row32(*pixels, y);
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t value[3] = {0, 0, 0};
      for (uint32_t s = 0; s < samples; ++s) {
        uint64_t v = 0;
        if (kind >= 5) {
          const uint8_t* p = in.at();
          // The high byte comes first: 0x01 0x02 is 258.
          v = sample_bytes == 2 ? (uint64_t{p[0]} << 8) | p[1] : p[0];
          in.advance(sample_bytes);
        } else if (!in.number(v)) {
          return false;
        }
        // Keeps the scaled sample within 0 to 255 when the file exceeds its own maximum.
        if (v > maximum) v = maximum;
        // Scales to 255, rounding down: 512 of 1023 gives 130560 / 1023 = 127.
        value[s] = static_cast<uint32_t>(v * 255 / maximum);
      }
      out[x] = samples == 1 ? image_rgb(value[0], value[0], value[0]) : image_rgb(value[0], value[1], value[2]);
    }
  }
  image.width = static_cast<uint16_t>(w);
  image.height = static_cast<uint16_t>(h);
  image.pixels = std::move(pixels);
  return true;
}
