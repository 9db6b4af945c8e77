// QBColor and the colour texts of scripts: three numbers, an index of the default
// palette, a hexadecimal form or one of the colour names.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

// Flags of a QBColor: which of red, green and blue are valid.
inline constexpr uint8_t QB_COLOR_RED = 1;
inline constexpr uint8_t QB_COLOR_GREEN = 2;
inline constexpr uint8_t QB_COLOR_BLUE = 4;
inline constexpr uint8_t QB_COLOR_ALL = 7;

struct QBColor {
  uint32_t pixel = 0;  // platform-defined pixel value
  uint16_t red = 0;    // 0-65535
  uint16_t green = 0;
  uint16_t blue = 0;
  uint8_t flags = 0;  // QB_COLOR_ALL when the components are valid, 0 for none
  uint8_t spare = 0;
};

// One row of the colour-name table: the name and its 8-bit components.
struct QBColorName {
  const char* name;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

inline constexpr uint32_t QB_COLOR_NAME_COUNT = 553;
inline constexpr uint32_t QB_DEFAULT_PALETTE_SIZE = 256;

// Entry `index` (0-based; 0-255, others clamped) of the default palette as 8-bit
// components.
void color_default_palette(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
// The table, sorted by name without regard to case.
extern const QBColorName QBcolornames[QB_COLOR_NAME_COUNT];

// Reads "r,g,b" (8-bit components), a palette index (1-256, others clamped) or what
// color_parse_name reads. The old name is freed and cleared first; a colour given by
// name or hexadecimal form gets a copy of the text as its name (owned, engine
// allocator). False, with the components unchanged, for any other text and when
// memory ran out.
bool color_parse(const QBString& text, QBColor& color, char*& name);

// Reads "#" with 1 to 4 hexadecimal digits per component (the same number for all
// three), or a colour name without regard to case or white space. False, with the
// components unchanged, for any other text.
bool color_parse_name(const QBString& text, QBColor& color);

// Fills the first `count` cells from the text's lines: an empty line, and every cell
// past the last line, gets flags 0 and no name. False at the first line that is no
// colour, after freeing the names read by this call.
bool color_parse_list(const QBString& text, QBColor* colors, char** names, uint16_t count);

// The colour names in table order, one per line (owned by the caller, engine
// allocator, NUL-terminated). False when memory ran out.
bool color_names_text(char*& text, uint32_t& length);

// The colormap text: per cell its name when it has one, else "r,g,b" of the 8-bit
// components. Owned by the caller as above; false when memory ran out.
bool color_colormap_text(const QBColor* colors, const char* const* names, uint16_t count, char*& text,
                         uint32_t& length);
