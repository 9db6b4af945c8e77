// The field's mouse, caret and selection: clicks place the insertion point, double
// clicks select words, drags extend the selection or move the selected text, list
// fields hilite lines, locked fields answer links with "linkClicked"; the caret, its
// blink timer and scrolling it into view; the keyboard focus; typing a text.
#include <cstring>

#include "controls/field/field.h"
#include "controls/field/field_edit.h"
#include "controls/scrollbar/scrollbar.h"
#include "controls/text/block.h"
#include "controls/text/layout.h"
#include "controls/text/paragraph.h"
#include "core/base/qbstring.h"
#include "core/display/cursors.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/modifiers.h"
#include "core/engine/pending.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/base/globals.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/control/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/undo.h"

namespace {

// timer() compares the name by address, not by its letters, so these two arrays themselves must be
// handed to QBpending; an equal string held elsewhere would not be recognised.
constexpr char kBlinkTimer[] = "internal";
constexpr char kScrollTimer[] = "internal2";
// Exclusive limit: typeText sends a text of 31 characters key by key, one of 32 goes in as a block
// without key messages.
constexpr uint32_t kMaxTypedByKeys = 32;

// The click mode: characters, or words after a double click.
bool QBwordclick = false;

// The key that turns a drop into a copy: Alt under the Macintosh look, Control under the others.
// dropText reads it at the release, so what was held at the press doesn't count.
uint8_t copy_modifier() { return QBlookandfeel == QB_LOOK_MACINTOSH ? QB_MOD_ALT : QB_MOD_CONTROL; }

// Just space, tab and newline part words, so punctuation belongs to the word: a double click in
// "end." takes the full stop too.
bool word_char(unsigned char c) { return c != ' ' && c != '\t' && c != '\n'; }

}  // namespace

// Does nothing on a closed field, one already focused or one that takes no focus. A list merely
// makes sure a line is hilited; another field takes over QBactivefield, gets an insertion point
// and starts the blink timer. The message goes last, because its handler may do anything to the
// field.
void QBField::focusIn() {
  if (!isOpen() || (state_ & QB_STATE_FOCUSED) != 0 || (flags_ & QB_FLAG_TRAVERSAL_ON) == 0) return;
  setState(true, QB_STATE_FOCUSED);
  // The flag covers one period of focus: starting clean lets focusOut tell closeField from
  // exitField.
  edit_state_ &= ~uint32_t{QB_FIELD_TEXT_CHANGED};
  QBObjectHandle self(this);
  if ((flags_ & QB_FIELD_LIST) != 0) {
    // Line numbers from getFirstHilitedLine count from 1, with 0 for none. A list with toggled
    // hilites may rightly have none, so it is left alone.
    if ((flags_ & QB_FIELD_TOGGLE_HILITES) == 0 && getFirstHilitedLine() == 0 && countChars() > 0) {
      hiliteListLine(list_anchor_, false, false);
    }
    redrawText();
    sendMessage("focusIn"_qb, nullptr, true, false);
    return;
  }
  if (QBactivefield != this) {
    // The former active field has to drop its selection before the pointer moves on; its unselect
    // tests QBactivefield against itself.
    if (auto* other = dynamic_cast<QBFieldText*>(QBactivefield)) other->unselect(true);
    QBactivefield = this;
  }
  if (self.get() == nullptr) return;
  if (QBfoundfield == this) clearFound();
  if (!has_selection_) placeSelection(caret_, caret_);
  // Focus that did not come from a mouse press selects the whole text of an auto-tab field.
  // mouseDown sets QB_FIELD_FROM_PRESS around setFocus to prevent this, as the click is about to
  // place the caret itself.
  if ((edit_state_ & QB_FIELD_FROM_PRESS) == 0 && (flags_ & QB_FIELD_AUTO_TAB) != 0) {
    placeSelection(0, countChars());
  }
  redrawText();
  showCaret(true, false);
  queueBlink();
  if ((flags_ & QB_FIELD_LOCK_TEXT) == 0) {
    sendMessage("openField"_qb, nullptr, true, false);
  } else {
    sendMessage("focusIn"_qb, nullptr, true, false);
  }
}

// The parting message depends on the field: focusOut for lists and locked fields, closeField for
// an editable field whose text changed, exitField for one left unchanged.
void QBField::focusOut() {
  if ((state_ & QB_STATE_FOCUSED) == 0) return;
  setState(false, QB_STATE_FOCUSED);
  QBObjectHandle self(this);
  if ((flags_ & QB_FIELD_LIST) != 0) {
    if (QBactivefield == this) unselect(false);
    redrawText();
    sendMessage("focusOut"_qb, nullptr, true, false);
    return;
  }
  // Without this the queued blink would still arrive, though timer() ignores it once the focus is
  // gone.
  QBpending.cancelMessage(this, kBlinkTimer);
  caret_drawn_ = false;
  redrawText();
  if ((flags_ & QB_FIELD_LOCK_TEXT) != 0) {
    sendMessage("focusOut"_qb, nullptr, true, false);
  } else if ((edit_state_ & QB_FIELD_TEXT_CHANGED) != 0) {
    // Cleared before the message goes out, so a change made by the closeField handler sets the
    // flag anew.
    edit_state_ &= ~uint32_t{QB_FIELD_TEXT_CHANGED};
    sendMessage("closeField"_qb, nullptr, true, false);
  } else {
    sendMessage("exitField"_qb, nullptr, true, false);
  }
  if (self.get() == nullptr) return;
  // The handler may have given the focus back or made another field active, so both are tested
  // again. A field with a selected range stays the active field even without focus.
  if ((state_ & QB_STATE_FOCUSED) == 0 && QBactivefield == this && !hasRange()) QBactivefield = nullptr;
}

