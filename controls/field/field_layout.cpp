// The field's text laid out on the screen: its text rectangle, the lines of the
// paragraphs on display, scrolling with its own scrollbars, drawing, and the
// properties and functions that depend on where the text lies.
#include <cstdio>
#include <cstring>

#include "controls/field/field.h"
#include "controls/scrollbar/scrollbar.h"
#include "controls/text/carddata.h"
#include "controls/text/layout.h"
#include "controls/text/paragraph.h"
#include "core/display/display.h"
#include "core/display/font.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/stack/globals.h"

namespace {

// draw() returns at once for this ink, before it places the scrollbars or lays out any text.
constexpr uint8_t kInkNoOp = 5;

// Every change of what lines depend on takes a new stamp, so that no paragraph keeps
// lines laid out for another width, font or field.
uint64_t next_layout_stamp() {
  // The count is shared by all fields, so two fields can't hold the same stamp. The first stamp
  // given out is 1, which leaves 0 free to mean "never laid out" in layoutText().
  static uint64_t stamp = 0;
  return ++stamp;
}

// Clamps rather than wraps, so 40000 becomes 32767 and a far-off coordinate stays on its own side
// of the screen.
int16_t narrow16(int64_t v) { return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }
// A negative extent becomes 0 and 70000 becomes 65535, so an overfull border or shadow gives an
// empty rectangle and not a huge one.
uint16_t extent16(int64_t v) { return static_cast<uint16_t>(v <= 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v); }

// A visible size of 0 or less, or past 65,534, counts as 0.
int32_t visible(int64_t size) { return size <= 0 || size > 65534 ? 0 : static_cast<int32_t>(size); }

// Rectangles that don't meet give a right edge left of the left edge, which extent16() turns into
// 0. With x 0, width 10 against x 20, width 5, left is 20, right is 10 and the width is 0; draw()
// tests for this before it sets a clip.
QBRectangle intersect(const QBRectangle& a, const QBRectangle& b) {
  const int32_t left = a.x > b.x ? a.x : b.x;
  const int32_t top = a.y > b.y ? a.y : b.y;
  const int32_t right = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
  const int32_t bottom = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
  return QBRectangle{narrow16(left), narrow16(top), extent16(right - left), extent16(bottom - top)};
}

}  // namespace

// Nothing is flowed here. The next layoutText() asks each paragraph about the new stamp and flows
// those that don't hold it.
void QBField::invalidateLayout() { layout_stamp_ = next_layout_stamp(); }

int32_t QBField::borderWidth() const { return border_width_; }

int32_t QBField::shadowSize() const {
  if ((flags_ & QB_FLAG_SHADOW) == 0 || shadow_offset_ <= 0) return 0;
  // A shadow as large as the field in either direction counts as none, so an offset of 10 in a
  // field 8 high gives 0.
  return shadow_offset_ < rect_.width && shadow_offset_ < rect_.height ? shadow_offset_ : 0;
}

int32_t QBField::vbarWidth() const {
  // A bar that would take the whole width of the field takes no room in the layout, though the
  // scrollbar object still exists.
  return vscrollbar_ != nullptr && scrollbar_width_ < rect_.width ? scrollbar_width_ : 0;
}

int32_t QBField::hbarHeight() const {
  return hscrollbar_ != nullptr && scrollbar_width_ < rect_.height ? scrollbar_width_ : 0;
}

// One pixel less than the bar's thickness is taken off because layoutScrollbars() lets a bar
// overlap the shown border by a pixel. At x 0, width 200, border 2 and bar 16, the text rectangle
// runs from 2 for 200 - 4 - 15 = 181 pixels and ends at 183, where the bar begins.
QBRectangle QBField::textRect() const {
  const int64_t bw = borderWidth();
  int64_t width = int64_t{rect_.width} - 2 * bw - shadowSize();
  int64_t height = int64_t{rect_.height} - 2 * bw - shadowSize();
  if (vbarWidth() > 0) width -= vbarWidth() - 1;
  if (hbarHeight() > 0) height -= hbarHeight() - 1;
  return QBRectangle{narrow16(rect_.x + bw), narrow16(rect_.y + bw), extent16(width), extent16(height)};
}

// This is the width for wrapping and scrolling, not the clip width of textRect(). With a border it
// gets 4 pixels back, to go with the 2 pixels textOriginX() moves the text left. Width 200, border
// 2 and bar 16 give 200 + 4 - 4 - 16 = 184.
int32_t QBField::visibleWidth() const {
  const int64_t bw = borderWidth();
  int64_t width = rect_.width;
  if (bw != 0) width += 4 - 2 * bw;
  return visible(width - shadowSize() - vbarWidth());
}

int32_t QBField::visibleHeight() const {
  return visible(int64_t{rect_.height} - 2 * int64_t{borderWidth()} - shadowSize() - hbarHeight());
}

