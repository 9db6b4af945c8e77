/*
 * Reads and writes single pixels and scales whole images by nearest neighbour, directly on the
 * bytes of a QBImageBuffer. Single-pixel access goes through one bounds test before any byte is
 * touched. Scaling runs plane by plane and row by row: one Stepper picks the source row, a second
 * one inside the row functions picks the source pixel, and rows that repeat are copied from the
 * row above.
 */
#include "core/graphics/pixels.h"

#include <cstring>

namespace {

// Bytes a row needs to hold `count` pixels.
uint64_t row_bytes(uint64_t count, uint32_t bits) { return (count * bits + 7) / 8; }

// Also demands that pixel x ends within its row's bytes, whatever the width says: at 1 bit per
// pixel and 2 bytes per line, x = 16 needs (17 + 7) / 8 = 3 bytes and is refused.
bool inside(const QBImageBuffer& image, int32_t x, int32_t y) {
  return image.data != nullptr && x >= 0 && y >= 0 && x < image.width && y < image.height &&
         row_bytes(static_cast<uint64_t>(x) + 1, image.bits_per_pixel) <= image.bytes_per_line;
}

const uint8_t* row_of(const QBImageBuffer& image, int32_t y) {
  return image.data + static_cast<size_t>(y) * image.bytes_per_line;
}

// Error-term stepping of nearest-neighbour scaling: the source index for each
// destination index, with no division and no rounding drift.
class Stepper {
 public:
  // The destination must not be 0, or the loop in step would never end; image_scale returns before
  // it builds a Stepper for an empty destination.
  Stepper(uint32_t source, uint32_t destination) : source_(source), destination_(destination) {}
  uint32_t index() const { return index_; }
  // After k steps the index is k * source / destination rounded down, so it stays below source for
  // each valid destination index. Source 2 and destination 5 give 0, 0, 0, 1, 1.
  void step() {
    error_ += source_;
    while (error_ >= destination_) {
      error_ -= destination_;
      ++index_;
    }
  }

 private:
  uint64_t source_;
  uint64_t destination_;
  uint64_t error_ = 0;
  uint32_t index_ = 0;
};

template <size_t kBytes>
void scale_bytes_row(const uint8_t* source, uint8_t* destination, uint32_t source_width,
                     uint32_t destination_width) {
  Stepper x(source_width, destination_width);
  for (uint32_t dx = 0; dx < destination_width; ++dx) {
    memcpy(destination + static_cast<size_t>(dx) * kBytes,
           source + static_cast<size_t>(x.index()) * kBytes, kBytes);
    x.step();
  }
}

void scale_bits_row(const uint8_t* source, uint8_t* destination, uint32_t source_width,
                    uint32_t destination_width) {
  Stepper x(source_width, destination_width);
  uint8_t byte = 0;
  for (uint32_t dx = 0; dx < destination_width; ++dx) {
    uint32_t sx = x.index();
    // The leftmost pixel sits in the highest bit: sx = 10 is byte 1, shifted right by 7 - 2 = 5.
    uint32_t bit = (source[sx >> 3] >> (7 - (sx & 7))) & 1;
    byte = static_cast<uint8_t>(byte | (bit << (7 - (dx & 7))));
    if ((dx & 7) == 7) {
      destination[dx >> 3] = byte;
      byte = 0;
    }
    x.step();
  }
  // A width that is not a multiple of 8 leaves a started byte; its unused low bits are written as
  // 0.
  if ((destination_width & 7) != 0) destination[destination_width >> 3] = byte;
}

void scale_row(const uint8_t* source, uint8_t* destination, uint32_t source_width,
               uint32_t destination_width, uint32_t bits) {
  switch (bits) {
    case 1:
      scale_bits_row(source, destination, source_width, destination_width);
      break;
    case 8:
      scale_bytes_row<1>(source, destination, source_width, destination_width);
      break;
    case 16:
      scale_bytes_row<2>(source, destination, source_width, destination_width);
      break;
    default:
      scale_bytes_row<4>(source, destination, source_width, destination_width);
      break;
  }
}

bool can_scale(uint32_t bits) { return bits == 1 || bits == 8 || bits == 16 || bits == 32; }

// The data holds every row of the image at its full width.
bool rows_hold_width(const QBImageBuffer& image) {
  return image.data != nullptr &&
         row_bytes(image.width, image.bits_per_pixel) <= image.bytes_per_line;
}

}  // namespace

