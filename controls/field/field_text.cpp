// The field's text for chunk expressions: reading and replacing the text of a card
// or a range of it, and the text attributes of ranges.
#include <cstdio>
#include <cstring>

#include "controls/field/field.h"
#include "controls/text/block.h"
#include "controls/text/carddata.h"
#include "controls/text/html.h"
#include "controls/text/paragraph.h"
#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/script/propertyids.h"
#include "core/values/globals.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/graphics/color.h"
#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object_services.h"
#include "objects/base/textstyle.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"

namespace {

constexpr QBExecError kNoSuchProperty = QB_EE_TEXT_ATTRIBUTE_UNKNOWN;
constexpr QBExecError kBadShift = QB_EE_TEXT_SHIFT_NOT_A_NUMBER;
constexpr QBExecError kBadBoolean = QB_EE_NOT_A_BOOLEAN;
constexpr QBExecError kBadColor = QB_EE_BAD_COLOR;

// The answer when the parts of a range disagree about an attribute.
constexpr QBString kMixed{"mixed", 5};

// Makes a paragraph holding text, owned by the caller. Null means that either the allocation or
// the setting of the text failed, with nothing left behind.
QBParagraph* new_paragraph(const QBString& text) {
  QBParagraph* paragraph = new QBParagraph;
  if (paragraph != nullptr && !paragraph->setText(text)) {
    delete paragraph;
    return nullptr;
  }
  return paragraph;
}

bool put_color(QBExecPoint& ep, const QBColor& color) {
  char text[24];
  // The channels are wider than the 0 to 255 of the answer, so only their upper part is shown:
  // 65535 gives 255.
  const int n = snprintf(text, sizeof text, "%d,%d,%d", color.red >> 8, color.green >> 8, color.blue >> 8);
  return ep.copyString(text, static_cast<uint32_t>(n));
}

}  // namespace

