#include "platform/font_faces.h"

#include <cstdlib>

namespace {

struct QBFaceSubstitute {
  const char* family;
  const char* face;
};

constexpr QBFaceSubstitute kSubstitutes[] = {
    {"Charter", "Courier New"},
    {"Chicago", "MS Sans Serif"},
    {"Charcoal", "MS Sans Serif"},
    {"Clean", "Courier New"},
    {"Courier", "Courier New"},
    {"fixed", "MS Sans Serif"},
    {"Geneva", "MS Sans Serif"},
    {"Helvetica", "Arial"},
    {"Lucida", "Lucida Console"},
    {"LucidaBright", "Lucida Console"},
    {"LucidaTypewriter", "Lucida Console"},
    {"New Century Schoolbook", "Times New Roman"},
    {"terminal", "Courier New"},
    {"Times", "Times New Roman"},
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The final comparison holds only when both names end together, so "Lucida" does not match
// "LucidaBright".
bool same_ascii(const char* a, const char* b) {
  for (; *a != '\0' && ascii_lower(*a) == ascii_lower(*b); ++a, ++b) {
  }
  return ascii_lower(*a) == ascii_lower(*b);
}

}  // namespace

const char* w32_font_substitute(const char* family) {
  for (const QBFaceSubstitute& s : kSubstitutes) {
    if (same_ascii(family, s.family)) return s.face;
  }
  return nullptr;
}

int32_t w32_mul_div(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  // Rounds on magnitudes and restores the sign last, so halves move away from zero: -5 * 1 / 2
  // becomes (5 + 1) / 2 = 3, then -3. The 64-bit product keeps the multiplication from
  // overflowing.
  const int64_t half = std::llabs(c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const int64_t q = (std::llabs(product) + half) / std::llabs(c);
  return static_cast<int32_t>(negative ? -q : q);
}

// For 12 points, 84 / 8 = 10.5 rounds to 11, then 11 * 96 / 72 = 14.67 rounds to 15.
int32_t w32_font_cell_height(uint16_t points) { return w32_mul_div(w32_mul_div(points, 7, 8), 96, 72); }
