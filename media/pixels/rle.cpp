/*
 * Packs bytes or 32-bit pixels into runs and literals of at most 127 units and unpacks them again.
 * The encoders walk the input once: two equal neighbours start a run, and anything else starts a
 * literal that ends where a run could begin. The decoders check both the input left and the room
 * left, so a stream cut short gives fewer units, which the caller sees only in the count answered.
 */
#include "media/pixels/rle.h"

#include "core/base/byte_order.h"
#include "core/graphics/imagebuffer.h"

#include <cstring>

namespace {

constexpr uint64_t kMaxPacket = 127;
constexpr uint8_t kRunBit = 0x80;

bool append_pixel(uint32_t pixel, QBImageBytes& output) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(pixel >> 24), static_cast<uint8_t>(pixel >> 16),
                            static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)};
  return output.append(bytes, 4);
}

}  // namespace

bool image_rle_encode(const uint8_t* input, uint64_t count, QBImageBytes& output) {
  // Leaves room for input that grows when coded: the three bytes a b b become the four bytes 01 a
  // 82 b.
  if (!output.reserve(output.length() + count + count / 2 + 2)) return false;
  uint64_t i = 0;
  while (i < count) {
    // For example, 5 5 5 7 8 8 becomes 83 05, 01 07, 82 08.
    if (i + 1 < count && input[i] == input[i + 1]) {
      // The control byte has seven bits for the count, so 300 equal bytes become runs of 127, 127
      // and 46.
      uint64_t run = 2;
      while (run < kMaxPacket && i + run < count && input[i + run] == input[i]) ++run;
      if (!output.appendByte(static_cast<uint8_t>(kRunBit | run)) || !output.appendByte(input[i])) return false;
      i += run;
      continue;
    }
    uint64_t literal = 1;
    // Stops in front of a pair, which the next turn codes as a run. The last byte has no neighbour
    // to pair with and joins the literal.
    while (literal < kMaxPacket && i + literal < count &&
           !(i + literal + 1 < count && input[i + literal] == input[i + literal + 1])) {
      ++literal;
    }
    if (!output.appendByte(static_cast<uint8_t>(literal)) || !output.append(input + i, literal)) return false;
    i += literal;
  }
  return !output.failed();
}

uint64_t image_rle_decode(const uint8_t* input, uint64_t count, uint8_t* output, uint64_t size) {
  uint64_t in = 0;
  uint64_t out = 0;
  while (in < count && out < size) {
    const uint8_t control = input[in++];
    uint64_t n = control & 0x7F;
    if (n == 0) continue;
    if ((control & kRunBit) != 0) {
      if (in >= count) break;
      const uint8_t value = input[in++];
      if (n > size - out) n = size - out;
      memset(output + out, value, static_cast<size_t>(n));
      out += n;
    } else {
      // A literal of 5 with 3 bytes left copies 3; the input position still moves on by the coded
      // 5, past the end, and that ends the loop.
      if (n > count - in) n = count - in;
      if (n > size - out) n = size - out;
      memcpy(output + out, input + in, static_cast<size_t>(n));
      in += control & 0x7F;
      out += n;
    }
  }
  return out;
}

bool image_rle_encode32(const uint32_t* pixels, uint64_t count, QBImageBytes& output) {
  if (!output.reserve(output.length() + 4 * count + count / 127 + 8)) return false;
  uint64_t i = 0;
  while (i < count) {
    if (i + 1 < count && pixels[i] == pixels[i + 1]) {
      uint64_t run = 2;
      while (run < kMaxPacket && i + run < count && pixels[i + run] == pixels[i]) ++run;
      if (!output.appendByte(static_cast<uint8_t>(kRunBit | run)) || !append_pixel(pixels[i], output)) return false;
      i += run;
      continue;
    }
    uint64_t literal = 1;
    // The pixel to be added needs a neighbour after it, so three different pixels a b c become 02
    // a b and 01 c, where the byte form writes 03 a b c.
    while (literal < kMaxPacket && i + literal + 1 < count && pixels[i + literal] != pixels[i + literal + 1]) {
      ++literal;
    }
    if (!output.appendByte(static_cast<uint8_t>(literal))) return false;
    for (uint64_t k = 0; k < literal; ++k) {
      if (!append_pixel(pixels[i + k], output)) return false;
    }
    i += literal;
  }
  return !output.failed();
}

uint64_t image_rle_decode32(const uint8_t* input, uint64_t count, uint32_t* pixels, uint64_t size) {
  uint64_t in = 0;
  uint64_t out = 0;
  while (in < count && out < size) {
    const uint8_t control = input[in++];
    uint64_t n = control & 0x7F;
    if (n == 0) continue;
    if ((control & kRunBit) != 0) {
      if (count - in < 4) break;
      const uint32_t value = read_be32(input + in);
      in += 4;
      if (n > size - out) n = size - out;
      for (uint64_t k = 0; k < n; ++k) pixels[out++] = value;
    } else {
      for (uint64_t k = 0; k < n && count - in >= 4 && out < size; ++k) {
        pixels[out++] = read_be32(input + in);
        in += 4;
      }
      // This also holds after a complete literal with fewer than four bytes behind it. Nothing is
      // lost then, since another pixel would need a control byte and four bytes more.
      if (count - in < 4 && out < size) {
        // A literal cut short ends the input.
        in = count;
      }
    }
  }
  return out;
}

bool image_rle_encode_plane(const QBImageBuffer& plane, QBImageBytes& output) {
  // The row padding is coded too and a run may cross from one row into the next, so the decoded
  // bytes fit only a plane with the same row length.
  return image_rle_encode(plane.data, imagebuffer_plane_size(plane), output);
}
