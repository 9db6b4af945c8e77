// QBTextLayout: what laying out, measuring, hit-testing and drawing a field's
// paragraphs take from their field: the display that measures, the field's font and
// style for blocks without their own, the tab stops, the line widths and wrapping.
// The paragraph keeps the lines it was broken into (QBParagraph::flow); the
// functions here turn those lines into pixels and back.
#pragma once

#include <cstdint>

#include "core/graphics/color.h"
#include "core/graphics/geometry.h"
#include "objects/base/textstyle.h"

class QBBlock;
class QBDrawContext;
class QBFontMetrics;
class QBObject;
class QBParagraph;
struct QBLine;

struct QBTextLayout {
  QBDrawContext* dc = nullptr;       // borrowed: measures and draws
  const QBObject* field = nullptr;   // borrowed: whose stack's font table block fonts index
  QBFontMetrics* font = nullptr;     // borrowed: the field's font
  const char* font_name = nullptr;   // borrowed: the field's font name
  uint16_t font_size = 0;
  QBTextStyle style = QB_STYLE_PLAIN;  // the field's style
  const uint16_t* tabs = nullptr;    // borrowed: strictly increasing stops
  uint16_t tab_count = 0;
  uint16_t default_tab = 1;          // the one stop of a field without stops
  bool vgrid = false;                // tabs go to columns by their number
  bool wrap = true;
  int32_t width = 1;                 // every line but the first
  int32_t first_width = 1;           // the first line of a paragraph
  int16_t first_indent = 0;
  uint32_t align = QB_ALIGN_LEFT;

  // The font a block measures and draws with, and its style.
  QBFontMetrics* blockFont(const QBBlock& block, QBTextStyle& style) const;
  QBFontMetrics* blockFont(const QBBlock& block, const char*& name, uint16_t& size, QBTextStyle& style) const;
  // Ascent and descent of a block: 4/3 of the font's ascent less its descent, the
  // descent, each moved by the shift and at least 0.
  void blockMetrics(const QBBlock& block, uint16_t& ascent, uint16_t& descent) const;
  // Where a tab at x (from the line's start) goes, as an advance from x; `tab` is the
  // number of tabs before it in the paragraph (for vGrid columns).
  int32_t tabAdvance(int32_t x, uint32_t tab) const;
  // Width of the characters [from, to) of the paragraph drawn at x on its line, tab
  // by tab; never below 0.
  int32_t measure(const QBParagraph& paragraph, uint32_t from, uint32_t to, int32_t x) const;
  // x of the line's start with alignment and the first indent (from the text's left).
  int32_t lineX(const QBParagraph& paragraph, const QBLine& line) const;
  // The index of the line that holds the offset (an offset at a line's end belongs to
  // the next line when there is one).
  static uint32_t lineOf(const QBParagraph& paragraph, uint32_t offset);
  // x of the offset on its line, alignment included.
  int32_t indexX(const QBParagraph& paragraph, uint32_t offset) const;
  // The offset nearest to x (from the line's left end) on the line; with `whole` the
  // character under x. Past a wrapped line's end the offset before its last character.
  uint32_t indexAtX(const QBParagraph& paragraph, uint32_t line, int32_t x, bool whole) const;

  // Draws the paragraph with its top at y and its left at x: each line's blocks in
  // their fonts, styles and colours, the hilite of a hilited line (the hilite colour
  // spans `hilite_width`), and the found box over [found_start, found_end) when they
  // differ. `fixed_ascent` and `fixed_descent` are every line's when fixed is set.
  struct Colors {
    QBColor fore;
    QBColor hilite;
    QBColor selected;  // the text of hilited lines
  };
  void draw(QBParagraph& paragraph, int32_t x, int32_t y, bool fixed, uint16_t fixed_ascent,
            uint16_t fixed_descent, int32_t hilite_width, const Colors& colors, uint32_t found_start,
            uint32_t found_end) const;
};