// Queues a single blink; timer() calls this again after each one, so the chain ends as soon as a
// blink isn't renewed.
void QBField::queueBlink() {
  // A caret nobody can see does not keep the engine running.
  if (QBscreen != nullptr && QBscreen->hasUserInterface()) QBpending.addMessage(this, kBlinkTimer, QBblinkrate);
}

// Collapses the selection to the caret and ends a running drag or selection; no text is deleted.
// With dropActive false a focused field stays active and keeps its insertion point, which typeText
// relies on. Otherwise the active field gives up that role and has_selection_ with it.
void QBField::unselect(bool dropActive) {
  // QBtextdrag is shared by the fields, so it is reset just when the drag is this field's own.
  if ((edit_state_ & QB_FIELD_DRAGGING) != 0) QBtextdrag = false;
  edit_state_ &= ~uint32_t{QB_FIELD_SELECTING | QB_FIELD_DRAGGING};
  if ((flags_ & QB_FIELD_LIST) != 0) {
    if (QBParagraph* ring = paragraphsOf(0)) {
      QBParagraph* paragraph = ring;
      do {
        paragraph->setHilite(false);
        paragraph = qb_next(paragraph);
      } while (paragraph != ring);
    }
  }
  if (has_selection_) {
    anchor_ = caret_;
    selection_start_ = selection_end_ = caret_;
  }
  caret_drawn_ = false;
  if (QBactivefield == this && (dropActive || (state_ & QB_STATE_FOCUSED) == 0)) {
    QBactivefield = nullptr;
    has_selection_ = false;
  }
  redrawText();
}

// Finds the paragraph holding the offset, then the line within it, and adds the text origin to the
// x the layout gives. Returns false, leaving the outputs untouched, when the field is closed, has
// no text or the paragraph has no lines; callers must test the result.
bool QBField::caretPoint(uint32_t offset, int32_t& x, int32_t& top, int32_t& height) {
  QBParagraph* ring = isOpen() ? layoutText() : nullptr;
  if (ring == nullptr) return false;
  const QBTextLayout layout = makeLayout();
  uint32_t within = 0;
  int64_t paragraph_top = 0;
  QBParagraph* paragraph = locateShown(ring, offset, within, paragraph_top);
  if (paragraph->getLineCount() == 0) return false;
  const uint32_t line = QBTextLayout::lineOf(*paragraph, within);
  const int64_t cx = int64_t{textOriginX()} + layout.indexX(*paragraph, within);
  const int64_t ct = paragraph_top + lineTop(*paragraph, line);
  x = static_cast<int32_t>(cx);
  top = static_cast<int32_t>(ct);
  height = lineHeight(*paragraph, line);
  return true;
}

// Turns a point into a character offset by walking down the paragraphs, then the lines of the one
// that was hit, and last along the line. Points outside are pulled to the nearest text: above
// gives 0, below gives the end. A field that is closed or has no text answers with the present
// caret.
uint32_t QBField::offsetAtPoint(int32_t x, int32_t y) {
  QBParagraph* ring = isOpen() ? layoutText() : nullptr;
  if (ring == nullptr) return caret_;
  const QBTextLayout layout = makeLayout();
  int64_t top = textOriginY();
  uint32_t offset = 0;
  QBParagraph* paragraph = ring;
  if (y < top + 1) {
    // Above the text: its start.
    return 0;
  }
  for (;;) {
    // The text starts one pixel below its origin, hence the 1 in these comparisons. The last
    // paragraph ends the walk whatever y is.
    const int32_t height = paragraph->getHeight(fixed_height_);
    if (y < top + 1 + height || qb_next(paragraph) == ring) break;
    top += height;
    // The extra 1 is the break between paragraphs: after paragraphs of 5 and 3 characters the
    // third starts at offset 10.
    offset += paragraph->length() + 1;
    paragraph = qb_next(paragraph);
  }
  if (paragraph->getLineCount() == 0) return offset;
  uint32_t line = 0;
  int64_t line_top = top + 1;
  // Stops at the paragraph's last line at the latest, so the index into getLines() stays valid.
  while (line + 1 < paragraph->getLineCount() && y >= line_top + lineHeight(*paragraph, line)) {
    line_top += lineHeight(*paragraph, line);
    ++line;
  }
  if (qb_next(paragraph) == ring && y >= line_top + lineHeight(*paragraph, line) &&
      line + 1 == paragraph->getLineCount()) {
    // Below the last line: the end of the text.
    return offset + paragraph->length();
  }
  const QBLine& shown = paragraph->getLines()[line];
  int64_t dx = int64_t{x} - textOriginX() - layout.lineX(*paragraph, shown);
  // A point left of the line counts as its left edge, so a click in the margin lands at the line's
  // start.
  if (dx < 0) dx = 0;
  if (dx > INT32_MAX) dx = INT32_MAX;
  return offset + layout.indexAtX(*paragraph, line, static_cast<int32_t>(dx), false);
}