// Gathers the field's settings for measuring and drawing lines. Flowing and every later
// measurement must use the same settings, or carets and ranges would no longer match the lines on
// the screen.
QBTextLayout QBField::makeLayout() const {
  QBTextLayout layout;
  layout.dc = QBscreen;
  layout.field = this;
  uint16_t text_height = 0;
  getFontAttributes(layout.font_name, text_height, layout.font_size, layout.style, layout.font);
  layout.tabs = tab_stops_;
  layout.tab_count = tab_count_;
  const uint32_t space = QBscreen != nullptr ? QBscreen->textWidth(layout.font, " ", 1) : 0;
  // The default tab is eight spaces wide, held between 1 and 65535. Without a display the space
  // measures 0, and the lower bound still gives tabs a step of 1.
  layout.default_tab = static_cast<uint16_t>(space * 8 > UINT16_MAX ? UINT16_MAX : space * 8 < 1 ? 1 : space * 8);
  layout.vgrid = (flags_ & QB_FIELD_VGRID) != 0;
  layout.wrap = (flags_ & QB_FIELD_DONT_WRAP) == 0;
  const int64_t line = int64_t{visibleWidth()} - left_margin_ - right_margin_;
  // Both widths are at least 1, even where the margins are wider than the field. Visible width 184
  // with margins of 8 and 8 gives 168, and a first indent of 20 leaves 148 for the first line.
  layout.width = line <= 1 ? 1 : static_cast<int32_t>(line);
  const int64_t first = layout.width - int64_t{first_indent_};
  layout.first_width = first > 1 ? static_cast<int32_t>(first) : 1;
  layout.first_indent = first_indent_;
  layout.align = flags_ & QB_ALIGN_MASK;
  return layout;
}

// Brings the lines up to date and returns the ring of paragraphs. It also sets the text's height
// and width, the fixed line height and the common ascent and descent, which the scroll limits,
// line positions and drawing read, so it must run before them. Null means either that there is no
// text or that flowing failed.
QBParagraph* QBField::layoutText() {
  // A card without text of its own gets none made by being shown.
  QBFieldCardData* data = record(textId(0), false);
  QBParagraph* ring = data != nullptr ? data->getParagraphs() : nullptr;
  if (ring == nullptr) {
    text_height_ = 0;
    text_width_ = 0;
    return nullptr;
  }
  // What lines depend on besides the text: the display, the field's width, font,
  // tabs and wrapping.
  uint16_t text_height = 0;
  const char* name = nullptr;
  uint16_t size = 0;
  uint16_t style = 0;
  QBFontMetrics* font = nullptr;
  getFontAttributes(name, text_height, size, style, font);
  const LayoutKey key{QBscreen, font, visibleWidth(), flags_ & (QB_FIELD_DONT_WRAP | QB_FIELD_VGRID | QB_ALIGN_MASK),
                      left_margin_, right_margin_, first_indent_};
  // A changed key takes a new stamp, which makes every paragraph flow again. The key holds no tab
  // stops, so a change in them alone takes no new stamp here; that needs a call of
  // invalidateLayout().
  if (layout_stamp_ == 0 || memcmp(&key, &layout_key_, sizeof key) != 0) {
    layout_key_ = key;
    invalidateLayout();
  }
  const QBTextLayout layout = makeLayout();
  int64_t height = 0;
  int32_t widest = 0;
  uint16_t ascent = 0;
  uint16_t descent = 0;
  const bool fixed = (flags_ & QB_FIELD_FIXED_HEIGHT) != 0;
  QBParagraph* paragraph = ring;
  do {
    // Only paragraphs without the current stamp are flowed, so an unchanged field costs just the
    // walk. A failure leaves the field's measures as the last complete layout set them.
    if (!paragraph->isLaidOut(layout_stamp_) && !paragraph->flow(layout, layout_stamp_)) return nullptr;
    const QBLine* lines = paragraph->getLines();
    for (uint32_t i = 0; i < paragraph->getLineCount(); ++i) {
      if (lines[i].ascent > ascent) ascent = lines[i].ascent;
      if (lines[i].descent > descent) descent = lines[i].descent;
    }
    const int32_t w = paragraph->getMaxWidth();
    if (w > widest) widest = w;
    paragraph = qb_next(paragraph);
  } while (paragraph != ring);
  // This must be set before the second walk, which passes it to getHeight(). 0 means that each
  // line keeps its own height.
  fixed_height_ = fixed ? text_height : 0;
  line_descent_ = descent;
  // With fixed lines the baseline is placed so that the deepest descent still fits: a height of 16
  // and a descent of 4 give an ascent of 12. Otherwise the greatest ascent found in any line is
  // used.
  line_ascent_ = fixed ? static_cast<uint16_t>(text_height > descent ? text_height - descent : 0) : ascent;
  paragraph = ring;
  do {
    height += paragraph->getHeight(fixed_height_);
    paragraph = qb_next(paragraph);
  } while (paragraph != ring);
  text_height_ = height > INT32_MAX ? INT32_MAX : static_cast<int32_t>(height);
  text_width_ = widest;
  return ring;
}

