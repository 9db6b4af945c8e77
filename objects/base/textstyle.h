// Text attributes: the stored forms of textAlign, textFont, textHeight, textSize and
// textStyle and their property texts. Objects, character ranges of fields and the
// printer all parse and format these through the functions below, so the words and
// their order are the same everywhere.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

class QBExecPoint;

// The 16-bit style word of object records, style blocks and font tables: the weight
// index in bits 0-3 and the width index in bits 4-7 (5 and 5 are plain), then the
// flag bits.
using QBTextStyle = uint16_t;

inline constexpr QBTextStyle QB_STYLE_WEIGHT_MASK = 0x000F;
inline constexpr QBTextStyle QB_STYLE_WIDTH_MASK = 0x00F0;
inline constexpr QBTextStyle QB_STYLE_ITALIC = 0x0100;
inline constexpr QBTextStyle QB_STYLE_OBLIQUE = 0x0200;
inline constexpr QBTextStyle QB_STYLE_BOX = 0x0400;
inline constexpr QBTextStyle QB_STYLE_THREEDBOX = 0x0800;
inline constexpr QBTextStyle QB_STYLE_UNDERLINE = 0x1000;
inline constexpr QBTextStyle QB_STYLE_STRIKEOUT = 0x2000;
inline constexpr QBTextStyle QB_STYLE_LINK = 0x4000;
inline constexpr QBTextStyle QB_STYLE_PLAIN = 0x0055;
inline constexpr uint16_t QB_WEIGHT_PLAIN = 5;  // "medium"
inline constexpr uint16_t QB_WIDTH_PLAIN = 5;   // "normal"

// Text alignment: two bits of an object's flags word.
inline constexpr uint32_t QB_ALIGN_MASK = 0x600;
inline constexpr uint32_t QB_ALIGN_LEFT = 0x000;
inline constexpr uint32_t QB_ALIGN_CENTER = 0x200;
inline constexpr uint32_t QB_ALIGN_RIGHT = 0x400;
inline constexpr uint32_t QB_ALIGN_JUSTIFY = 0x600;

// The property ids of the text attributes.
enum QBTextProperty : uint16_t {
  QB_PROP_TEXT_ALIGN = 232,
  QB_PROP_TEXT_FONT = 233,
  QB_PROP_TEXT_HEIGHT = 234,
  QB_PROP_TEXT_SIZE = 235,
  QB_PROP_TEXT_STYLE = 236,
};

// Parses the value of one text attribute into its stored form; only the output of
// that attribute is written (textAlign: the alignment bits of `flags`; textFont:
// `font_name`, which is freed and replaced by an owned copy, engine allocator). Other
// ids change nothing and answer true. False after adding the execution error; a bad
// textAlign leaves the alignment bits cleared, and textFont fails only when memory ran
// out.
bool textattr_parse(uint16_t property, const QBString& value, uint32_t& flags, char*& font_name,
                    uint16_t& text_height, uint16_t& text_size, QBTextStyle& style);

// The property text of one text attribute into ep; other ids leave ep empty. False
// only when memory ran out.
bool textattr_format(uint16_t property, QBExecPoint& ep, uint32_t flags, const char* font_name,
                     uint16_t text_height, uint16_t text_size, QBTextStyle style);

uint16_t textattr_get_weight(QBTextStyle style);
uint16_t textattr_get_width(QBTextStyle style);
// The table word of the index; indices past the table (10 to 15, from a damaged
// record) are "undefined".
const char* textattr_weight_name(QBTextStyle style);
const char* textattr_width_name(QBTextStyle style);
// A weight (width) word, ignoring case, replaces the weight (width) bits; false, with
// the style unchanged, for any other word.
bool textattr_parse_weight(QBTextStyle& style, const QBString& word);
bool textattr_parse_width(QBTextStyle& style, const QBString& word);
// "italic", else "oblique", else the empty text.
const char* textattr_slant_name(QBTextStyle style);
// "italic" sets the italic bit, "oblique" the oblique bit (ignoring case).
bool textattr_parse_slant(QBTextStyle& style, const QBString& word);
// Same length and the same characters ignoring case.
bool textattr_equal(const QBString& a, const QBString& b);
