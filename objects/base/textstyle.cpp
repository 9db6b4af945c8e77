/*
 * Converts the five text attributes between their property text and their stored forms.
 * textattr_parse and textattr_format switch on the property id and pass alignment and style to the
 * local helpers, which share the word tables below. A word's position in its table is the stored
 * value, so parsing searches the table and formatting indexes it with the stored bits. No state is
 * kept between calls: results go to the caller's variables or the execution point, and a rejected
 * word or number is reported through QBexecerrors.
 */
#include "objects/base/textstyle.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"

namespace {

constexpr uint16_t kIndexCount = 10;

// The position is the number stored in bits 0-3 of a style, so the order must not change; "medium"
// stands at 5, which is QB_WEIGHT_PLAIN.
const char* const kWeightNames[kIndexCount] = {"undefined", "ultralight", "extralight", "light",
                                               "semilight", "medium",     "demibold",   "bold",
                                               "extrabold", "ultrabold"};
const char* const kWidthNames[kIndexCount] = {"undefined",     "ultracondensed", "extracondensed",
                                              "condensed",     "semicondensed",  "normal",
                                              "semiexpanded",  "expanded",       "extraexpanded",
                                              "ultraexpanded"};

// Ordered by the two alignment bits shifted down by 9: "right" is 2, and 2 << 9 is QB_ALIGN_RIGHT
// (0x400).
const char* const kAlignNames[] = {"left", "center", "right", "justify"};

// The style words after weight, width and slant, with the bits they set and clear.
struct StyleWord {
  const char* word;
  QBTextStyle set;
  QBTextStyle clear;
};
// format_style picks entries by position, so a row moved or inserted here must be followed there.
const StyleWord kStyleWords[] = {
    {"box", QB_STYLE_BOX, QB_STYLE_THREEDBOX},
    {"threedbox", QB_STYLE_THREEDBOX, QB_STYLE_BOX},
    {"underline", QB_STYLE_UNDERLINE, 0},
    {"strikeout", QB_STYLE_STRIKEOUT, 0},
    {"group", QB_STYLE_LINK, 0},
    {"link", QB_STYLE_LINK, 0},
};

bool is_word(const QBString& text, const char* word) { return textattr_equal(text, QBString::fromCString(word)); }

// The index of the word in a table of ten, or kIndexCount.
uint16_t table_index(const char* const* table, const QBString& word) {
  for (uint16_t i = 0; i < kIndexCount; ++i) {
    if (is_word(word, table[i])) return i;
  }
  // Index 0 ("undefined") is a real match, so a miss needs a value outside the table.
  return kIndexCount;
}

// One word of a textStyle list applied to the style; false for a word that is none.
bool apply_style_word(QBTextStyle& style, const QBString& word) {
  // "undefined" stands in both the weight and the width table; the weight is tried first and takes
  // it.
  if (textattr_parse_weight(style, word) || textattr_parse_width(style, word) ||
      textattr_parse_slant(style, word)) {
    return true;
  }
  if (is_word(word, "plain") || is_word(word, "mixed")) {
    // This drops what earlier words of the list set: "bold,plain" ends as 0x0055, while
    // "plain,bold" ends as 0x0057.
    style = QB_STYLE_PLAIN;
    return true;
  }
  for (const StyleWord& entry : kStyleWords) {
    if (is_word(word, entry.word)) {
      // Box and threedbox exclude each other, and the later word wins: "box,threedbox" goes from
      // 0x0455 to 0x0855.
      style = static_cast<QBTextStyle>((style | entry.set) & ~entry.clear);
      return true;
    }
  }
  return false;
}

bool parse_style(const QBString& value, QBTextStyle& style) {
  // Words are applied straight to the caller's style, so after an unknown word it holds plain plus
  // the words before it.
  style = QB_STYLE_PLAIN;
  if (value.empty()) return true;
  const char* cursor = value.sptr;
  const char* const end = value.sptr + value.length;
  for (;;) {
    const char* word_end = cursor;
    while (word_end < end && *word_end != ',') ++word_end;
    if (!apply_style_word(style, QBString(cursor, static_cast<uint32_t>(word_end - cursor)))) {
      QBexecerrors.addExec(QB_EE_BAD_TEXT_STYLE, 0, 0);
      return false;
    }
    if (word_end == end) return true;
    // Spaces are skipped only after a comma. One before a comma stays part of the word, which then
    // matches nothing.
    cursor = word_end + 1;
    while (cursor < end && *cursor == ' ') ++cursor;
  }
}

bool parse_align(const QBString& value, uint32_t& flags) {
  // Clearing first makes the empty value mean left, whose bits are 0.
  flags &= ~QB_ALIGN_MASK;
  if (value.empty()) return true;
  for (uint32_t i = 0; i < 4; ++i) {
    if (is_word(value, kAlignNames[i])) {
      flags |= i << 9;
      return true;
    }
  }
  QBexecerrors.addExec(QB_EE_BAD_TEXT_ALIGN, 0, 0);
  return false;
}

bool append_word(QBExecPoint& ep, const char* word, bool& first) {
  const bool ok = ep.appendWithSeparator(QBString::fromCString(word), QB_SEPARATOR_COMMA, first);
  first = false;
  return ok;
}

// Writes weight, slant, flag words and width in that order, leaving out plain parts: 0x1157 gives
// "bold,italic,underline".
bool format_style(QBExecPoint& ep, QBTextStyle style) {
  // Every part of a plain style would be skipped below, which would leave the text empty.
  if (style == QB_STYLE_PLAIN) return ep.copyString("plain", 5);
  bool first = true;
  if (textattr_get_weight(style) != QB_WEIGHT_PLAIN && !append_word(ep, textattr_weight_name(style), first)) {
    return false;
  }
  const char* slant = textattr_slant_name(style);
  if (slant[0] != '\0' && !append_word(ep, slant, first)) return false;
  // Entry 4 ("group") is left out because it shares its bit with "link", which would otherwise be
  // written twice.
  const StyleWord* const flag_words[] = {&kStyleWords[0], &kStyleWords[1], &kStyleWords[2], &kStyleWords[3],
                                         &kStyleWords[5]};
  for (const StyleWord* entry : flag_words) {
    if ((style & entry->set) != 0 && !append_word(ep, entry->word, first)) return false;
  }
  if (textattr_get_width(style) != QB_WIDTH_PLAIN && !append_word(ep, textattr_width_name(style), first)) {
    return false;
  }
  return true;
}

}  // namespace