// Looks for the card's record without creating one. Callers use it after a null from layoutText()
// to tell a field with no text, which is a success, from a layout that failed.
bool QBField::hasShownText() { return record(textId(0), false) != nullptr; }

// Needs text_height_ from layoutText(). Margins of 8 and 8, text 300 high and 100 visible give 16
// + 300 - 12 - 100 = 204. The sum before the visible height is taken off must stay the same as the
// total in setScrollbars(), or the thumb and the text would reach their ends at different
// positions.
int32_t QBField::maxVScroll() const {
  const int64_t most = int64_t{top_margin_} + bottom_margin_ + text_height_ - 12 - visibleHeight();
  return most > 0 ? (most > INT32_MAX ? INT32_MAX : static_cast<int32_t>(most)) : 0;
}

int32_t QBField::maxHScroll() const {
  const int64_t most = int64_t{left_margin_} + right_margin_ + text_width_ - 4 - visibleWidth();
  return most > 0 ? (most > INT32_MAX ? INT32_MAX : static_cast<int32_t>(most)) : 0;
}

// The screen x from which line positions are measured; scrolling right moves it left. With x 10,
// border 2, margin 8 and a scroll of 30 it is 10 + 2 - 2 + 8 - 30 = -12.
int32_t QBField::textOriginX() const {
  return static_cast<int32_t>(int64_t{rect_.x} + borderWidth() - 2 + left_margin_ - hscroll_);
}

// The top of the first paragraph, above the text rectangle once scrolled. The first line begins
// one pixel lower, as lineTop() starts from 1.
int32_t QBField::textOriginY() const {
  return static_cast<int32_t>(int64_t{rect_.y} + borderWidth() + top_margin_ - 6 - vscroll_);
}

void QBField::hScroll(int32_t delta) {
  // The layout comes first because maxHScroll() depends on the width of the widest line.
  if (layoutText() == nullptr) return;
  int64_t value = int64_t{hscroll_} + delta;
  if (value > maxHScroll()) value = maxHScroll();
  if (value < 0) value = 0;
  // A scroll that ends where it began neither moves the thumb nor redraws. At 200 with a limit of
  // 228, a delta of 50 goes to 228, and a second one stops here.
  if (value == hscroll_) return;
  hscroll_ = static_cast<int32_t>(value);
  if (hscrollbar_ != nullptr) hscrollbar_->setThumbPos(hscroll_);
  redrawText();
}

// With redraw false the position and thumb change but the screen doesn't, so the caller has to see
// to the drawing.
void QBField::vScroll(int32_t delta, bool redraw) {
  if (layoutText() == nullptr) return;
  int64_t value = int64_t{vscroll_} + delta;
  if (value > maxVScroll()) value = maxVScroll();
  if (value < 0) value = 0;
  if (value == vscroll_) return;
  vscroll_ = static_cast<int32_t>(value);
  if (vscrollbar_ != nullptr) vscrollbar_->setThumbPos(vscroll_);
  if (redraw) redrawText();
}

// Turns each thumb position into a delta, so that moves made with the bars pass through the same
// limits as other scrolling. A thumb at 120 with the text at 100 gives a delta of 20.
void QBField::readScrollbars() {
  if (hscrollbar_ != nullptr) hScroll(static_cast<int32_t>(hscrollbar_->getThumbPos() - hscroll_));
  if (vscrollbar_ != nullptr) vScroll(static_cast<int32_t>(vscrollbar_->getThumbPos() - vscroll_), true);
}

void QBField::setScrollbars(bool position_only) {
  if (layoutText() == nullptr) return;
  // Text that shrank or a field that grew can leave the old position past the end, so it is pulled
  // back before the bars are told. Nothing is redrawn here.
  if (hscroll_ > maxHScroll()) hscroll_ = maxHScroll();
  if (vscroll_ > maxVScroll()) vscroll_ = maxVScroll();
  uint16_t text_height = 0;
  const char* name = nullptr;
  uint16_t size = 0;
  uint16_t style = 0;
  QBFontMetrics* font = nullptr;
  getFontAttributes(name, text_height, size, style, font);
  struct Bar {
    QBScrollbar* bar;
    int64_t total;
    int32_t shown;
    int32_t position;
  };
  const Bar bars[2] = {
      {hscrollbar_, int64_t{left_margin_} + right_margin_ + text_width_ - 4, visibleWidth(), hscroll_},
      {vscrollbar_, int64_t{top_margin_} + bottom_margin_ + text_height_ - 12, visibleHeight(), vscroll_},
  };
  for (const Bar& each : bars) {
    if (each.bar == nullptr) continue;
    const double total = static_cast<double>(each.total < 0 ? 0 : each.total);
    if (position_only) {
      each.bar->setThumbPos(each.position);
      continue;
    }
    // If all the text fits, the shown part is given as equal to the total and the position as 0,
    // so there is nowhere to scroll.
    if (total > each.shown) {
      each.bar->setParams(each.position, each.shown, size, total);
    } else {
      each.bar->setParams(0, total, size, total);
    }
    if ((flags_ & QB_FLAG_DISABLED) != 0) each.bar->setFlag(true, QB_FLAG_DISABLED);
  }
}