// Scrolls by the least amount that brings the caret in. With text.y 10 and a height of 100, a
// caret at 105 that is 12 high ends at 117, so vScroll gets 7. A negative x leaves the horizontal
// position alone, as does a list.
void QBField::scrollIntoView(int32_t top, int32_t height, int32_t x) {
  const QBRectangle text = textRect();
  if (top < text.y) {
    vScroll(top - text.y, true);
  } else if (int64_t{top} + height > int64_t{text.y} + text.height) {
    vScroll(static_cast<int32_t>(int64_t{top} + height - (int64_t{text.y} + text.height)), true);
  }
  if (x < 0 || (flags_ & QB_FIELD_LIST) != 0) return;
  // Two pixels are kept free at the left: a caret 3 pixels left of the text area scrolls by -5.
  if (x < text.x + 2) {
    hScroll(x - (text.x + 2));
  } else if (x > int64_t{text.x} + text.width) {
    hScroll(static_cast<int32_t>(x - (int64_t{text.x} + text.width)));
  }
}

// Brings the caret's state in line with what the field allows, optionally scrolling to it first.
// recordGoal stores the caret's x in goal_x_; blinking and drag extension pass false and leave the
// stored value as it was.
void QBField::showCaret(bool scroll, bool recordGoal) {
  int32_t x = 0;
  int32_t top = 0;
  int32_t height = 0;
  if (!caretPoint(caret_, x, top, height)) return;
  if (recordGoal) goal_x_ = x;
  if (scroll) {
    scrollIntoView(top, height, x);
    if (!caretPoint(caret_, x, top, height)) return;
  }
  const auto* stack = dynamic_cast<const QBStack*>(getStack());
  // The caret needs the focus, a stack that can be modified and an unlocked field that isn't a
  // list. Redrawing is skipped when nothing changes.
  const bool shown = (state_ & QB_STATE_FOCUSED) != 0 && (stack == nullptr || !stack->isCantModify()) &&
                     (flags_ & QB_FIELD_LOCK_TEXT) == 0 && (flags_ & QB_FIELD_LIST) == 0;
  if (shown != caret_drawn_) {
    caret_drawn_ = shown;
    redrawText();
  }
}

// Inserts at the caret as if typed. An existing selection is collapsed, not replaced. Short texts
// offer their characters to the scripts one at a time, and what remains goes in with a single
// replaceRange.
void QBField::typeText(const QBString& text) {
  unselect(false);
  QBObjectHandle self(this);
  if (!has_selection_) placeSelection(caret_, caret_);
  QBExecPoint rest;
  // Since each character is kept at most once, the buffer of the text's length cannot overflow. It
  // belongs to rest, so it lives until the method returns.
  char* kept = rest.getBuffer(uint64_t{text.length} + 1);
  if (kept == nullptr) return;
  uint32_t count = 0;
  if (text.length < kMaxTypedByKeys) {
    for (uint32_t i = 0; i < text.length; ++i) {
      char one[2] = {text.sptr[i], 0};
      const QBMessageStatus status = sendMessageWithString("keyDown"_qb, QBString(one, 1));
      if (self.get() == nullptr) return;
      // A handled keyDown swallows its character: if a handler takes the "b" of "abc", "ac" is
      // inserted. The keyUp follows in either case.
      if (status != QBMessageStatus::kHandled) kept[count++] = text.sptr[i];
      sendMessageWithString("keyUp"_qb, QBString(one, 1));
      if (self.get() == nullptr) return;
    }
  } else {
    memcpy(kept, text.sptr, text.length);
    count = text.length;
  }
  if (count == 0) return;
  // A handler may have deleted the text the insertion point was in.
  const uint32_t at = caret_ > countChars() ? countChars() : caret_;
  replaceRange(at, at, QBString(kept, count));
  placeSelection(at + count, at + count);
  edit_state_ |= QB_FIELD_TEXT_CHANGED;
  showCaret(true, true);
}

// Replaces the selection with the text and leaves the new text selected, unlike typeText, which
// puts the caret behind it. No key messages are sent, and a locked field is left unchanged.
void QBField::pasteText(const QBString& text) {
  if ((flags_ & QB_FIELD_LOCK_TEXT) != 0) return;
  QBObjectHandle self(this);
  deleteSelection(false);
  if (self.get() == nullptr) return;
  // Read after the deletion, since removing the selection may move the caret.
  const uint32_t at = caret_;
  replaceRange(at, at, text);
  placeSelection(at, at + text.length);
  edit_state_ |= QB_FIELD_TEXT_CHANGED;
  showCaret(true, true);
}

