// Laying a paragraph out in lines, measuring and hit-testing them, and drawing them.
#include "controls/text/layout.h"

#include <cstring>

#include "controls/text/block.h"
#include "controls/text/paragraph.h"
#include "core/base/growarray.h"
#include "core/display/display.h"
#include "core/display/font.h"
#include "core/display/globals.h"
#include "objects/base/globals.h"
#include "objects/base/object_services.h"

namespace {

// Breaks a paragraph's text into lines, then turns those lines into pixel positions, text offsets
// and drawing. QBParagraph::flow fills the paragraph's line array with the help of measure and
// fit_piece; lineX, indexX, indexAtX and draw read that array, so flow has to succeed before they
// have lines to work on. Widths come from measure, which walks the ring of blocks and places tabs
// relative to the line's own start. The draw method repeats that walk with the same tab
// arithmetic, which keeps drawn text and measured positions in step.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Sums are kept in 64 bits and brought back here: a negative value becomes 0 and a too large one
// INT32_MAX, so widths and heights saturate instead of wrapping.
int32_t clamp32(int64_t value) {
  if (value < 0) return 0;
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

uint32_t block_start(const QBBlock* block) { return block->getOffset(); }
// Exclusive end; the offset is widened first so that the sum is made in 32 bits.
uint32_t block_end(const QBBlock* block) { return uint32_t{block->getOffset()} + block->getLength(); }

// Tabs of the text before `index` (the column of a tab in a vGrid field).
uint32_t tabs_before(const char* text, uint32_t index) {
  uint32_t count = 0;
  const char* at = text;
  const char* end = text + index;
  while (at < end) {
    const void* tab = memchr(at, '\t', static_cast<size_t>(end - at));
    if (tab == nullptr) break;
    ++count;
    at = static_cast<const char*>(tab) + 1;
  }
  return count;
}

}  // namespace

QBFontMetrics* QBTextLayout::blockFont(const QBBlock& block, QBTextStyle& block_style) const {
  const char* name = nullptr;
  uint16_t size = 0;
  return blockFont(block, name, size, block_style);
}

// A block's own font counts only when its index resolves to an entry with metrics. Otherwise name,
// size, style and metrics are all set from the field, overwriting anything a failed lookup left in
// name and size.
QBFontMetrics* QBTextLayout::blockFont(const QBBlock& block, const char*& name, uint16_t& size,
                                       QBTextStyle& block_style) const {
  uint16_t index = 0;
  if (block.getFontIndex(index) && QBobjectservices != nullptr) {
    uint16_t own_style = 0;
    QBFontMetrics* own = nullptr;
    if (QBobjectservices->getFontEntry(field, index, name, size, own_style, own) && own != nullptr) {
      block_style = own_style;
      return own;
    }
  }
  name = font_name;
  size = font_size;
  block_style = style;
  return font;
}

// A positive shift lowers the text: it takes from the ascent and adds to the descent. With a font
// ascent of 12 and descent of 3, no shift gives 13 and 3; a shift of 2 gives 11 and 5, the same
// height of 16. A shift of -4 gives 17 and, clamped from -1, 0, so the line grows to 17. A block
// without metrics counts as 0 and 0 before the shift.
void QBTextLayout::blockMetrics(const QBBlock& block, uint16_t& ascent, uint16_t& descent) const {
  QBTextStyle block_style = 0;
  const QBFontMetrics* f = blockFont(block, block_style);
  int16_t shift = 0;
  block.getShift(shift);
  const int64_t a = f != nullptr ? int64_t{f->ascent} : 0;
  const int64_t d = f != nullptr ? int64_t{f->descent} : 0;
  const int64_t up = a * 4 / 3 - d - shift;
  const int64_t down = d + shift;
  ascent = static_cast<uint16_t>(up < 0 ? 0 : up > UINT16_MAX ? UINT16_MAX : up);
  descent = static_cast<uint16_t>(down < 0 ? 0 : down > UINT16_MAX ? UINT16_MAX : down);
}

int32_t QBTextLayout::tabAdvance(int32_t x, uint32_t tab) const {
  // A default tab of 0 is raised to 1, so a field without stops still has one usable stop.
  const uint16_t single = default_tab < 1 ? 1 : default_tab;
  const uint16_t* stops = tab_count > 0 ? tabs : &single;
  const uint32_t n = tab_count > 0 ? tab_count : 1;
  const int64_t last = stops[n - 1];
  // Past the last stop, tabs repeat at the distance between the last two stops, or at the single
  // stop's own value. The minimum of 1 below keeps the division by interval valid.
  int64_t interval = n > 1 ? last - stops[n - 2] : last;
  if (interval < 1) interval = 1;
  int64_t position;
  if (vgrid) {
    // Columns go by tab number, whatever x is. With stops 50 and 120, tab 0 goes to 50, tab 1 to
    // 120 and tab 2 to 120 + 70 = 190. Text that has already run past its column gives a negative
    // advance, which moves the pen back.
    position = tab < n ? int64_t{stops[tab]} : last + interval * (int64_t{tab} - n + 1);
  } else {
    uint32_t i = 0;
    while (i < n && stops[i] <= x) ++i;
    // A stop exactly at x is passed over, so the tab moves on. With stops 50 and 120, x = 50 goes
    // to 120, and x = 130 goes to 120 + 70 * (10 / 70 + 1) = 190, an advance of 60.
    position = i < n ? int64_t{stops[i]} : last + interval * ((x - last) / interval + 1);
  }
  const int64_t advance = position - x;
  if (advance == 0) return 1;
  if (advance > INT32_MAX) return INT32_MAX;
  return advance < INT32_MIN ? INT32_MIN : static_cast<int32_t>(advance);
}

// Walks the blocks from the one holding `from`, cutting each into runs between tabs: runs are
// measured in the block's font, tabs by tabAdvance. The result depends on x when tabs are present,
// so callers must pass the true distance from the line's start. Without a display the width is 0.
int32_t QBTextLayout::measure(const QBParagraph& paragraph, uint32_t from, uint32_t to, int32_t x) const {
  if (from >= to || dc == nullptr) return 0;
  const char* text = paragraph.getText();
  QBParagraph& p = const_cast<QBParagraph&>(paragraph);
  int64_t sum = 0;
  // Only vGrid columns use the tab number, and they count from the paragraph's start, not from
  // `from`; otherwise the scan is spared.
  uint32_t tab = vgrid ? tabs_before(text, from) : 0;
  QBBlock* block = p.findBlock(from);
  if (block == nullptr) return 0;
  uint32_t at = from;
  while (at < to) {
    QBTextStyle block_style = 0;
    QBFontMetrics* f = blockFont(*block, block_style);
    const uint32_t stop = block_end(block) < to ? block_end(block) : to;
    while (at < stop) {
      const void* found = memchr(text + at, '\t', stop - at);
      const uint32_t run_end = found != nullptr ? static_cast<uint32_t>(static_cast<const char*>(found) - text) : stop;
      if (run_end > at) sum += dc->textWidth(f, text + at, run_end - at);
      at = run_end;
      if (at < stop) {
        sum += tabAdvance(clamp32(x + sum), tab++);
        ++at;
      }
    }
    if (at >= to) break;
    block = qb_next(block);
    // The blocks form a ring, so coming back to the first one means the text is used up.
    if (block == p.getBlocks()) break;
  }
  return clamp32(sum);
}

int32_t QBTextLayout::lineX(const QBParagraph& paragraph, const QBLine& line) const {
  // The first line is recognised by its address, so `line` must be a reference into the
  // paragraph's own array; a copy would lose the first indent and first width.
  const bool first = paragraph.getLineCount() > 0 && &line == paragraph.getLines();
  switch (align) {
    case QB_ALIGN_CENTER: {
      // Signed halving: a line wider than the field sticks out on both sides.
      const int64_t room = int64_t{first ? first_width : width} - line.width;
      // Halving rounds down on both sides of zero: a room of 5 gives 2, a room of -5 gives -3.
      return static_cast<int32_t>((first ? int64_t{first_indent} : 0) + (room >= 0 ? room / 2 : -((-room + 1) / 2)));
    }
    case QB_ALIGN_RIGHT:
      return static_cast<int32_t>((first ? int64_t{first_indent} : 0) + int64_t{first ? first_width : width} - line.width);
    default:
      return first ? first_indent : 0;
  }
}

// The last line is never tested, so it takes offsets at or beyond the text's end. With lines [0,
// 5) and [5, 9), offset 4 gives 0, while 5 and 9 both give 1. No lines also gives 0.
uint32_t QBTextLayout::lineOf(const QBParagraph& paragraph, uint32_t offset) {
  const QBLine* lines = paragraph.getLines();
  const uint32_t count = paragraph.getLineCount();
  for (uint32_t i = 0; i + 1 < count; ++i) {
    if (offset < lines[i].end) return i;
  }
  return count > 0 ? count - 1 : 0;
}

int32_t QBTextLayout::indexX(const QBParagraph& paragraph, uint32_t offset) const {
  if (paragraph.getLineCount() == 0) return 0;
  const QBLine& line = paragraph.getLines()[lineOf(paragraph, offset)];
  if (offset > line.end) offset = line.end;
  if (offset < line.start) offset = line.start;
  // Measured from 0 and not from lineX, because tab stops count from the line's start, before
  // alignment.
  return lineX(paragraph, line) + measure(paragraph, line.start, offset, 0);
}

// Measures one character at a time, passing the running position so that tabs get their real
// width. The caller must pass a line_index below the line count whenever the paragraph has lines;
// x excludes the alignment that lineX adds.
uint32_t QBTextLayout::indexAtX(const QBParagraph& paragraph, uint32_t line_index, int32_t x, bool whole) const {
  if (paragraph.getLineCount() == 0) return 0;
  const QBLine& line = paragraph.getLines()[line_index];
  int32_t at = 0;
  for (uint32_t i = line.start; i < line.end; ++i) {
    const int32_t w = measure(paragraph, i, i + 1, at);
    // The half is rounded up: in a character 7 wide, pixels 0 to 3 give its own offset and 4 to 6
    // move on to the next one.
    if (whole ? x < at + w : x < at + w / 2 + (w % 2)) return i;
    at += w;
  }
  // Past a wrapped line's end: before its trailing space.
  if (line.end < paragraph.length() && line.end > line.start) return line.end - 1;
  return line.end;
}

namespace {

// One try at ending the line inside [start, end) of a block at x with `available`
// pixels left: where the line may end (at a white-space run's end or a word's start),
// or false when it must end before this piece.
bool fit_piece(const QBTextLayout& layout, const QBParagraph& paragraph, const QBBlock& block, uint32_t start,
               uint32_t end, int32_t x, int32_t available, bool line_empty, uint32_t& at) {
  QBTextStyle style = 0;
  const QBFontMetrics* f = layout.blockFont(block, style);
  // Text in a two-byte font is not split here, since the search below goes byte by byte and could
  // cut a character in half.
  if (end <= start || (f != nullptr && f->two_byte)) return false;
  const char* text = paragraph.getText();
  int64_t sum = 0;
  uint32_t b = start;
  // Finds the character whose right edge reaches the room left; one that fills it exactly already
  // counts as too far. With 10-pixel characters, "ab cd ef" and 45 available, b stops at 4 (the
  // "d") and the walk back to the word's start gives 3, so the line is "ab ". With 25 available b
  // is the space at 2, and skipping the white space gives 3 again.
  for (; b < end; ++b) {
    sum += layout.measure(paragraph, b, b + 1, clamp32(x + sum));
    if (sum >= available) break;
  }
  if (b >= end) b = end - 1;
  uint32_t p = b;
  if (is_space(text[b])) {
    while (p < end && is_space(text[p])) ++p;
  } else {
    while (p > start && !is_space(text[p - 1])) --p;
    // The word opens an empty line, so no earlier break exists: it is taken whole with the white
    // space after it, even if too wide. This also makes the result lie past start, so the caller's
    // loop advances.
    if (p == start && line_empty) {
      p = b;
      while (p < end && !is_space(text[p])) ++p;
      while (p < end && is_space(text[p])) ++p;
    }
  }
  if (p > start || line_empty) {
    at = p;
    return true;
  }
  return false;
}

}  // namespace

// A nonzero `fixed` is the height of one line and replaces the lines' own metrics.
int32_t QBParagraph::getHeight(int32_t fixed) const {
  int64_t sum = 0;
  for (uint32_t i = 0; i < line_count_; ++i) sum += fixed != 0 ? fixed : int32_t{lines_[i].ascent} + lines_[i].descent;
  return clamp32(sum);
}

int32_t QBParagraph::getMaxWidth() const {
  int32_t widest = 0;
  for (uint32_t i = 0; i < line_count_; ++i) {
    if (lines_[i].width > widest) widest = lines_[i].width;
  }
  return widest;
}

// Rebuilds the line array. The stamp is cleared first and set only at the end, so a failed run
// leaves no lines and a stamp of 0.
bool QBParagraph::flow(const QBTextLayout& layout, uint64_t stamp) {
  line_count_ = 0;
  layout_stamp_ = 0;
  if (!makePlainBlock()) return false;
  // A line of [start, end) measured anew, with the metrics of the blocks it holds.
  auto emit = [&](uint32_t start, uint32_t end) -> bool {
    if (line_count_ == line_capacity_) {
      // The capacity goes from 0 to 4 and then doubles.
      const uint32_t more = line_capacity_ < 4 ? 4 : line_capacity_ * 2;
      if (!util_grow_array(lines_, line_capacity_, more)) return false;
      line_capacity_ = more;
    }
    QBLine& line = lines_[line_count_++];
    line.start = start;
    line.end = end;
    line.width = layout.measure(*this, start, end, 0);
    line.ascent = 0;
    line.descent = 0;
    QBBlock* block = findBlock(start);
    if (block == nullptr) return false;
    do {
      // The second test lets an empty line take the metrics of its block: for start and end both
      // 0, the block at 0 is still counted, so an empty paragraph has a height.
      if (block_start(block) >= end && block_start(block) > start) break;
      uint16_t ascent = 0;
      uint16_t descent = 0;
      layout.blockMetrics(*block, ascent, descent);
      if (ascent > line.ascent) line.ascent = ascent;
      if (descent > line.descent) line.descent = descent;
      block = qb_next(block);
    } while (block != blocks_);
    return true;
  };
  bool ok = true;
  if (!layout.wrap || length_ == 0) {
    ok = emit(0, length_);
  } else {
    // The line being filled starts at line_start; `piece` is the part of `block` not yet placed,
    // and x is the width of what precedes it on the line. Each round either places the piece or
    // cuts the line. A cut lies past line_start, so the loop comes to an end.
    uint32_t line_start = 0;
    int32_t limit = layout.first_width < 1 ? 1 : layout.first_width;
    QBBlock* block = blocks_;
    uint32_t piece = 0;
    int32_t x = 0;
    for (;;) {
      const uint32_t piece_end = block_end(block);
      const int32_t w = layout.measure(*this, piece, piece_end, x);
      const bool line_empty = piece == line_start;
      bool placed = false;
      uint32_t cut = 0;
      if (int64_t{x} + w <= limit) {
        placed = true;
      } else {
        uint32_t at = 0;
        if (x < limit && fit_piece(layout, *this, *block, piece, piece_end, x, limit - x, line_empty, at)) {
          // A break at the piece's very end needs no cut yet: the piece stays on this line,
          // possibly with white space hanging over the limit, and the next piece decides.
          if (at < piece_end) {
            cut = at;
          } else {
            placed = true;
          }
        } else {
          // The line ends at the last break inside the pieces before this one.
          bool broke = false;
          // Needed when a word spans blocks. For "hello wo" followed by "rld" in another font, the
          // second piece has no break, so the search goes back into the first and cuts at 6,
          // before "wo".
          if (piece > line_start) {
            QBBlock* earlier = block;
            uint32_t earlier_end = piece;
            do {
              // Skips the current block, which starts where the search ends, as well as blocks
              // without text.
              if (block_start(earlier) >= earlier_end) {
                earlier = qb_prev(earlier);
                continue;
              }
              const uint32_t from = block_start(earlier) > line_start ? block_start(earlier) : line_start;
              const int32_t px = layout.measure(*this, line_start, from, 0);
              const int32_t pw = layout.measure(*this, from, earlier_end, px);
              // One pixel less than the piece's own width makes fit_piece stop at about its last
              // character, so it finds the last break in the piece. If the piece ends in white
              // space, the cut is the piece's end. line_empty is false so that a piece without a
              // break is refused instead of taken whole.
              if (fit_piece(layout, *this, *earlier, from, earlier_end, px, pw - 1, false, at)) {
                cut = at;
                broke = true;
                break;
              }
              earlier_end = from;
              earlier = qb_prev(earlier);
            } while (earlier_end > line_start);
          }
          // A run without a break overflows the line.
          if (!broke) placed = true;
        }
      }
      if (placed) {
        x = clamp32(int64_t{x} + w);
        block = qb_next(block);
        if (block == blocks_) {
          // The ring is used up, so what remains from line_start is the last line.
          ok = emit(line_start, length_);
          break;
        }
        piece = block_start(block);
        continue;
      }
      if (!emit(line_start, cut)) {
        ok = false;
        break;
      }
      line_start = cut;
      // The first line's width applies only until the first cut.
      limit = layout.width < 1 ? 1 : layout.width;
      x = 0;
      // The next line starts in the block that holds the cut.
      while (block_start(block) > cut) block = qb_prev(block);
      while (block_end(block) <= cut && qb_next(block) != blocks_) block = qb_next(block);
      piece = cut;
    }
  }
  if (!ok) {
    line_count_ = 0;
    return false;
  }
  layout_stamp_ = stamp;
  return true;
}

// Draws line by line, the hilite first so that the text lands on top of it and the found box last.
// Needs the lines made by flow; without a display it does nothing.
void QBTextLayout::draw(QBParagraph& paragraph, int32_t x, int32_t y, bool fixed, uint16_t fixed_ascent,
                        uint16_t fixed_descent, int32_t hilite_width, const Colors& colors, uint32_t found_start,
                        uint32_t found_end) const {
  if (dc == nullptr) return;
  const char* text = paragraph.getText();
  const QBLine* lines = paragraph.getLines();
  const bool hilited = paragraph.isHilited();
  int64_t top = int64_t{y} + 1;
  // Drawing coordinates are 16 bits wide, so far-off positions are pinned to the range's edge
  // instead of wrapping back into view.
  auto narrow = [](int64_t v) {
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
  };
  auto extent = [](int64_t v) { return static_cast<uint16_t>(v <= 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v); };
  for (uint32_t i = 0; i < paragraph.getLineCount(); ++i) {
    const QBLine& line = lines[i];
    const int32_t ascent = fixed ? fixed_ascent : line.ascent;
    const int32_t height = fixed ? int32_t{fixed_ascent} + fixed_descent : int32_t{line.ascent} + line.descent;
    const int64_t lx = int64_t{x} + lineX(paragraph, line);
    // With top at y + 1, this puts the first baseline at y + ascent: y = 100 and an ascent of 13
    // give 113.
    const int64_t baseline = top + ascent - 1;
    if (hilited) {
      QBColor hilite = colors.hilite;
      dc->setForeground(hilite);
      // The fill starts at x and not at lx, so the hilite does not follow the line's alignment or
      // width.
      dc->fillRect(QBRectangle{narrow(x), narrow(top - 1), extent(hilite_width), extent(height)});
    }
    int64_t pen = lx;
    QBBlock* block = paragraph.findBlock(line.start);
    while (block != nullptr) {
      // A block can span several lines, so only its part inside this line is drawn.
      const uint32_t from = block_start(block) > line.start ? block_start(block) : line.start;
      const uint32_t to = block_end(block) < line.end ? block_end(block) : line.end;
      if (from < to) {
        QBTextStyle look = 0;
        const char* name = nullptr;
        uint16_t size = 0;
        QBFontMetrics* f = blockFont(*block, name, size, look);
        int16_t shift = 0;
        block->getShift(shift);
        QBColor fore = hilited ? colors.selected : colors.fore;
        // A hilited line ignores the blocks' own text colours. The colour is copied before
        // allocColor, which leaves the block's own value alone, and it is freed after drawing
        // under this same condition.
        if (!hilited && block->getForeColor() != nullptr && QBscreen != nullptr) {
          fore = *block->getForeColor();
          QBscreen->allocColor(fore, false);
        }
        const QBColor* back = block->getBackColor();
        QBColor back_pixel;
        if (back != nullptr && QBscreen != nullptr) {
          back_pixel = *back;
          QBscreen->allocColor(back_pixel, false);
          dc->setBackground(back_pixel);
        }
        dc->setForeground(fore);
        dc->setFont(name, size, look, f);
        const int64_t start_pen = pen;
        uint32_t at = from;
        while (at < to) {
          const void* found = memchr(text + at, '\t', to - at);
          const uint32_t run_end = found != nullptr ? static_cast<uint32_t>(static_cast<const char*>(found) - text) : to;
          if (run_end > at) {
            dc->drawString(narrow(pen), narrow(baseline + shift), text + at, run_end - at, f, back != nullptr);
            pen += dc->textWidth(f, text + at, run_end - at);
          }
          at = run_end;
          if (at < to) {
            // The tab is placed from lx, just as flow measured it from 0 at the line's start;
            // counting from x would shift the text after tabs in indented or aligned lines.
            pen += tabAdvance(clamp32(pen - lx), vgrid ? tabs_before(text, at) : 0);
            ++at;
          }
        }
        const int64_t ascent_f = f != nullptr ? int64_t{f->ascent} : 0;
        // Links are underlined even without the underline style.
        if ((look & QB_STYLE_UNDERLINE) != 0 || (look & QB_STYLE_LINK) != 0) {
          dc->drawLine(narrow(start_pen), narrow(baseline + shift + 1), narrow(pen - 1), narrow(baseline + shift + 1));
        }
        if ((look & QB_STYLE_STRIKEOUT) != 0) {
          const int64_t sy = baseline + shift - ascent_f / 2;
          dc->drawLine(narrow(start_pen), narrow(sy), narrow(pen - 1), narrow(sy));
        }
        if ((look & (QB_STYLE_BOX | QB_STYLE_THREEDBOX)) != 0 && f != nullptr) {
          dc->drawRect(QBRectangle{narrow(start_pen - 1), narrow(baseline + shift - ascent_f), extent(pen - start_pen + 3),
                                   extent(ascent_f + f->descent)});
        }
        // Released only after the decorations are drawn; the condition has to match the one that
        // allocated the colour.
        if (back != nullptr && QBscreen != nullptr) QBscreen->freeColor(back_pixel);
        if (!hilited && block->getForeColor() != nullptr && QBscreen != nullptr) QBscreen->freeColor(fore);
      }
      if (block_end(block) >= line.end) break;
      block = qb_next(block);
      if (block == paragraph.getBlocks()) break;
    }
    if (found_start < found_end && found_start < line.end && found_end > line.start) {
      // indexX already includes the alignment, so it is added to x and not to lx. A found range
      // that begins before this line or runs past its end is boxed to the line's own edge, giving
      // one box per line.
      const int64_t left = found_start > line.start ? x + indexX(paragraph, found_start) : lx;
      const int64_t right = found_end < line.end ? x + indexX(paragraph, found_end) : lx + line.width;
      QBColor fore = colors.fore;
      dc->setForeground(fore);
      dc->drawRect(QBRectangle{narrow(left), narrow(top - 1), extent(right - left + 1), extent(height)});
    }
    top += height;
  }
}