void QBField::layoutScrollbars() {
  const bool both = vscrollbar_ != nullptr && hscrollbar_ != nullptr;
  // With a shown border the bars start one pixel inside its inner edge, so they cover its
  // innermost pixel. textRect() allows for that overlap.
  const int64_t inset = (flags_ & QB_FLAG_SHOW_BORDER) != 0 && border_width_ > 0 ? border_width_ - 1 : 0;
  const int64_t shadow = shadowSize();
  const int64_t left = rect_.x + inset;
  const int64_t top = rect_.y + inset;
  const int64_t right = int64_t{rect_.x} + rect_.width - inset - shadow;
  const int64_t bottom = int64_t{rect_.y} + rect_.height - inset - shadow;
  const int64_t thick = scrollbar_width_;
  // With both bars present each stops short of the corner, with one pixel shared. In a field 200
  // by 100 at 0,0 with border 2 and bars of 16, the vertical bar runs from 1 for 83 pixels to 84,
  // and the horizontal one starts at 83.
  const int64_t shorten = both ? thick - 1 : 0;
  for (QBScrollbar* bar : {vscrollbar_, hscrollbar_}) {
    if (bar == nullptr) continue;
    bar->setBorder(QBlookandfeel == QB_LOOK_WINDOWS_95 ? 0 : 2);
    if (bar == vscrollbar_) {
      bar->setRect(QBRectangle{narrow16(right - thick), narrow16(top), extent16(thick), extent16(bottom - top - shorten)});
    } else {
      bar->setRect(QBRectangle{narrow16(left), narrow16(bottom - thick), extent16(right - left - shorten), extent16(thick)});
    }
  }
  setScrollbars(false);
}