// Gives the zero-based number of the paragraph at y; in a list a line is a whole paragraph,
// however it wraps. A point above the text gives 0. Under the text it gives the last line with
// below set, so callers can choose to ignore such a point.
uint32_t QBField::lineAtPoint(int32_t y, bool& below) {
  below = false;
  QBParagraph* ring = layoutText();
  if (ring == nullptr) {
    below = true;
    return 0;
  }
  int64_t top = textOriginY();
  uint32_t line = 0;
  QBParagraph* paragraph = ring;
  for (;;) {
    const int32_t height = paragraph->getHeight(fixed_height_);
    if (y < top + 1 + height) return line;
    if (qb_next(paragraph) == ring) {
      below = true;
      return line;
    }
    top += height;
    ++line;
    paragraph = qb_next(paragraph);
  }
}

// Without toggle, the chosen lines are hilited and the others cleared in one pass; with toggle,
// just the given line flips and the rest keep their state. Extending needs a field with multiple
// hilites and otherwise falls back to the single line.
void QBField::hiliteListLine(uint32_t line, bool extend, bool toggle) {
  QBParagraph* ring = paragraphsOf(0);
  if (ring == nullptr) return;
  const bool multiple = (flags_ & QB_FIELD_MULTIPLE_HILITES) != 0;
  const uint32_t from = extend && multiple ? (list_anchor_ < line ? list_anchor_ : line) : line;
  const uint32_t to = extend && multiple ? (list_anchor_ < line ? line : list_anchor_) : line;
  uint32_t number = 0;
  uint32_t offset = 0;
  uint32_t line_offset = 0;
  QBParagraph* paragraph = ring;
  do {
    const bool inside = number >= from && number <= to;
    if (number == line) line_offset = offset;
    if (toggle) {
      if (number == line) paragraph->setHilite(!paragraph->isHilited());
    } else {
      paragraph->setHilite(inside);
    }
    offset += paragraph->length() + 1;
    ++number;
    paragraph = qb_next(paragraph);
  } while (paragraph != ring);
  // Extending leaves the anchor where it was, so a further shift click measures from the same line
  // again.
  if (!extend) list_anchor_ = line;
  anchor_ = caret_ = line_offset;
  has_selection_ = true;
  redrawText();
}

// Finds the link under a point and returns its range in the field along with its text. Unlike
// offsetAtPoint it doesn't pull points to the nearest text: one below the last paragraph, or
// beside the characters of a line, hits no link.
bool QBField::linkAt(int16_t x, int16_t y, uint32_t& start, uint32_t& end, QBExecPoint& text) {
  QBParagraph* ring = isOpen() ? layoutText() : nullptr;
  if (ring == nullptr) return false;
  const QBTextLayout layout = makeLayout();
  int64_t top = textOriginY();
  uint32_t offset = 0;
  QBParagraph* paragraph = ring;
  for (;;) {
    const int32_t height = paragraph->getHeight(fixed_height_);
    if (y < top + 1 + height) break;
    if (qb_next(paragraph) == ring) return false;
    top += height;
    offset += paragraph->length() + 1;
    paragraph = qb_next(paragraph);
  }
  if (paragraph->getLineCount() == 0 || paragraph->length() == 0) return false;
  uint32_t line = 0;
  int64_t line_top = top + 1;
  while (line + 1 < paragraph->getLineCount() && y >= line_top + lineHeight(*paragraph, line)) {
    line_top += lineHeight(*paragraph, line);
    ++line;
  }
  const QBLine& shown = paragraph->getLines()[line];
  const int64_t dx = int64_t{x} - textOriginX() - layout.lineX(*paragraph, shown);
  if (dx < 0 || dx >= shown.width) return false;
  const uint32_t index = layout.indexAtX(*paragraph, line, static_cast<int32_t>(dx), true);
  // A block counts as a link by its own link text or by the link style that blockFont reports for
  // it.
  auto is_link = [&](QBBlock& block) {
    QBTextStyle style = QB_STYLE_PLAIN;
    layout.blockFont(block, style);
    return block.getLinkText() != nullptr || (style & QB_STYLE_LINK) != 0;
  };
  QBBlock* block = paragraph->findBlock(index);
  if (block == nullptr || !is_link(*block)) return false;
  // The link runs over the neighbouring blocks of the same link.
  QBBlock* first = block;
  QBBlock* blocks = paragraph->getBlocks();
  // The blocks form a ring, so reaching the head again marks the paragraph's edge; without that
  // test the search would run on from the other end. Comparing attributes with the block that was
  // hit keeps two different links side by side apart.
  while (first != blocks) {
    auto* before = static_cast<QBBlock*>(first->prev());
    if (!is_link(*before) || !before->sameAttributes(*block)) break;
    first = before;
  }
  QBBlock* last = block;
  for (;;) {
    auto* after = static_cast<QBBlock*>(last->next());
    if (after == blocks || !is_link(*after) || !after->sameAttributes(*block)) break;
    last = after;
  }
  // Block offsets count from the paragraph's start, so the paragraph's own offset is added to get
  // positions in the field.
  start = offset + first->getOffset();
  end = offset + last->getOffset() + last->getLength();
  // A link text set on the block takes precedence over the characters shown, which serve as the
  // text otherwise.
  if (const char* link = block->getLinkText()) return text.copyString(link, static_cast<uint32_t>(strlen(link)));
  getRangeText(text, start, end);
  return true;
}