uint16_t textattr_get_weight(QBTextStyle style) { return style & QB_STYLE_WEIGHT_MASK; }

// The shift brings the width down to a table index: 0x0075 gives 7, "expanded".
uint16_t textattr_get_width(QBTextStyle style) { return (style & QB_STYLE_WIDTH_MASK) >> 4; }

const char* textattr_weight_name(QBTextStyle style) {
  const uint16_t index = textattr_get_weight(style);
  return index < kIndexCount ? kWeightNames[index] : kWeightNames[0];
}

const char* textattr_width_name(QBTextStyle style) {
  const uint16_t index = textattr_get_width(style);
  return index < kIndexCount ? kWidthNames[index] : kWidthNames[0];
}

bool textattr_parse_weight(QBTextStyle& style, const QBString& word) {
  const uint16_t index = table_index(kWeightNames, word);
  if (index == kIndexCount) return false;
  // The old index must be cleared first: light (3) merged into medium (5) would give 7, which is
  // bold.
  style = static_cast<QBTextStyle>((style & ~QB_STYLE_WEIGHT_MASK) | index);
  return true;
}

bool textattr_parse_width(QBTextStyle& style, const QBString& word) {
  const uint16_t index = table_index(kWidthNames, word);
  if (index == kIndexCount) return false;
  style = static_cast<QBTextStyle>((style & ~QB_STYLE_WIDTH_MASK) | (index << 4));
  return true;
}

const char* textattr_slant_name(QBTextStyle style) {
  // When both slant bits are set, italic hides oblique, so the formatted text names just one
  // slant.
  if ((style & QB_STYLE_ITALIC) != 0) return "italic";
  if ((style & QB_STYLE_OBLIQUE) != 0) return "oblique";
  return "";
}

bool textattr_parse_slant(QBTextStyle& style, const QBString& word) {
  if (is_word(word, "oblique")) {
    style |= QB_STYLE_OBLIQUE;
    return true;
  }
  if (is_word(word, "italic")) {
    style |= QB_STYLE_ITALIC;
    return true;
  }
  return false;
}

bool textattr_equal(const QBString& a, const QBString& b) { return util_equal_nocase(a, b); }

bool textattr_parse(uint16_t property, const QBString& value, uint32_t& flags, char*& font_name,
                    uint16_t& text_height, uint16_t& text_size, QBTextStyle& style) {
  switch (property) {
    case QB_PROP_TEXT_ALIGN:
      return parse_align(value, flags);
    case QB_PROP_TEXT_FONT: {
      // The copy is made before the old name is freed, so a failed allocation leaves font_name as
      // it was.
      char* copy = util_clone_text(value);
      if (copy == nullptr) return false;
      engine_delete(font_name);
      font_name = copy;
      return true;
    }
    case QB_PROP_TEXT_HEIGHT:
      if (util_parse_uint16(value, text_height)) return true;
      QBexecerrors.addExec(QB_EE_BAD_TEXT_HEIGHT, 0, 0);
      return false;
    case QB_PROP_TEXT_SIZE:
      // An empty size is stored as 0 without an error; the height has no such case, and its text
      // goes to the number parser as it is.
      if (value.empty()) {
        text_size = 0;
        return true;
      }
      if (util_parse_uint16(value, text_size)) return true;
      QBexecerrors.addExec(QB_EE_BAD_TEXT_SIZE, 0, 0);
      return false;
    case QB_PROP_TEXT_STYLE:
      return parse_style(value, style);
    default:
      return true;
  }
}

bool textattr_format(uint16_t property, QBExecPoint& ep, uint32_t flags, const char* font_name,
                     uint16_t text_height, uint16_t text_size, QBTextStyle style) {
  ep.clear();
  switch (property) {
    case QB_PROP_TEXT_ALIGN: {
      // The mask leaves 0 to 3 after the shift, so the index stays within the four names.
      const char* name = kAlignNames[(flags & QB_ALIGN_MASK) >> 9];
      return ep.copyString(name, static_cast<uint32_t>(strlen(name)));
    }
    case QB_PROP_TEXT_FONT: {
      const QBString name = QBString::fromCString(font_name);
      // A string without a pointer is passed on as the empty literal.
      return ep.copyString(name.sptr != nullptr ? name.sptr : "", name.length);
    }
    case QB_PROP_TEXT_HEIGHT:
      ep.setInt(text_height);
      return true;
    case QB_PROP_TEXT_SIZE:
      ep.setInt(text_size);
      return true;
    case QB_PROP_TEXT_STYLE:
      return format_style(ep, style);
    default:
      return true;
  }
}