// Paints from back to front: background, text, grid, selection, then scrollbars, shadow and
// border. The text part is clipped, and the clip is taken off again so that the bars and the frame
// can lie outside the text rectangle.
void QBField::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  if (ink_ == kInkNoOp) return;
  // This may pull the scroll position back into range, so it has to come before the text origin is
  // read.
  layoutScrollbars();
  QBParagraph* ring = layoutText();
  const QBRectangle text_rect = textRect();
  if ((flags_ & QB_FLAG_OPAQUE) != 0) {
    setDrawColor(dc, QB_SLOT_BACK, false, false);
    // With a border only the text rectangle is filled; without one the whole field is.
    dc.fillRect(intersect((flags_ & QB_FLAG_SHOW_BORDER) != 0 ? text_rect : rect_, dirty));
  }
  const QBRectangle clip = intersect(text_rect, dirty);
  if (ring != nullptr && clip.width > 0 && clip.height > 0) {
    dc.setClip(clip);
    QBTextLayout layout = makeLayout();
    // makeLayout() names the screen as its context; the text has to go to the context being drawn.
    layout.dc = &dc;
    QBTextLayout::Colors colors;
    QBDrawable* pixmap = nullptr;
    int16_t ox = 0;
    int16_t oy = 0;
    lookupColor(QB_SLOT_FORE, false, false, colors.fore, pixmap, ox, oy, dc, this);
    lookupColor(QB_SLOT_HILITE, false, false, colors.hilite, pixmap, ox, oy, dc, this);
    lookupColor(QB_SLOT_BACK, false, false, colors.selected, pixmap, ox, oy, dc, this);
    const bool fixed = fixed_height_ != 0;
    const int64_t origin_x = textOriginX();
    int64_t top = textOriginY();
    const int64_t bottom = int64_t{clip.y} + clip.height;
    uint32_t offset = 0;
    QBParagraph* paragraph = ring;
    do {
      const int32_t height = paragraph->getHeight(fixed_height_);
      // Paragraphs above the clip are skipped but still add to top and offset. The extra pixel is
      // the one by which lines lie below their paragraph's top.
      if (top + 1 + height >= clip.y && top < bottom) {
        uint32_t found_start = 0;
        uint32_t found_end = 0;
        // Turns the found range from field offsets into offsets in this paragraph. A range at 8 of
        // length 5, in a paragraph starting at 10, becomes 0 to 3. The end may lie past the
        // paragraph's last character when the range runs on.
        if (found_length_ > 0 && found_start_ + found_length_ > offset && found_start_ <= offset + paragraph->length()) {
          found_start = found_start_ > offset ? found_start_ - offset : 0;
          found_end = found_start_ + found_length_ - offset;
        }
        layout.draw(*paragraph, static_cast<int32_t>(origin_x), static_cast<int32_t>(top), fixed, line_ascent_,
                    line_descent_, text_rect.width, colors, found_start, found_end);
      }
      if (top >= bottom) break;
      top += height;
      // The break between two paragraphs counts as one character in field offsets.
      offset += paragraph->length() + 1;
      paragraph = qb_next(paragraph);
    } while (paragraph != ring);
    setDrawColor(dc, QB_SLOT_BORDER, false, false);
    if ((flags_ & QB_FIELD_VGRID) != 0) {
      const int64_t right = int64_t{text_rect.x} + text_rect.width;
      const int64_t last = tab_count_ > 0 ? tab_stops_[tab_count_ - 1] : layout.default_tab;
      // Past the last tab stop the lines repeat at the distance between the last two stops: stops
      // at 50 and 120 go on at 190 and 260. A single stop or the default tab is its own interval.
      // At least 1 is needed, since the loop ends only when a line reaches the right edge.
      int64_t interval = tab_count_ > 1 ? last - tab_stops_[tab_count_ - 2] : last;
      if (interval < 1) interval = 1;
      for (uint32_t i = 0;; ++i) {
        const int64_t stop = i < tab_count_ ? int64_t{tab_stops_[i]} : last + interval * (i - (tab_count_ > 0 ? tab_count_ : 1) + 1);
        const int64_t gx = origin_x + stop;
        if (gx >= right) break;
        dc.drawLine(narrow16(gx), text_rect.y, narrow16(gx), narrow16(int64_t{text_rect.y} + text_rect.height - 1));
      }
    }
    // Rows are ruled only where all lines share one height. They continue below the last line of
    // text down to the clip's bottom.
    if ((flags_ & QB_FIELD_HGRID) != 0 && fixed && fixed_height_ > 0) {
      for (int64_t gy = textOriginY() + fixed_height_; gy < bottom; gy += fixed_height_) {
        if (gy >= text_rect.y) {
          dc.drawLine(text_rect.x, narrow16(gy), narrow16(int64_t{text_rect.x} + text_rect.width - 1), narrow16(gy));
        }
      }
    }
    // The selection inverts what is already painted, so it follows the text and grid, and it comes
    // before the clip is cleared so that it stays inside the text rectangle.
    if (QBactivefield == this && (flags_ & QB_FIELD_LIST) == 0) drawSelection(dc, ring, text_rect);
    dc.clearClip();
  }
  for (QBScrollbar* bar : {vscrollbar_, hscrollbar_}) {
    if (bar != nullptr) bar->draw(dc, dirty);
  }
  if ((flags_ & QB_FLAG_SHADOW) != 0) drawShadow(dc, rect_, shadow_offset_);
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) {
    QBRectangle frame = rect_;
    const int32_t shadow = shadowSize();
    frame.width = extent16(int64_t{frame.width} - shadow);
    frame.height = extent16(int64_t{frame.height} - shadow);
    if ((flags_ & QB_FLAG_THREE_D) != 0) {
      draw3DBorder(dc, frame, 2, border_width_);
    } else {
      drawBorder(dc, frame, border_width_);
    }
  }
}

void QBField::drawSelection(QBDrawContext& dc, QBParagraph* ring, const QBRectangle& text_rect) {
  auto* display = dynamic_cast<QBDisplay*>(&dc);
  // Only a display shows the selection or caret; any other drawing context gets plain text.
  if (display == nullptr || (!hasRange() && !caret_drawn_)) return;
  // Inverting marks the selection and the caret alike and takes them off again.
  constexpr uint16_t kInkInvert = 10;
  // Both ways out below must set the copy function again, or later drawing would invert too.
  display->setFunction(kInkInvert);
  if (!hasRange()) {
    int32_t x = 0;
    int32_t top = 0;
    int32_t height = 0;
    if (caretPoint(caret_, x, top, height)) {
      dc.fillRect(QBRectangle{narrow16(x), narrow16(top), 1, extent16(height)});
    }
    display->setFunction(QB_INK_SRC_COPY);
    return;
  }
  const int64_t right = int64_t{text_rect.x} + text_rect.width;
  uint32_t offset = 0;
  QBParagraph* paragraph = ring;
  do {
    const QBLine* lines = paragraph->getLines();
    for (uint32_t i = 0; i < paragraph->getLineCount(); ++i) {
      const uint32_t from = offset + lines[i].start;
      const bool last_line = i + 1 == paragraph->getLineCount();
      const uint32_t to = offset + lines[i].end;
      // Skips lines wholly outside the selection. A selection that ends at the start of a line
      // doesn't mark that line unless the line is empty.
      if (to < selection_start_ || from > selection_end_ || (from == selection_end_ && from != to)) continue;
      const uint32_t a = selection_start_ > from ? selection_start_ : from;
      const bool runs_on = selection_end_ > to;
      int32_t x1 = 0;
      int32_t top = 0;
      int32_t height = 0;
      if (!caretPoint(a, x1, top, height)) continue;
      // The default end is the right edge of the text rectangle, which marks a line whose
      // paragraph break is selected too. If the selection ends in this line, its own end is used.
      int64_t x2 = right;
      if (!runs_on) {
        int32_t end_top = 0;
        int32_t end_height = 0;
        int32_t end_x = 0;
        if (caretPoint(selection_end_, end_x, end_top, end_height)) x2 = end_x;
      } else if (!last_line) {
        int32_t end_top = 0;
        int32_t end_height = 0;
        int32_t end_x = 0;
        // The end of a wrapped line is also the start of the next, so caretPoint() may answer with
        // the line below. The point is used only if it has the same top; otherwise the mark runs
        // to the right edge.
        if (caretPoint(to, end_x, end_top, end_height) && end_top == top) x2 = end_x;
      }
      if (x2 > x1) dc.fillRect(QBRectangle{narrow16(x1), narrow16(top), extent16(x2 - x1), extent16(height)});
    }
    offset += paragraph->length() + 1;
    paragraph = qb_next(paragraph);
  } while (paragraph != ring && offset <= selection_end_);
  display->setFunction(QB_INK_SRC_COPY);
}