// Begins one of several actions: hiliting a list line, dragging the selected text, selecting a
// word, extending from the anchor, or placing the caret. QB_FIELD_SELECTING or QB_FIELD_DRAGGING
// records which kind is running, and the move and release methods go by that.
void QBField::startSelection(int16_t x, int16_t y, bool words) {
  if ((flags_ & QB_FIELD_NO_AUTO_HILITE) != 0) return;
  QBwordclick = words;
  if (QBactivefield != this) {
    if (auto* other = dynamic_cast<QBFieldText*>(QBactivefield)) other->unselect(true);
  }
  const bool list = (flags_ & QB_FIELD_LIST) != 0;
  const bool multiple = (flags_ & QB_FIELD_MULTIPLE_HILITES) != 0;
  const bool shift = (QBmodifierstate & QB_MOD_SHIFT) != 0;
  edit_state_ &= ~uint32_t{QB_FIELD_LAST_KILL | QB_FIELD_KILL_IN_LINE};
  QBactivefield = this;
  if (list) {
    bool below = false;
    const uint32_t line = lineAtPoint(y, below);
    const bool toggle = (flags_ & QB_FIELD_TOGGLE_HILITES) != 0 ||
                        ((QBmodifierstate & QB_MOD_CONTROL) != 0 && (flags_ & QB_FIELD_NONCONTIGUOUS) != 0);
    // Shift in a list with multiple hilites selects a range and takes precedence over toggling.
    hiliteListLine(line, shift && multiple, toggle && !(shift && multiple));
    edit_state_ |= QB_FIELD_SELECTING;
    return;
  }
  const uint32_t at = offsetAtPoint(x, y);
  // A plain press inside the selection leaves it as it is, because the release may move that text.
  // The end is exclusive: with 4 to 7 selected, a press at 7 places the caret instead.
  if (!shift && hasRange() && (flags_ & QB_FIELD_LOCK_TEXT) == 0 && at >= selection_start_ && at < selection_end_ &&
      !words) {
    edit_state_ |= QB_FIELD_DRAGGING;
    QBtextdrag = true;
    return;
  }
  if (words) {
    const QBVariable* copy = textVariable(0);
    const char* text = copy != nullptr && copy->getValue().text != nullptr ? copy->getValue().text : "";
    const uint32_t total = copy != nullptr ? copy->getValue().textLength : 0;
    // Grows both ways from the press until a blank or an end of the text. In "one two" offset 5
    // gives 4 to 7; offset 3, on the space, gives 0 to 3, the word before it.
    uint32_t from = at > total ? total : at;
    uint32_t to = from;
    while (from > 0 && word_char(static_cast<unsigned char>(text[from - 1]))) --from;
    while (to < total && word_char(static_cast<unsigned char>(text[to]))) ++to;
    placeSelection(from, to);
  } else if (shift && has_selection_) {
    placeSelection(anchor_, at);
  } else {
    placeSelection(at, at);
  }
  edit_state_ |= QB_FIELD_SELECTING;
  showCaret(true, true);
  // Keeps the selection growing while the pointer rests outside the text and no moves arrive.
  // Lists return earlier and don't use this timer.
  QBpending.addMessage(this, kScrollTimer, QBsyncrate);
}

// The anchor stays fixed and the other end follows the pointer; showCaret then scrolls if that end
// is out of view. It is called both for mouse moves and from the scroll timer.
void QBField::extendSelection(int16_t x, int16_t y) {
  if ((edit_state_ & QB_FIELD_SELECTING) == 0) return;
  if ((flags_ & QB_FIELD_LIST) != 0) {
    bool below = false;
    const uint32_t line = lineAtPoint(y, below);
    const bool multiple = (flags_ & QB_FIELD_MULTIPLE_HILITES) != 0;
    // A range made with shift, or a toggled line, stays as the press left it; otherwise the hilite
    // follows the pointer.
    if (!(multiple && (QBmodifierstate & QB_MOD_SHIFT) != 0) && (flags_ & QB_FIELD_TOGGLE_HILITES) == 0) {
      hiliteListLine(line, false, false);
    }
    return;
  }
  placeSelection(anchor_, offsetAtPoint(x, y));
  showCaret(true, false);
}