// Counts the characters plus one line end between paragraphs, none after the last. "ab" and "cde"
// give 3 + 4 - 1 = 6. The sum is kept in 64 bits and capped, so it cannot wrap to a small length.
uint32_t QBField::ringLength(const QBParagraph* ring) {
  if (ring == nullptr) return 0;
  uint64_t total = 0;
  const QBParagraph* paragraph = ring;
  do {
    total += paragraph->length() + 1;
    paragraph = qb_next(paragraph);
  } while (paragraph != ring);
  total -= 1;
  return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

// Turns an offset in the whole text into a paragraph and an offset within it, changing offset in
// place. In "ab\ncde", 4 becomes 1 in the second paragraph. The ring must not be null.
QBParagraph* QBField::locate(QBParagraph* ring, uint32_t& offset) {
  QBParagraph* paragraph = ring;
  for (;;) {
    // An offset equal to the length stays in this paragraph, just before its line end: in
    // "ab\ncde" 2 is the end of the first line and 3 the start of the second.
    if (offset <= paragraph->length() || qb_next(paragraph) == ring) break;
    offset -= paragraph->length() + 1;
    paragraph = qb_next(paragraph);
  }
  // Only the last paragraph can get here with too large an offset; it is brought back to the end
  // of the text.
  if (offset > paragraph->length()) offset = paragraph->length();
  return paragraph;
}

// Calls f for each paragraph the range touches, with the part of it inside the range. In "ab\ncde"
// the range 1 to 5 gives 1 to 2 of the first and 0 to 2 of the second. The start must not exceed
// the end, as the difference is unsigned. An empty range or an empty paragraph gives a call with
// equal ends, which f has to expect.
template <class F>
void QBField::eachPart(QBParagraph* ring, uint32_t start, uint32_t end, F&& f) {
  uint32_t offset = start;
  QBParagraph* paragraph = locate(ring, offset);
  uint32_t remaining = end - start;
  for (;;) {
    const uint32_t to = remaining < paragraph->length() - offset ? offset + remaining : paragraph->length();
    f(*paragraph, offset, to);
    // The extra one is the line end after this part; it uses up range like a character.
    const uint32_t used = to - offset + 1;
    if (remaining < used || qb_next(paragraph) == ring) break;
    remaining -= used;
    paragraph = qb_next(paragraph);
    offset = 0;
    // The range stopped right after a line end, so the next paragraph is not part of it and f is
    // not called for it.
    if (remaining == 0) break;
  }
}

// Keeps the text as one string, so that repeated chunk reads need not join the paragraphs each
// time. The field keeps the variable; callers read it and must fetch it again after an edit, since
// the next rebuild replaces its contents.
const QBVariable* QBField::textVariable(uint32_t cardId) {
  QBFieldCardData* data = record(textId(cardId), false);
  QBParagraph* ring = data != nullptr ? data->getParagraphs() : nullptr;
  if (ring == nullptr) return nullptr;
  // The copy is good only for the same record, the same ring and an unchanged edit count. The
  // count is asked of the class and not of one paragraph, so an edit counted in another field also
  // leads to a new copy.
  if (text_copy_ != nullptr && copy_record_ == data && copy_ring_ == ring &&
      copy_edits_ == QBParagraph::editCount()) {
    return text_copy_;
  }
  if (text_copy_ == nullptr) {
    text_copy_ = new QBVariable(QBString("field text", 10));
    if (text_copy_ == nullptr) return nullptr;
  }
  QBExecPoint ep;
  getText(cardId, ep);
  if (ep.kind != QB_VALUE_STRING || !text_copy_->storeTakingBuffer(ep)) {
    // With no record noted, the test above cannot match, so the next call builds the copy again.
    copy_record_ = nullptr;
    return nullptr;
  }
  copy_record_ = data;
  copy_ring_ = ring;
  copy_edits_ = QBParagraph::editCount();
  return text_copy_;
}

// Joins the paragraphs into one string in ep with a line end between them. It looks the record up
// without creating it; with no text, or when the buffer cannot be had, ep stays cleared.
void QBField::getText(uint32_t cardId, QBExecPoint& ep) {
  ep.clear();
  QBFieldCardData* data = record(textId(cardId), false);
  QBParagraph* ring = data != nullptr ? data->getParagraphs() : nullptr;
  if (ring == nullptr) return;
  const uint32_t total = ringLength(ring);
  // The extra byte means that even an empty text asks for a real buffer.
  char* buffer = ep.getBuffer(uint64_t{total} + 1);
  if (buffer == nullptr) return;
  uint32_t at = 0;
  const QBParagraph* paragraph = ring;
  do {
    memcpy(buffer + at, paragraph->getText(), paragraph->length());
    at += paragraph->length();
    paragraph = qb_next(paragraph);
    // Tested after moving on, so the last paragraph adds no line end and the bytes written match
    // ringLength.
    if (paragraph != ring) buffer[at++] = '\n';
  } while (paragraph != ring);
  // The characters were written straight into the buffer, so ep has to be told its text, length
  // and kind by hand.
  ep.text = buffer;
  ep.length = total;
  ep.kind = QB_VALUE_STRING;
}

// Reads from the cached copy of the text for card id 0. The ends may come in either order and are
// cut to the text, so a range past the end gives an empty string.
void QBField::getRangeText(QBExecPoint& ep, uint32_t start, uint32_t end) {
  if (start > end) {
    const uint32_t swap = start;
    start = end;
    end = swap;
  }
  ep.clear();
  const QBVariable* copy = textVariable(0);
  if (copy == nullptr || copy->getValue().text == nullptr) return;
  const QBElement& value = copy->getValue();
  if (start > value.textLength) start = value.textLength;
  if (end > value.textLength) end = value.textLength;
  ep.copyString(value.text + start, end - start);
}

uint32_t QBField::countChars() {
  QBFieldCardData* data = record(textId(0), false);
  return data != nullptr ? ringLength(data->getParagraphs()) : 0;
}

// Builds the complete new ring before touching the old text, so a failure on the way frees only
// the new paragraphs. Text ending in a line end gets an empty last paragraph, and empty text gets
// a single empty one.
bool QBField::setText(uint32_t cardId, const QBString& text, uint16_t mode) {
  QBListNode* ring = nullptr;
  auto fail = [&]() {
    QBParagraph* made = static_cast<QBParagraph*>(ring);
    qb_delete_paragraphs(made);
    return false;
  };
  // Mode 1: a blank line ends a paragraph, any other line end is a space.
  QBExecPoint joined;
  QBString source = text;
  if (mode == 1) {
    // Joining never makes the text longer, so its own length is room enough. As an example,
    // "a\nb\n\nc" becomes "a b\nc".
    char* buffer = joined.getBuffer(uint64_t{text.length} + 1);
    if (buffer == nullptr && text.length > 0) return false;
    uint32_t n = 0;
    for (uint32_t i = 0; i < text.length; ++i) {
      if (text.sptr[i] == '\n' && i + 1 < text.length && text.sptr[i + 1] == '\n') {
        buffer[n++] = '\n';
        // Steps over the second of the pair, which has already been dealt with.
        ++i;
      } else {
        buffer[n++] = text.sptr[i] == '\n' ? ' ' : text.sptr[i];
      }
    }
    source = QBString(buffer, n);
  }
  uint32_t at = 0;
  for (;;) {
    const char* start = source.sptr + at;
    const void* lf = source.length > at ? memchr(start, '\n', source.length - at) : nullptr;
    uint32_t count = lf != nullptr ? static_cast<uint32_t>(static_cast<const char*>(lf) - start) : source.length - at;
    // A line longer than a paragraph holds goes on in the next one.
    const bool cut = count > QB_PARAGRAPH_LIMIT;
    if (cut) count = QB_PARAGRAPH_LIMIT;
    QBParagraph* paragraph = new_paragraph(QBString(start, count));
    if (paragraph == nullptr) return fail();
    paragraph->appendTo(ring);
    at += count;
    // A cut falls inside a line, so there is no line end to step over; skipping one here would
    // lose a character. The two halves are separate paragraphs, and getText later puts a line end
    // between them.
    if (cut) continue;
    if (lf == nullptr) break;
    ++at;
  }
  setParagraphs(cardId, static_cast<QBParagraph*>(ring));
  return true;
}

// Takes over the ring in all cases: it goes to the record, or is deleted when no record can be
// had. The caller must not use it afterwards.
void QBField::setParagraphs(uint32_t cardId, QBParagraph* ring) {
  QBFieldCardData* data = record(textId(cardId), true);
  if (data == nullptr) {
    qb_delete_paragraphs(ring);
    return;
  }
  // The found range and the selection are offsets into the old text and would point at the wrong
  // characters in the new one.
  if (QBfoundfield == this) clearFound();
  has_selection_ = false;
  data->setParagraphs(ring);
  redrawText();
}

// Inserts text, which may hold several lines, by splitting the paragraph and rejoining the rest
// behind the last new line. "X\nY" put at 2 in "abcd" gives "abX" and "Ycd". The paragraph itself
// stays in place, so the head of the ring does not change.
bool QBField::insertInto(QBParagraph* paragraph, uint32_t offset, const QBString& text) {
  QBParagraph* tail = paragraph->splitOff(offset);
  if (tail == nullptr) return false;
  QBParagraph* current = paragraph;
  uint32_t at = 0;
  bool ok = true;
  while (ok && at < text.length) {
    const char* start = text.sptr + at;
    const void* lf = memchr(start, '\n', text.length - at);
    uint32_t count = lf != nullptr ? static_cast<uint32_t>(static_cast<const char*>(lf) - start) : text.length - at;
    // Relies on no paragraph being longer than the limit; otherwise this unsigned difference would
    // wrap.
    const uint32_t room = QB_PARAGRAPH_LIMIT - current->length();
    const bool cut = count > room;
    if (cut) count = room;
    ok = current->insertText(current->length(), QBString(start, count));
    at += count;
    if (!ok) break;
    if (cut || lf != nullptr) {
      // Only a real line end is skipped; after a cut the same line goes on in the new paragraph.
      if (!cut) ++at;
      QBParagraph* next = new QBParagraph;
      if (next == nullptr) {
        ok = false;
        // Leaves the loop but not the method, so that the split-off rest is still put back before
        // the failure is reported.
        break;
      }
      current->insertAfter(next);
      current = next;
    }
  }
  // The rest of the line comes back; a join that would pass the limit leaves it a
  // paragraph of its own, so nothing is lost.
  if (!current->join(*tail)) {
    current->insertAfter(tail);
    return ok;
  }
  // The join has taken over its contents, so the emptied paragraph is no longer needed.
  delete tail;
  return ok;
}

// Deletes count characters from start, a line end counting as one. From "ab\ncde", 3 at offset 1
// removes "b", the line end and "c", leaving "ade". Following paragraphs are merged into the given
// one, which itself survives, so the caller can go on using it.
void QBField::deleteFrom(QBParagraph*& ring, QBParagraph* paragraph, uint32_t start, uint32_t count) {
  while (count > 0) {
    const uint32_t here = paragraph->length() - start;
    if (count <= here) {
      paragraph->deleteRange(start, start + count);
      return;
    }
    paragraph->deleteRange(start, paragraph->length());
    count -= here;
    // The line end goes: the next paragraph joins this one.
    QBParagraph* next = qb_next(paragraph);
    // The last paragraph has no line end after it, so a count running past the text stops here.
    if (next == ring) return;
    // The count was greater than what this paragraph held, so at least one is left to pay for the
    // line end.
    count -= 1;
    const uint32_t take = count < next->length() ? count : next->length();
    next->deleteRange(0, take);
    count -= take;
    // Taken before the join: the next round must continue where the two paragraphs meet.
    start = paragraph->length();
    // A join that would pass the limit is refused: the line end stays.
    if (!paragraph->join(*next)) return;
    // removeFrom works on a plain node pointer, so the head is passed through a local and written
    // back.
    QBListNode* head = ring;
    next->removeFrom(head);
    ring = static_cast<QBParagraph*>(head);
    delete next;
  }
}

// Replaces a range by deleting it and inserting at the same place; equal ends make it a pure
// insertion. The range is put in order and cut to the text first, and found text and selection are
// dropped because their offsets no longer fit.
void QBField::setTextRange(uint32_t cardId, uint32_t start, uint32_t end, const QBString& text) {
  QBFieldCardData* data = record(textId(cardId), true);
  QBParagraph* ring = data != nullptr ? data->getParagraphs() : nullptr;
  if (ring == nullptr) return;
  if (QBfoundfield == this) clearFound();
  has_selection_ = false;
  const uint32_t total = ringLength(ring);
  if (start > end) {
    const uint32_t swap = start;
    start = end;
    end = swap;
  }
  if (start > total) start = total;
  if (end > total) end = total;
  uint32_t offset = start;
  QBParagraph* paragraph = locate(ring, offset);
  if (end > start) deleteFrom(ring, paragraph, offset, end - start);
  // The offset is still right after the deletion, since only characters behind it went away.
  insertInto(paragraph, offset, text);
  redrawText();
}

// Selects a range and makes this the active field. The ends are put in order and limited to the
// text, with the anchor at the lower end and the caret at the upper.
void QBField::setSelection(uint32_t start, uint32_t end, bool scroll) {
  (void)scroll;
  if (start > end) {
    const uint32_t swap = start;
    start = end;
    end = swap;
  }
  const uint32_t total = countChars();
  selection_start_ = start > total ? total : start;
  selection_end_ = end > total ? total : end;
  anchor_ = selection_start_;
  caret_ = selection_end_;
  has_selection_ = true;
  if (QBactivefield != this) {
    // The cast gives null when no field is active, so nothing is unselected then. The global is
    // assigned afterwards, so this field ends up active whatever unselect does to it.
    if (auto* other = dynamic_cast<QBFieldText*>(QBactivefield)) other->unselect(true);
    QBactivefield = this;
  }
  redrawText();
}

// A list field answers from its hilited lines, other fields from the selection. False means there
// is none, and the ends should then not be used.
bool QBField::getSelectionRange(bool lines, uint32_t& start, uint32_t& end) {
  if ((flags_ & QB_FIELD_LIST) != 0) {
    QBParagraph* ring = paragraphsOf(0);
    if (ring == nullptr) return false;
    uint32_t at = 0;
    bool found = false;
    QBParagraph* paragraph = ring;
    do {
      if (paragraph->isHilited()) {
        if (!found) start = at;
        end = at + paragraph->length();
        found = true;
      } else if (found) {
        break;
      }
      at += paragraph->length() + 1;
      paragraph = qb_next(paragraph);
    } while (paragraph != ring);
    return found;
  }
  if (!has_selection_) return false;
  start = selection_start_;
  end = selection_end_;
  // Widens the range to whole lines without the last line end: 1 to 4 in "ab\ncde" becomes 0 to 6.
  if (lines) {
    QBParagraph* ring = paragraphsOf(0);
    if (ring == nullptr) return false;
    uint32_t at = 0;
    QBParagraph* paragraph = ring;
    do {
      const uint32_t next = at + paragraph->length() + 1;
      if (start >= at && start < next) start = at;
      if (end >= at && end < next) end = at + paragraph->length();
      at = next;
      paragraph = qb_next(paragraph);
    } while (paragraph != ring);
  }
  return true;
}

// A length of 0 stands for nothing found. For the whole line, the one holding the start of the
// found text is used, even if that text runs on.
bool QBField::getFoundRange(bool wholeLine, uint32_t& start, uint32_t& end) {
  if (found_length_ == 0) return false;
  start = found_start_;
  end = found_start_ + found_length_;
  if (wholeLine) {
    QBParagraph* ring = paragraphsOf(0);
    if (ring == nullptr) return false;
    uint32_t offset = found_start_;
    QBParagraph* paragraph = locate(ring, offset);
    // locate has reduced the offset to the place within the line, so subtracting it gives the
    // line's start. Text found at 4 in "ab\ncde" has offset 1, so the line runs from 3 to 6.
    start = found_start_ - offset;
    end = start + paragraph->length();
  }
  return true;
}

void QBField::cutTextRange(uint32_t cardId, uint32_t start, uint32_t end) {
  // The copy has to come first, while the text is still there. The removal below needs an open
  // field and a card that shares the text now in use.
  copyTextRange(cardId, start, end);
  if (isOpen() && textId(cardId) == textId(0)) setTextRange(cardId, start, end, QBString("", 0));
}

void QBField::copyTextRange(uint32_t cardId, uint32_t start, uint32_t end) {
  (void)cardId;
  QBExecPoint text;
  getRangeText(text, start, end);
  QBclipboard.clear();
  // A range without text still replaces the clipboard's contents, with an empty string.
  QBclipboard.putText(QBString(text.text != nullptr ? text.text : "", text.length), this);
}

// Marks the blocks of a range as visited, passing over empty parts. It does not ask for a redraw,
// unlike setting the same attribute through setTextAttribute.
void QBField::markVisited(uint32_t start, uint32_t end) {
  QBParagraph* ring = paragraphsOf(0);
  if (ring == nullptr || end <= start) return;
  eachPart(ring, start, end, [](QBParagraph& paragraph, uint32_t from, uint32_t to) {
    if (to > from) paragraph.visitRange(from, to, [](QBBlock& block) { block.setVisited(true); });
  });
}

// Counts lines from 1, so 0 is free to mean that no line is hilited or there is no text. It does
// not check for list behavior.
uint32_t QBField::getFirstHilitedLine() {
  QBFieldCardData* data = record(textId(0), false);
  QBParagraph* ring = data != nullptr ? data->getParagraphs() : nullptr;
  if (ring == nullptr) return 0;
  uint32_t number = 1;
  QBParagraph* paragraph = ring;
  do {
    if (paragraph->isHilited()) return number;
    ++number;
    paragraph = qb_next(paragraph);
  } while (paragraph != ring);
  return 0;
}

bool QBField::getLineText(uint32_t n, QBExecPoint& ep) {
  QBFieldCardData* data = record(textId(0), false);
  QBParagraph* ring = data != nullptr ? data->getParagraphs() : nullptr;
  QBParagraph* paragraph = ring;
  // Becomes null on coming round to the first paragraph, so a number past the last line ends in
  // the empty answer below, as does 0.
  for (uint32_t number = 1; paragraph != nullptr && number < n; ++number) {
    paragraph = qb_next(paragraph);
    if (paragraph == ring) paragraph = nullptr;
  }
  if (n == 0 || paragraph == nullptr) return ep.copyString("", 0);
  return ep.copyString(paragraph->getText(), paragraph->length());
}

bool QBField::setupListMenu(const QBString& text, bool scrollbar) {
  // Replaces the whole flag word, so it must come before the scrollbar property, whose bit it
  // would wipe out. Setting the list bit directly passes by the rule in setProperty, which is why
  // no wrapping is named here too.
  flags_ = QB_FIELD_AUTO_ARM | QB_FIELD_LIST | QB_FIELD_SHARED_TEXT | QB_FIELD_LOCK_TEXT | QB_FIELD_FIXED_HEIGHT |
           QB_FIELD_DONT_WRAP | QB_FLAG_TRAVERSAL_ON | QB_FLAG_VISIBLE | QB_FLAG_THREE_D | QB_FLAG_OPAQUE |
           QB_FLAG_SHOW_BORDER;
  // The text height comes down from the button: the menu stack is the button's.
  if (setPropertyText(QB_P_BORDER_WIDTH, QBString("0", 1)) == QBEvalStatus::kError) return false;
  if (scrollbar && setPropertyText(QB_P_VSCROLLBAR, QBString("true", 4)) == QBEvalStatus::kError) return false;
  setMargins(left_margin_, right_margin_, 6, 6);
  return setText(0, text, 0);
}

bool QBField::setupComboText(QBObject* owner, uint32_t id, const char* name, const QBString& text) {
  setOwner(owner);
  setId(id);
  if (!setName(name)) return false;
  if (setPropertyText(QB_P_BORDER_WIDTH, QBString("0", 1)) == QBEvalStatus::kError) return false;
  if (QBlookandfeel == QB_LOOK_WINDOWS_95) {
    setMargins(3, right_margin_, 4, bottom_margin_);
  } else {
    setMargins(left_margin_, right_margin_, 6, bottom_margin_);
  }
  // Unlike the menu list this leaves out the list and lock text flags and adds auto tab. The
  // assignment drops any other bits set up to this point.
  flags_ = QB_FIELD_SHARED_TEXT | QB_FIELD_FIXED_HEIGHT | QB_FIELD_DONT_WRAP | QB_FIELD_AUTO_TAB |
           QB_FLAG_TRAVERSAL_ON | QB_FLAG_VISIBLE | QB_FLAG_THREE_D | QB_FLAG_OPAQUE | QB_FLAG_SHOW_BORDER;
  return setText(0, text, 0);
}

// Answers the font, size or style that the blocks of a range share, or "mixed" when they differ in
// the one asked for. A range of one font in two sizes still gives a plain answer for the font.
bool QBField::getFontAttribute(QBParagraph* ring, uint16_t property, QBExecPoint& ep, bool effective,
                               uint32_t start, uint32_t end) {
  const char* base_name = nullptr;
  uint16_t base_height = 0;
  uint16_t base_size = 0;
  uint16_t base_style = 0;
  QBFontMetrics* font = nullptr;
  getFontAttributes(base_name, base_height, base_size, base_style, font);
  bool own = false;
  bool first = true;
  bool mixed = false;
  const char* name = nullptr;
  uint16_t size = 0;
  uint16_t style = 0;
  eachPart(ring, start, end, [&](QBParagraph& paragraph, uint32_t from, uint32_t to) {
    paragraph.visitRange(from, to, [&](QBBlock& block) {
      // Starting from the field's own font lets a block without one be compared as it appears.
      const char* n = base_name;
      uint16_t z = base_size;
      uint16_t s = base_style;
      uint16_t index = 0;
      if (block.getFontIndex(index) && QBobjectservices != nullptr &&
          QBobjectservices->getFontEntry(this, index, n, z, s, font)) {
        own = true;
      }
      // The first block sets the standard that the later ones are measured against.
      if (first) {
        name = n;
        size = z;
        style = s;
        first = false;
        return;
      }
      switch (property) {
        case QB_PROP_TEXT_FONT:
          if (!util_equal_nocase(QBString::fromCString(n), QBString::fromCString(name))) mixed = true;
          break;
        case QB_PROP_TEXT_SIZE:
          if (z != size) mixed = true;
          break;
        default:
          if (s != style) mixed = true;
          break;
      }
    });
  });
  ep.clear();
  // No block has a font of its own: the effective form answers what the field uses, and the other
  // form stays empty.
  if (!own) return effective ? getProperty(0, property, ep, QBString(), true) == QBEvalStatus::kOk : true;
  if (mixed) return ep.copyString(kMixed.sptr, kMixed.length);
  return textattr_format(property, ep, 0, name, base_height, size, style);
}

// No color on any block gives an empty answer; a color on only some of them is "mixed", as are two
// different ones. The full channels are compared, so colors that put_color would print alike can
// still count as different.
bool QBField::getColorAttribute(QBParagraph* ring, uint16_t property, QBExecPoint& ep, uint32_t start,
                                uint32_t end) {
  const QBColor* first = nullptr;
  bool any_without = false;
  bool mixed = false;
  eachPart(ring, start, end, [&](QBParagraph& paragraph, uint32_t from, uint32_t to) {
    paragraph.visitRange(from, to, [&](QBBlock& block) {
      const QBColor* color = property == QB_P_FORE_COLOR ? block.getForeColor() : block.getBackColor();
      if (color == nullptr) {
        any_without = true;
        return;
      }
      if (first == nullptr) {
        first = color;
      } else if (color->red != first->red || color->green != first->green || color->blue != first->blue) {
        mixed = true;
      }
    });
  });
  ep.clear();
  if (first == nullptr) return true;
  if (mixed || any_without) return ep.copyString(kMixed.sptr, kMixed.length);
  return put_color(ep, *first);
}

// Orders and limits the range once for all attributes, then hands it to the reader that fits.
bool QBField::getTextAttribute(uint32_t cardId, uint16_t property, QBExecPoint& ep, bool effective, uint32_t start,
                               uint32_t end) {
  QBParagraph* ring = paragraphsOf(cardId);
  if (ring == nullptr) return false;
  const uint32_t total = ringLength(ring);
  if (start > end) {
    const uint32_t swap = start;
    start = end;
    end = swap;
  }
  if (start > total) start = total;
  if (end > total) end = total;
  switch (property) {
    case QB_P_TEXT:
      getText(cardId, ep);
      // The whole text is fetched and then cut down to the range.
      ep.substring(start, end);
      return true;
    case QB_P_HTML_TEXT:
      return field_export_html_range(*this, ring, start, end, ep);
    case QB_FP_FORMATTED_LEFT:
    case QB_FP_FORMATTED_TOP:
    case QB_FP_FORMATTED_WIDTH:
    case QB_FP_FORMATTED_HEIGHT:
    case QB_FP_FORMATTED_RECT:
      return getFormattedAttribute(property, ep, start, end);
    case QB_PROP_TEXT_FONT:
    case QB_PROP_TEXT_SIZE:
    case QB_PROP_TEXT_STYLE:
      return getFontAttribute(ring, property, ep, effective, start, end);
    case QB_P_FORE_COLOR:
    case QB_P_BACK_COLOR:
      return getColorAttribute(ring, property, ep, start, end);
    case QB_P_TEXT_SHIFT:
    case QB_P_VISITED:
    case QB_P_LINK_TEXT:
    case QB_P_IMAGE_SOURCE: {
      // These attributes are read from the block at the start alone; the rest of the range is not
      // looked at, so "mixed" cannot come up.
      uint32_t offset = start;
      QBParagraph* paragraph = locate(ring, offset);
      QBBlock* block = paragraph->findBlock(offset);
      ep.clear();
      if (block == nullptr) return false;
      if (property == QB_P_VISITED) return ep.copyString(block->isVisited() ? "true" : "false", block->isVisited() ? 4 : 5);
      if (property == QB_P_TEXT_SHIFT) {
        int16_t shift = 0;
        // No shift and no link or image text are ordinary answers: ep stays empty and the call
        // succeeds.
        if (!block->getShift(shift)) return true;
        ep.setInt(shift);
        return true;
      }
      const char* text = property == QB_P_LINK_TEXT ? block->getLinkText() : block->getImageSource();
      return text == nullptr || ep.copyString(text, static_cast<uint32_t>(strlen(text)));
    }
    default:
      QBexecerrors.addExec(kNoSuchProperty, 0, 0);
      return false;
  }
}

// Text and HTML replace the characters of the range and return early; the other attributes change
// the blocks in place through apply. Equal ends change no block but still succeed.
bool QBField::setTextAttribute(uint32_t cardId, uint16_t property, const QBString& value, uint32_t start,
                               uint32_t end) {
  QBParagraph* ring = paragraphsOf(cardId);
  if (ring == nullptr) return false;
  const uint32_t total = ringLength(ring);
  if (start > end) {
    const uint32_t swap = start;
    start = end;
    end = swap;
  }
  if (start > total) start = total;
  if (end > total) end = total;
  if (property == QB_P_HTML_TEXT) return field_import_html_range(*this, cardId, start, end, value);
  if (property == QB_P_TEXT) {
    setTextRange(cardId, start, end, value);
    return true;
  }
  bool ok = true;
  // Runs a change over the range and remembers any failure without stopping, so after a false
  // result some paragraphs may already be changed. It reads the ends by reference, at the time it
  // is called.
  auto apply = [&](auto&& change) {
    eachPart(ring, start, end, [&](QBParagraph& paragraph, uint32_t from, uint32_t to) {
      if (from < to && !paragraph.applyToRange(from, to, change)) ok = false;
    });
  };
  switch (property) {
    case QB_PROP_TEXT_FONT:
    case QB_PROP_TEXT_SIZE:
    case QB_PROP_TEXT_STYLE:
    case QB_PROP_TEXT_HEIGHT: {
      // Text height is accepted without changing any block.
      if (property == QB_PROP_TEXT_HEIGHT) return true;
      uint32_t flags = 0;
      char* font_name = nullptr;
      uint16_t text_height = 0;
      uint16_t text_size = 0;
      QBTextStyle style = 0;
      if (!textattr_parse(property, value, flags, font_name, text_height, text_size, style)) {
        engine_delete(font_name);
        return false;
      }
      const char* base_name = nullptr;
      uint16_t base_height = 0;
      uint16_t base_size = 0;
      uint16_t base_style = 0;
      QBFontMetrics* font = nullptr;
      getFontAttributes(base_name, base_height, base_size, base_style, font);
      QBObject* stack = getStack();
      apply([&](QBBlock& block) {
        // An empty font name drops the block's font entry instead of looking one up.
        if (property == QB_PROP_TEXT_FONT && value.length == 0) {
          block.clearFont();
          return true;
        }
        // A block refers to name, size and style together by one index. The present three are read
        // first and only the requested one is replaced, so giving a new font to a bold block of
        // size 14 keeps it bold and 14.
        const char* n = base_name;
        uint16_t z = base_size;
        uint16_t s = base_style;
        uint16_t index = 0;
        if (block.getFontIndex(index) && QBobjectservices != nullptr) {
          QBobjectservices->getFontEntry(this, index, n, z, s, font);
        }
        if (property == QB_PROP_TEXT_FONT) n = font_name;
        // A size or style of 0 goes back to the field's own.
        if (property == QB_PROP_TEXT_SIZE) z = text_size != 0 ? text_size : base_size;
        if (property == QB_PROP_TEXT_STYLE) s = style != 0 ? style : base_style;
        if (QBcontrolservices == nullptr || !QBcontrolservices->addFont(stack, n != nullptr ? n : "", z, s, index)) {
          return false;
        }
        return block.setFontIndex(index);
      });
      // Freed only after apply, because the change uses the name for each block.
      engine_delete(font_name);
      break;
    }
    case QB_P_FORE_COLOR:
    case QB_P_BACK_COLOR: {
      QBColor color;
      char* name = nullptr;
      // An empty value takes the color away: the blocks are given null instead of a color.
      const bool none = value.length == 0;
      if (!none && !color_parse(value, color, name)) {
        QBexecerrors.add(kBadColor, 0, 0, value);
        return false;
      }
      color.flags = QB_COLOR_ALL;
      apply([&](QBBlock& block) {
        return property == QB_P_FORE_COLOR ? block.setForeColor(none ? nullptr : &color, name)
                                      : block.setBackColor(none ? nullptr : &color, name);
      });
      engine_delete(name);
      break;
    }
    case QB_P_TEXT_SHIFT: {
      QBExecPoint number;
      if (!number.copyString(value.sptr, value.length)) return false;
      int32_t shift = 0;
      if (!number.getInt32(shift, 0, 0, kBadShift) || shift < INT16_MIN || shift > INT16_MAX) {
        // Reports only a number that does not fit 16 bits, such as 40000; the conversion was
        // handed the error code for its own failures.
        if (shift < INT16_MIN || shift > INT16_MAX) QBexecerrors.add(kBadShift, 0, 0, value);
        return false;
      }
      apply([&](QBBlock& block) { return block.setShift(static_cast<int16_t>(shift)); });
      break;
    }
    case QB_P_VISITED: {
      const bool on = util_equal_nocase(value, QBString("true", 4));
      // Accepts just the two words, in either case; anything else is an error and changes nothing.
      if (!on && !util_equal_nocase(value, QBString("false", 5))) {
        QBexecerrors.add(kBadBoolean, 0, 0, value);
        return false;
      }
      apply([&](QBBlock& block) {
        block.setVisited(on);
        return true;
      });
      break;
    }
    case QB_P_LINK_TEXT:
    case QB_P_IMAGE_SOURCE: {
      char* text = util_clone_text(value);
      if (text == nullptr) return false;
      if (property == QB_P_IMAGE_SOURCE) {
        // An image stands for one character.
        if (start < end) end = start + 1;
      }
      apply([&](QBBlock& block) {
        return property == QB_P_LINK_TEXT ? block.setLinkText(text) : block.setImageSource(text);
      });
      engine_delete(text);
      break;
    }
    default:
      QBexecerrors.addExec(kNoSuchProperty, 0, 0);
      return false;
  }
  redrawText();
  return ok;
}