bool QBField::getFormattedText(QBExecPoint& ep) {
  ep.clear();
  if (!isOpen()) return true;
  QBParagraph* ring = layoutText();
  if (ring == nullptr) return !hasShownText();
  uint64_t total = 0;
  QBParagraph* paragraph = ring;
  do {
    // Two more bytes for each paragraph leave room for the two line ends between paragraphs; the
    // last paragraph doesn't use its two.
    total += paragraph->length() + 2;
    paragraph = qb_next(paragraph);
  } while (paragraph != ring);
  if (total > UINT32_MAX) return false;
  char* buffer = ep.getBuffer(total + 1);
  if (buffer == nullptr) return false;
  uint32_t at = 0;
  paragraph = ring;
  do {
    const QBLine* lines = paragraph->getLines();
    const uint32_t count = paragraph->getLineCount();
    const uint32_t start = at;
    memcpy(buffer + at, paragraph->getText(), paragraph->length());
    at += paragraph->length();
    // The last character of every wrapped line but the last becomes a line end.
    for (uint32_t i = 0; i + 1 < count; ++i) {
      // Writing over the character keeps all later offsets valid. "one two" wrapped after the
      // space has its first line end at 4, so index 3 changes and the result is "one", a line end
      // and "two".
      if (lines[i].end > lines[i].start) buffer[start + lines[i].end - 1] = '\n';
    }
    paragraph = qb_next(paragraph);
    if (paragraph != ring) {
      buffer[at++] = '\n';
      buffer[at++] = '\n';
    }
  } while (paragraph != ring);
  ep.text = buffer;
  ep.length = at;
  ep.kind = QB_VALUE_STRING;
  return true;
}

int32_t QBField::formattedWidth() {
  if (!isOpen() || layoutText() == nullptr) return 0;
  // Adds to the text and margins what the field's frame takes from its width. Text 150 wide,
  // margins of 8 and 8, and a field of 200 with 184 visible give 150 + 16 + 16 = 182 when lines
  // wrap.
  int64_t width = int64_t{text_width_} + left_margin_ + right_margin_ + (int64_t{rect_.width} - visibleWidth());
  if (vscrollbar_ != nullptr && (flags_ & QB_FIELD_DONT_WRAP) != 0) width += scrollbar_width_;
  return static_cast<int32_t>(width < 0 ? 0 : width > INT32_MAX ? INT32_MAX : width);
}

int32_t QBField::formattedHeight() {
  if (!isOpen() || layoutText() == nullptr) return 0;
  int64_t height = int64_t{text_height_} + top_margin_ + bottom_margin_ + (int64_t{rect_.height} - visibleHeight()) - 6;
  if (hscrollbar_ != nullptr) height += scrollbar_width_;
  return static_cast<int32_t>(height < 0 ? 0 : height > INT32_MAX ? INT32_MAX : height);
}