// Without a selection in progress this does nothing, so mouseUp can call it for any release. A
// selected range is also offered to the screen as the primary selection, which a middle click
// pastes.
void QBField::endSelection() {
  if ((edit_state_ & QB_FIELD_SELECTING) == 0) return;
  edit_state_ &= ~uint32_t{QB_FIELD_SELECTING};
  QBpending.cancelMessage(this, kScrollTimer);
  if (hasRange() && QBscreen != nullptr) {
    QBExecPoint text;
    getRangeText(text, selection_start_, selection_end_);
    if (text.length > 0) {
      // The text in the local QBExecPoint ends with this block, so a copy is handed over; it is
      // not freed here.
      char* primary = util_clone_text(QBString(text.text, text.length));
      if (primary != nullptr) QBscreen->setPrimarySelection(primary, text.length);
    }
  }
  selectionChanged();
}

// Moves the dragged text to the point, or copies it while the copy key is down, and leaves it
// selected at its new place.
void QBField::dropText(int16_t x, int16_t y) {
  edit_state_ &= ~uint32_t{QB_FIELD_DRAGGING};
  QBtextdrag = false;
  const uint32_t at = offsetAtPoint(x, y);
  // Dropped on itself, both ends included, the text stays put and the release acts as a plain
  // click that places the caret.
  if (at >= selection_start_ && at <= selection_end_) {
    unselect(false);
    placeSelection(at, at);
    showCaret(true, true);
    return;
  }
  QBExecPoint moved;
  getRangeText(moved, selection_start_, selection_end_);
  // The text must be taken before deleteSelection removes it from the field.
  QBOwnedText text(util_clone_text(QBString(moved.text != nullptr ? moved.text : "", moved.length)));
  if (text == nullptr) return;
  const uint32_t length = moved.length;
  uint32_t drop = at;
  if ((QBmodifierstate & copy_modifier()) == 0) {
    const uint32_t start = selection_start_;
    QBObjectHandle self(this);
    deleteSelection(false);
    if (self.get() == nullptr) return;
    // Removing text ahead of the drop point shifts that point back. Moving 0 to 2 of "abcdef" to
    // 5: the deletion leaves "cdef", the drop becomes 3, and the result is "cdeabf".
    if (drop > start) drop -= length;
  }
  QBundos.clear();
  replaceRange(drop, drop, QBString(text.get(), length));
  placeSelection(drop, drop + length);
  edit_state_ |= QB_FIELD_TEXT_CHANGED;
  showCaret(true, true);
}

void QBField::trackTextCursor(int16_t x, int16_t y) {
  auto* stack = dynamic_cast<QBStack*>(getStack());
  if (stack == nullptr) return;
  const QBRectangle text = textRect();
  // Not in the corner box between two scrollbars.
  const bool corner = vscrollbar_ != nullptr && hscrollbar_ != nullptr && x >= text.x + text.width &&
                      y >= text.y + text.height;
  const bool over = currentTool() == QB_TOOL_BROWSE && (flags_ & QB_FIELD_LOCK_TEXT) == 0 && (flags_ & QB_FLAG_DISABLED) == 0 &&
                    util_point_in_rect(rect_, x, y) && !corner;
  // Acts just on a change, so enterText and leaveText stay paired however many moves arrive; the
  // flag remembers which was called last.
  if (over != ((edit_state_ & QB_FIELD_TEXT_CURSOR) != 0)) {
    edit_state_ ^= QB_FIELD_TEXT_CURSOR;
    if (over) {
      stack->enterText();
    } else {
      stack->leaveText();
    }
  }
  // Over the active field's selection the arrow shows: a press there drags the text.
  if (over && QBactivefield == this && hasRange() && (edit_state_ & QB_FIELD_DRAGGING) == 0 &&
      (flags_ & QB_FIELD_LIST) == 0) {
    const uint32_t at = offsetAtPoint(x, y);
    if (at >= selection_start_ && at < selection_end_) stack->setCursor(cursor_of(QB_CURSOR_ARROW), false);
  }
}

// Supplies the missing leaveText when the pointer goes without a last move outside the field.
void QBField::dropTextCursor() {
  if ((edit_state_ & QB_FIELD_TEXT_CURSOR) == 0) return;
  edit_state_ &= ~uint32_t{QB_FIELD_TEXT_CURSOR};
  if (auto* stack = dynamic_cast<QBStack*>(getStack())) stack->leaveText();
}

bool QBField::mouseMove(int16_t x, int16_t y) {
  trackTextCursor(x, y);
  // While the button is down the field takes the moves itself, even those outside its rectangle,
  // so a selection can be drawn past the edge.
  if ((edit_state_ & QB_FIELD_PRESSED) != 0) {
    setMousePosition(x, y);
    if ((edit_state_ & QB_FIELD_SELECTING) != 0) extendSelection(x, y);
    sendMessageWithTwoNumbers("mouseMove"_qb, x, y);
    return true;
  }
  // A locked list that arms (a menu's list) hilites the line under the pointer.
  constexpr uint32_t kArmedList = QB_FIELD_AUTO_ARM | QB_FIELD_LIST | QB_FIELD_LOCK_TEXT;
  if ((flags_ & kArmedList) == kArmedList && util_point_in_rect(textRect(), x, y)) {
    bool below = false;
    const uint32_t line = lineAtPoint(y, below);
    // The hilited line counts from 1 and lineAtPoint from 0. Comparing them avoids a redraw for
    // each move within the same line.
    if (!below && getFirstHilitedLine() != line + 1) hiliteListLine(line, false, false);
  }
  return QBControl::mouseMove(x, y);
}

