/*
 * Mixes 32-bit pixels through 256 functions generated at compile time, one for each index, so that
 * the weight is a constant inside each mix. image_blend clips the area first and then takes one of
 * two paths. Without a mask or an alpha image, each row goes to a loop with the mix inlined;
 * otherwise each pixel tests its mask bit and calls a function from the table, chosen anew from
 * its alpha when there is one.
 */
#include "media/pixels/blend.h"

#include <utility>

namespace {

template <uint32_t K>
uint32_t blend(uint32_t s, uint32_t d) {
  // The weights K and 256 - K add up to 256, so equal channels come out unchanged. Index 255 needs
  // its own case: the formula would turn 255 over 0 into 255 x 255 >> 8 = 254.
  if constexpr (K == 0) {
    return d & 0xFFFFFF;
  } else if constexpr (K == 255) {
    return s & 0xFFFFFF;
  } else {
    const uint32_t r = (((s >> 16) & 0xFF) * K + ((d >> 16) & 0xFF) * (256 - K)) >> 8;
    const uint32_t g = (((s >> 8) & 0xFF) * K + ((d >> 8) & 0xFF) * (256 - K)) >> 8;
    const uint32_t b = ((s & 0xFF) * K + (d & 0xFF) * (256 - K)) >> 8;
    return (r << 16) | (g << 8) | b;
  }
}

// A whole row at one index: the mix is inlined, so that the loop runs without a call.
template <uint32_t K>
void blend_row(const uint32_t* source, uint32_t* destination, int32_t count) {
  for (int32_t i = 0; i < count; ++i) destination[i] = blend<K>(source[i], destination[i]);
}

using QBBlendRow = void (*)(const uint32_t* source, uint32_t* destination, int32_t count);

template <size_t... K>
constexpr auto make_table(std::index_sequence<K...>) {
  struct Table {
    QBBlendFunction functions[sizeof...(K)];
    QBBlendRow rows[sizeof...(K)];
  };
  return Table{{&blend<K>...}, {&blend_row<K>...}};
}

constexpr auto kTable = make_table(std::make_index_sequence<256>());

}  // namespace

const QBBlendFunction* const QBblendfuncs = kTable.functions;

void image_blend(const QBImageBuffer& source, const QBImageBuffer* mask, const QBImageBuffer* alpha, int32_t sx,
                 int32_t sy, int32_t width, int32_t height, QBImageBuffer& destination, int32_t dx, int32_t dy,
                 uint32_t index) {
  // Clip to the source, then to the destination, moving both origins together.
  auto clip = [&](int32_t& s, int32_t& d, int32_t& extent, int32_t source_limit, int32_t destination_limit) {
    // A negative origin moves the other one too: s = -3, d = 5, extent = 10 becomes s = 0, d = 8,
    // extent = 7. The limits come last, once both origins are final.
    if (s < 0) { d -= s; extent += s; s = 0; }
    if (d < 0) { s -= d; extent += d; d = 0; }
    if (s + extent > source_limit) extent = source_limit - s;
    if (d + extent > destination_limit) extent = destination_limit - d;
  };
  clip(sx, dx, width, source.width, destination.width);
  clip(sy, dy, height, source.height, destination.height);
  if (width <= 0 || height <= 0) return;
  const uint32_t k = index > 255 ? 255 : index;
  const QBBlendFunction fixed = QBblendfuncs[k];
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* in = image_row32(source, static_cast<uint32_t>(sy + y));
    uint32_t* out = image_row32(destination, static_cast<uint32_t>(dy + y));
    if (mask == nullptr && alpha == nullptr) {
      kTable.rows[k](in + sx, out + dx, width);
      continue;
    }
    const uint8_t* alphas = alpha != nullptr ? image_row8(*alpha, static_cast<uint32_t>(sy + y)) : nullptr;
    for (int32_t x = 0; x < width; ++x) {
      // Mask and alpha are read at source coordinates, so both must cover the clipped source area.
      const auto px = static_cast<uint32_t>(sx + x);
      if (mask != nullptr && !image_bit(*mask, px, static_cast<uint32_t>(sy + y))) continue;
      // With index 128, an alpha of 200 selects function 200 x 128 / 255 = 100.
      const QBBlendFunction f = alphas != nullptr ? QBblendfuncs[image_alpha_index(alphas[px], index)] : fixed;
      out[dx + x] = f(in[px], out[dx + x]);
    }
  }
}