// Returns one height per page, separated by line feeds, and breaks pages between lines. An empty
// result with success means that the field is closed or has no text.
bool QBField::getPageHeights(QBExecPoint& ep) {
  ep.clear();
  if (!isOpen()) return true;
  QBParagraph* ring = layoutText();
  if (ring == nullptr) return !hasShownText();
  const int64_t page = visibleHeight();
  int64_t used = 0;
  bool first = true;
  auto emit = [&](int64_t height) {
    char digits[24];
    const int n = snprintf(digits, sizeof digits, "%lld", static_cast<long long>(height));
    const bool ok = ep.appendWithSeparator(QBString(digits, static_cast<uint32_t>(n)), QB_SEPARATOR_LF, first);
    first = false;
    return ok;
  };
  QBParagraph* paragraph = ring;
  do {
    const QBLine* lines = paragraph->getLines();
    for (uint32_t i = 0; i < paragraph->getLineCount(); ++i) {
      const int64_t h = fixed_height_ != 0 ? fixed_height_ : int64_t{lines[i].ascent} + lines[i].descent;
      // The page is closed before the line that would overflow it. With a page of 100 and lines of
      // 30, the fourth line would make 120, so 90 is written and that line starts the next page.
      if (used + h > page && used > 0) {
        if (!emit(used)) return false;
        used = 0;
      }
      // Only a paragraph's first line is treated this way. A later line taller than the page is
      // added as usual and gets a page of its own height once the next line comes.
      if (used == 0 && h > page && i == 0) {
        // Not even its first line fits: the page takes the whole paragraph.
        if (!emit(paragraph->getHeight(fixed_height_))) return false;
        break;
      }
      used += h;
    }
    paragraph = qb_next(paragraph);
  } while (paragraph != ring);
  if (used > 0 && !emit(used)) return false;
  return true;
}

// Finds the paragraph holding a field offset, the offset within it and its top on the screen. With
// paragraphs of 5 and 3 characters, offset 5 is the end of the first, 6 the start of the second,
// and 20 is cut to the end of the second. The layout must be current, since heights come from it.
QBParagraph* QBField::locateShown(QBParagraph* ring, uint32_t offset, uint32_t& within, int64_t& top) {
  top = textOriginY();
  QBParagraph* paragraph = ring;
  for (;;) {
    if (offset <= paragraph->length() || qb_next(paragraph) == ring) break;
    offset -= paragraph->length() + 1;
    top += paragraph->getHeight(fixed_height_);
    paragraph = qb_next(paragraph);
  }
  within = offset > paragraph->length() ? paragraph->length() : offset;
  return paragraph;
}

// Measured from the paragraph's top, so callers add the top that locateShown() gives. A line
// number past the last gives the bottom of the paragraph.
int64_t QBField::lineTop(const QBParagraph& paragraph, uint32_t line) const {
  int64_t top = 1;
  const QBLine* lines = paragraph.getLines();
  for (uint32_t i = 0; i < line && i < paragraph.getLineCount(); ++i) {
    top += fixed_height_ != 0 ? fixed_height_ : int32_t{lines[i].ascent} + lines[i].descent;
  }
  return top;
}

int32_t QBField::lineHeight(const QBParagraph& paragraph, uint32_t line) const {
  if (fixed_height_ != 0) return fixed_height_;
  if (line >= paragraph.getLineCount()) return 0;
  return int32_t{paragraph.getLines()[line].ascent} + paragraph.getLines()[line].descent;
}

bool QBField::getFormattedAttribute(uint16_t property, QBExecPoint& ep, uint32_t start, uint32_t end) {
  ep.clear();
  QBParagraph* ring = isOpen() ? layoutText() : nullptr;
  if (ring == nullptr) {
    ep.setInt(0);
    return true;
  }
  const QBTextLayout layout = makeLayout();
  uint32_t first_offset = 0;
  int64_t first_top = 0;
  QBParagraph* first = locateShown(ring, start, first_offset, first_top);
  uint32_t last_offset = 0;
  int64_t last_top = 0;
  QBParagraph* last = locateShown(ring, end, last_offset, last_top);
  // The least left and greatest right edge of the range on the lines it covers.
  int64_t left = INT64_MAX;
  int64_t right = INT64_MIN;
  QBParagraph* paragraph = first;
  for (;;) {
    const uint32_t from = paragraph == first ? first_offset : 0;
    const uint32_t to = paragraph == last ? last_offset : paragraph->length();
    const QBLine* lines = paragraph->getLines();
    for (uint32_t i = 0; i < paragraph->getLineCount(); ++i) {
      const QBLine& line = lines[i];
      // Leaves out lines the range doesn't touch. A range that ends where a wrapped line starts
      // doesn't include that line, but an empty range at that place does.
      if (line.end < from || (line.start > to) || (line.start == to && to > from)) continue;
      const int64_t lx = layout.lineX(*paragraph, line);
      const int64_t l = from > line.start ? lx + layout.measure(*paragraph, line.start, from, 0) : lx;
      int64_t r;
      if (to <= line.end) {
        r = lx + layout.measure(*paragraph, line.start, to, 0);
      } else {
        // Where the range goes on past this line, blanks at the line's end don't widen the result.
        uint32_t stop = line.end;
        const char* text = paragraph->getText();
        while (stop > line.start && (text[stop - 1] == ' ' || text[stop - 1] == '\t')) --stop;
        r = lx + layout.measure(*paragraph, line.start, stop, 0);
      }
      if (l < left) left = l;
      if (r > right) right = r;
    }
    if (paragraph == last) break;
    paragraph = qb_next(paragraph);
    if (paragraph == ring) break;
  }
  // If no line was covered, both edges are still at their starting extremes, and the width must
  // come out as 0.
  if (left > right) left = right = 0;
  const int64_t field_left = textOriginX();
  const uint32_t first_line = QBTextLayout::lineOf(*first, first_offset);
  const uint32_t last_line = QBTextLayout::lineOf(*last, end > start && last_offset > 0 ? last_offset - 1 : last_offset);
  const int64_t top = first_top + lineTop(*first, first_line);
  const int64_t bottom = last_top + lineTop(*last, last_line) + lineHeight(*last, last_line);
  char text[64];
  int n = 0;
  switch (property) {
    case QB_FP_FORMATTED_LEFT:
      ep.setInt(static_cast<int32_t>(field_left + left));
      return true;
    case QB_FP_FORMATTED_WIDTH:
      ep.setInt(static_cast<int32_t>(right - left));
      return true;
    case QB_FP_FORMATTED_TOP:
      ep.setInt(static_cast<int32_t>(top));
      return true;
    case QB_FP_FORMATTED_HEIGHT:
      ep.setInt(static_cast<int32_t>(bottom - top));
      return true;
    default:
      n = snprintf(text, sizeof text, "%lld,%lld,%lld,%lld", static_cast<long long>(field_left + left),
                   static_cast<long long>(top), static_cast<long long>(field_left + right),
                   static_cast<long long>(bottom));
      return ep.copyString(text, static_cast<uint32_t>(n));
  }
}