void QBField::mouseLeave() {
  dropTextCursor();
  if ((edit_state_ & QB_FIELD_DRAGGING) != 0) QBtextdrag = false;
  // With QB_FIELD_SELECTING gone, the next scroll tick returns without queueing another, so that
  // timer needs no cancelling here.
  edit_state_ &= ~uint32_t{QB_FIELD_SELECTING | QB_FIELD_DRAGGING};
  QBwordclick = false;
  QBControl::mouseLeave();
}

// With the browse tool, the main button sets QB_FIELD_PRESSED, then tries a link, then focus and
// selection, and else just sends the message. After each call that can run a script and is
// followed by more use of the field, the handle is checked, as the field may be gone.
bool QBField::mouseDown(uint16_t button) {
  const uint16_t tool = currentTool();
  QBObjectHandle self(this);
  if (tool == QB_TOOL_FIELD || tool == QB_TOOL_POINTER) {
    if (QBactivefield == this) unselect(true);
    editMouseDown(true);
    return true;
  }
  if (tool == QB_TOOL_HELP) return true;
  if (tool != QB_TOOL_BROWSE) return false;
  const int16_t x = getMouseX();
  const int16_t y = getMouseY();
  const bool locked = (flags_ & QB_FIELD_LOCK_TEXT) != 0;
  const bool list = (flags_ & QB_FIELD_LIST) != 0;
  const bool control = (QBmodifierstate & QB_MOD_CONTROL) != 0;
  if (button != 1) {
    // The middle button in an editable field is kept silent here; its release pastes.
    if (button == 2 && !locked) return true;
    char digits[2] = {static_cast<char>('0' + button % 10), 0};
    sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), QBString(digits, 1));
    return true;
  }
  if ((edit_state_ & QB_FIELD_PRESSED) != 0) return true;
  edit_state_ |= QB_FIELD_PRESSED;
  QBclickfield = this;
  QBclickx = x;
  QBclicky = y;
  const QBString mouse_down(QB_MESSAGE_MOUSE_DOWN, 9);
  if (locked || control) {
    uint32_t start = 0;
    uint32_t end = 0;
    QBExecPoint link;
    // A press on a link starts no selection. link_pressed_ has mouseUp look for a link again at
    // the release point, so sliding off it before letting go cancels the click.
    if (linkAt(x, y, start, end, link)) {
      link_pressed_ = true;
      sendMessageWithString(mouse_down, "1"_qb);
      return true;
    }
  }
  if ((flags_ & QB_FLAG_TRAVERSAL_ON) != 0 || (list && (locked || control))) {
    if ((flags_ & QB_FLAG_TRAVERSAL_ON) != 0 && (state_ & QB_STATE_FOCUSED) == 0 &&
        (flags_ & QB_FIELD_NO_AUTO_HILITE) == 0) {
      edit_state_ |= QB_FIELD_FROM_PRESS;
      if (auto* stack = dynamic_cast<QBStack*>(getStack())) stack->setFocus(this);
      if (self.get() == nullptr) return true;
      edit_state_ &= ~uint32_t{QB_FIELD_FROM_PRESS};
      // The focus did not stay here, so the press is forgotten and the matching release sends no
      // mouse message.
      if ((state_ & QB_STATE_FOCUSED) == 0) {
        edit_state_ &= ~uint32_t{QB_FIELD_PRESSED};
        return true;
      }
    }
    bool below = false;
    lineAtPoint(y, below);
    // Neither the space under a list's last line nor an empty text has anything to select. The
    // field may have gained the focus by now all the same.
    if ((list && below) || countChars() == 0) {
      if (locked || control) sendMessageWithString(mouse_down, "1"_qb);
      return true;
    }
    startSelection(x, y, false);
    // An editable field that isn't a list keeps an ordinary click to itself: it places the caret
    // and sends no mouseDown.
    if (self.get() != nullptr && (locked || list)) sendMessageWithString(mouse_down, "1"_qb);
    return true;
  }
  sendMessageWithString(mouse_down, "1"_qb);
  return true;
}

