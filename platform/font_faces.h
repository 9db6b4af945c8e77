// How the Windows program names and sizes a font: the Windows face that stands in for a
// requested family the system lacks, and the cell height in pixels of a point size.
#pragma once

#include <cstdint>

// The substitute face of a family (compared without ASCII case), or null.
const char* w32_font_substitute(const char* family);
// The font's cell height at 96 dpi: seven eighths of the size, in pixels, each step
// rounded to the nearest as the system's MulDiv rounds.
int32_t w32_font_cell_height(uint16_t points);
// MulDiv: a * b / c rounded to the nearest, halves away from zero; -1 when c is 0.
int32_t w32_mul_div(int32_t a, int32_t b, int32_t c);
// fontStyles answers this for every family.
inline const char* w32_font_styles() { return "plain\nbold\nitalic\nbold-italic"; }