// Finds the characters under the click or the mouse and returns them as field offsets. True means
// a range was found. On false the range is empty: 0 if the point is below the text, the start of
// the paragraph if it is beside a line, and the blank's own offset if a word was asked for there.
bool QBField::findRangeAtLoc(bool wholeLine, bool word, bool atClick, uint32_t& start, uint32_t& end) {
  start = end = 0;
  if (!isOpen()) return false;
  QBParagraph* ring = layoutText();
  if (ring == nullptr) return false;
  const int32_t px = atClick ? QBclickx : QBmousex;
  const int32_t py = atClick ? QBclicky : QBmousey;
  const QBTextLayout layout = makeLayout();
  const int64_t x = int64_t{px} - textOriginX();
  int64_t top = textOriginY();
  const bool list = (flags_ & QB_FIELD_LIST) != 0;
  uint32_t offset = 0;
  QBParagraph* paragraph = ring;
  for (;;) {
    const int32_t height = paragraph->getHeight(fixed_height_);
    // A point above the text also stops here, so it counts as being in the first paragraph.
    if (py < top + 1 + height) break;
    if (qb_next(paragraph) == ring) return false;  // below the last line
    top += height;
    offset += paragraph->length() + 1;
    paragraph = qb_next(paragraph);
  }
  const bool last = qb_next(paragraph) == ring;
  if (wholeLine || (word && list)) {
    start = offset;
    // A "line" here is a whole paragraph, however many lines it wraps to. Its break is included
    // except in a list or after the last paragraph: a first paragraph of 5 characters gives 0 to
    // 6, or 0 to 5 in a list.
    end = offset + paragraph->length() + (list || last ? 0 : 1);
    return true;
  }
  // The line under the point, then the character.
  uint32_t line = 0;
  int64_t line_top = top + 1;
  // Stops at the last line even when the point is lower, so the index stays valid.
  while (line + 1 < paragraph->getLineCount() && py >= line_top + lineHeight(*paragraph, line)) {
    line_top += lineHeight(*paragraph, line);
    ++line;
  }
  const QBLine& shown = paragraph->getLines()[line];
  const int64_t dx = x - layout.lineX(*paragraph, shown);
  if (dx < 0 || dx >= shown.width) {
    start = end = offset;
    return false;
  }
  const uint32_t index = layout.indexAtX(*paragraph, line, static_cast<int32_t>(dx), true);
  if (!word) {
    start = offset + index;
    end = start + 1;
    return true;
  }
  const char* text = paragraph->getText();
  auto punct = [](unsigned char c) {
    // The apostrophe, 39, is left out so that "don't" stays one word. The underscore counts as
    // punctuation, and bytes from 128 up count as letters of a word.
    return (c >= 33 && c <= 47 && c != 39) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
  };
  auto word_char = [&](unsigned char c) { return c != ' ' && c != '\t' && !punct(c); };
  const unsigned char c = static_cast<unsigned char>(text[index]);
  uint32_t from = index;
  uint32_t to = index;
  if (c == ' ' || c == '\t') {
    start = end = offset + index;
    return false;
  }
  if (punct(c)) {
    // A punctuation mark is a word by itself. Any other character is widened both ways within its
    // paragraph: index 6 in "say don't" gives 4 to 9.
    to = index + 1;
  } else {
    while (from > 0 && word_char(static_cast<unsigned char>(text[from - 1]))) --from;
    while (to < paragraph->length() && word_char(static_cast<unsigned char>(text[to]))) ++to;
  }
  start = offset + from;
  end = offset + to;
  return start < end;
}