uint32_t image_get_pixel(const QBImageBuffer& image, int32_t x, int32_t y) {
  uint32_t bits = image.bits_per_pixel;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 32) {
    return 0;
  }
  if (!inside(image, x, y)) return 0;
  const uint8_t* row = row_of(image, y);
  switch (bits) {
    case 1: {
      uint64_t plane_size = imagebuffer_plane_size(image);
      uint32_t planes = imagebuffer_planes(image);
      uint32_t shift = 7 - (x & 7);
      uint32_t value = 0;
      // The first plane ends up as the highest bit of the value: planes holding 1, 0 and 1 give 5.
      for (uint32_t plane = 0; plane < planes; ++plane) {
        uint8_t byte = row[static_cast<size_t>(plane * plane_size) + static_cast<size_t>(x >> 3)];
        value = (value << 1) | ((byte >> shift) & 1);
      }
      return value;
    }
    case 2:
      // Here the leftmost pixel sits in the lowest bits, the reverse of the 1-bit case: x = 5 is
      // byte 1, shifted right by 2.
      return (row[x >> 2] >> ((x & 3) * 2)) & 3;
    case 4:
      return (row[x >> 1] >> ((x & 1) * 4)) & 0xF;
    case 8:
      return row[x];
    case 16: {
      uint16_t value;
      memcpy(&value, row + static_cast<size_t>(x) * 2, sizeof value);
      return value;
    }
    default: {
      uint32_t value;
      memcpy(&value, row + static_cast<size_t>(x) * 4, sizeof value);
      return value;
    }
  }
}

bool image_set_pixel(QBImageBuffer& image, int32_t x, int32_t y, uint32_t value) {
  uint32_t bits = image.bits_per_pixel;
  if (bits != 1 && bits != 8 && bits != 16 && bits != 32) {
    return false;
  }
  if (!inside(image, x, y)) return false;
  uint8_t* row = image.data + static_cast<size_t>(y) * image.bytes_per_line;
  switch (bits) {
    case 1: {
      uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
      if (value != 0) {
        row[x >> 3] |= mask;
      } else {
        row[x >> 3] &= static_cast<uint8_t>(~mask);
      }
      break;
    }
    case 8:
      row[x] = static_cast<uint8_t>(value);
      break;
    case 16: {
      uint16_t narrow = static_cast<uint16_t>(value);
      memcpy(row + static_cast<size_t>(x) * 2, &narrow, sizeof narrow);
      break;
    }
    default:
      memcpy(row + static_cast<size_t>(x) * 4, &value, sizeof value);
      break;
  }
  return true;
}

bool image_scale(const QBImageBuffer& source, QBImageBuffer& destination) {
  uint32_t bits = source.bits_per_pixel;
  if (!can_scale(bits) || destination.bits_per_pixel != bits) return false;
  // This comes before the source tests, so an empty destination succeeds even when the source is
  // empty or has no data.
  if (destination.width == 0 || destination.height == 0) return true;
  if (source.width == 0 || source.height == 0) return false;
  if (!rows_hold_width(source) || !rows_hold_width(destination)) return false;

  // Only the planes both images have are scaled; further destination planes keep their contents.
  uint32_t planes = imagebuffer_planes(source);
  if (imagebuffer_planes(destination) < planes) planes = imagebuffer_planes(destination);
  uint64_t source_plane = imagebuffer_plane_size(source);
  uint64_t destination_plane = imagebuffer_plane_size(destination);
  size_t line = destination.bytes_per_line;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    const uint8_t* source_base = source.data + static_cast<size_t>(plane * source_plane);
    uint8_t* destination_base = destination.data + static_cast<size_t>(plane * destination_plane);
    Stepper y(source.height, destination.height);
    // No index equals -1, so row 0 is always scaled afresh and the copy below never reads in front
    // of the plane.
    int64_t previous = -1;
    for (uint32_t dy = 0; dy < destination.height; ++dy) {
      uint8_t* row = destination_base + dy * line;
      if (static_cast<int64_t>(y.index()) == previous) {
        memcpy(row, row - line, line);  // a repeated source row
      } else {
        scale_row(source_base + static_cast<size_t>(y.index()) * source.bytes_per_line, row,
                  source.width, destination.width, bits);
        previous = y.index();
      }
      y.step();
    }
  }
  return true;
}
