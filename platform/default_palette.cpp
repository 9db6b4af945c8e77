/*
 * Computes start-up palette entries from their index and measures how far apart two colours are.
 * The indices form four bands, tested in ascending order, so each branch relies on the lower bands
 * being ruled out. The outer two are tables, the inner two arithmetic.
 */
#include "platform/default_palette.h"

namespace {

constexpr uint32_t kLowSystem[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                     0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
constexpr uint32_t kHighSystem[10] = {0xFFF6F0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                      0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr uint32_t kCubeStart = 10;
constexpr uint32_t kRampStart = 226;
constexpr uint32_t kHighStart = 246;

uint32_t channel_distance(uint16_t a, uint16_t b) {
  // Subtracts the smaller from the larger to stay unsigned. At most this is 255, squared 65025, so
  // three channels sum to 195075.
  const uint32_t d = static_cast<uint32_t>(a > b ? a - b : b - a) >> 8;
  return d * d;
}

}  // namespace

uint32_t w32_default_palette_entry(uint8_t index) {
  if (index < kCubeStart) return kLowSystem[index];
  if (index < kRampStart) {
    // Index 52 is cell 42: red 1, green 7 % 6 = 1, blue 0, giving 0x333300.
    const uint32_t cell = index - kCubeStart;  // blue fastest, then green, then red
    const uint32_t r = cell / 36 * 0x33;
    const uint32_t g = cell / 6 % 6 * 0x33;
    const uint32_t b = cell % 6 * 0x33;
    return r << 16 | g << 8 | b;
  }
  if (index < kHighStart) {
    // Runs from 16 at index 226 to 16 + 19 * 12 = 244 at 245.
    const uint32_t level = 0x10 + (index - kRampStart) * 0x0C;
    return level << 16 | level << 8 | level;
  }
  return kHighSystem[index - kHighStart];
}

bool w32_default_palette_is_system(uint8_t index) { return index < kCubeStart || index >= kHighStart; }

uint32_t w32_colour_distance(uint16_t r1, uint16_t g1, uint16_t b1, uint16_t r2, uint16_t g2, uint16_t b2) {
  return channel_distance(r1, r2) + channel_distance(g1, g2) + channel_distance(b1, b2);
}