// The release finishes what mouseDown began: a drag is dropped, a selection closed, a link
// followed, and then a locked or Control-clicked field gets its mouse message. An ordinary click
// in an editable field sends none.
bool QBField::mouseUp(uint16_t button) {
  const uint16_t tool = currentTool();
  if (tool == QB_TOOL_FIELD || tool == QB_TOOL_POINTER) {
    editMouseUp();
    return true;
  }
  if (tool == QB_TOOL_HELP) {
    sendMessage("help"_qb, nullptr, true, false);
    return true;
  }
  if (tool != QB_TOOL_BROWSE) return false;
  QBObjectHandle self(this);
  const int16_t x = getMouseX();
  const int16_t y = getMouseY();
  const bool inside = util_point_in_rect(rect_, x, y);
  const bool locked = (flags_ & QB_FIELD_LOCK_TEXT) != 0;
  const bool list = (flags_ & QB_FIELD_LIST) != 0;
  char digits[2] = {static_cast<char>('0' + button % 10), 0};
  const QBString number(digits, 1);
  if (button != 1) {
    const auto* stack = dynamic_cast<const QBStack*>(getStack());
    if (button == 2 && !locked && (stack == nullptr || !stack->isCantModify())) {
      if (QBscreen != nullptr) {
        QBOwnedText primary(QBscreen->getClipboardText(nullptr, true));
        if (primary != nullptr) {
          // The caret goes to the pointer first, because typeText inserts at the caret.
          placeSelection(offsetAtPoint(x, y), offsetAtPoint(x, y));
          typeText(QBString::fromCString(primary.get()));
        }
      }
      return true;
    }
    sendMessageWithString(inside ? "mouseUp"_qb : "mouseRelease"_qb, number);
    return true;
  }
  const bool was_pressed = (edit_state_ & QB_FIELD_PRESSED) != 0;
  edit_state_ &= ~uint32_t{QB_FIELD_PRESSED};
  const bool control = (QBmodifierstate & QB_MOD_CONTROL) != 0;
  // A drop ends the release here, so neither a link nor a mouse message follows it.
  if ((edit_state_ & QB_FIELD_DRAGGING) != 0) {
    dropText(x, y);
    return true;
  }
  endSelection();
  if (self.get() == nullptr) return true;
  if (link_pressed_) {
    link_pressed_ = false;
    uint32_t start = 0;
    uint32_t end = 0;
    QBExecPoint link;
    const bool on_link = inside && linkAt(x, y, start, end, link);
    if (on_link) {
      markVisited(start, end);
      const QBMessageStatus status = sendMessageWithString("linkClicked"_qb, QBString(link.text != nullptr ? link.text : "", link.length));
      // A handled linkClicked uses up the click; unhandled, it goes on to the ordinary mouseUp
      // below.
      if (status == QBMessageStatus::kHandled || self.get() == nullptr) return true;
    }
  }
  if (!was_pressed) return true;
  if (locked || control) {
    bool below = false;
    lineAtPoint(y, below);
    // mouseRelease stands for a press let go where there is nothing to click: outside the field,
    // under a list's last line or in an empty text.
    if (!inside || (list && below) || countChars() == 0) {
      sendMessageWithString("mouseRelease"_qb, number);
    } else {
      sendMessageWithString("mouseUp"_qb, number);
    }
  }
  return true;
}

bool QBField::doubleDown(uint16_t button) {
  if (button == 1 && currentTool() == QB_TOOL_BROWSE && (flags_ & QB_FIELD_LOCK_TEXT) == 0 &&
      (flags_ & QB_FIELD_LIST) == 0 && (QBmodifierstate & QB_MOD_CONTROL) == 0) {
    // This path bypasses mouseDown, so the pressed state that mouseMove needs for extending is set
    // here.
    edit_state_ |= QB_FIELD_PRESSED;
    startSelection(getMouseX(), getMouseY(), true);
    return true;
  }
  return QBControl::doubleDown(button);
}

// Counterpart of the release in mouseUp for a word selection or a drag, without mouse messages.
// Other double clicks go to QBControl.
bool QBField::doubleUp(uint16_t button) {
  if (button == 1 && ((edit_state_ & QB_FIELD_SELECTING) != 0 || (edit_state_ & QB_FIELD_DRAGGING) != 0)) {
    edit_state_ &= ~uint32_t{QB_FIELD_PRESSED};
    if ((edit_state_ & QB_FIELD_DRAGGING) != 0) {
      dropText(getMouseX(), getMouseY());
    } else {
      endSelection();
    }
    return true;
  }
  return QBControl::doubleUp(button);
}

void QBField::timer(const char* name, QBParameter* params) {
  if (name == kBlinkTimer) {
    // Returning without queueBlink stops the blinking for good; focusIn starts it again.
    if (!isOpen() || (state_ & QB_STATE_FOCUSED) == 0 || (edit_state_ & QB_FIELD_DRAGGING) != 0) return;
    if (caret_drawn_) {
      caret_drawn_ = false;
      redrawText();
    } else {
      // showCaret decides whether the caret may appear at all, so a locked field keeps ticking
      // without drawing one.
      showCaret(false, false);
    }
    queueBlink();
    return;
  }
  if (name == kScrollTimer) {
    if (!isOpen() || (edit_state_ & QB_FIELD_SELECTING) == 0) return;
    const QBRectangle text = textRect();
    // Inside the text, mouse moves do the extending. Outside, each tick extends towards the
    // pointer and so scrolls another step, even if the mouse is still.
    if (!util_point_in_rect(text, QBmousex, QBmousey)) extendSelection(QBmousex, QBmousey);
    QBpending.addMessage(this, kScrollTimer, QBsyncrate);
    return;
  }
  QBControl::timer(name, params);
}
