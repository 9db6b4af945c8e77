// The find command's search of a field's text and the sort command's sort of its
// lines or items.
#include <cstring>

#include "controls/field/field.h"
#include "controls/text/carddata.h"
#include "controls/text/paragraph.h"
#include "core/base/chartable.h"
#include "core/script/textsort.h"
#include "core/values/execpoint.h"
#include "core/values/textutil.h"
#include "objects/stack/globals.h"

namespace {

// Treats a field's text as a ring of paragraphs, in which a position in the whole text is the sum
// of the earlier paragraph lengths plus one for each line end. A search leaves its hit in
// found_start_ and found_length_ and points the global QBfoundfield at this field, so that a
// continuing search can resume behind it; clearing resets all three. A sort either cuts the text
// at the item delimiter and writes it back joined, or relinks the paragraphs themselves. Both
// sorts collect every key first and replace the text only afterwards.
bool boundary(char c) {
  const auto u = static_cast<unsigned char>(c);
  return qb_isspace(u) || qb_ispunct(u);
}

}  // namespace

// Tests each occurrence of the word against the mode and records the first one that passes. A
// match lies within one paragraph, and the search runs from its starting point to the last
// paragraph without wrapping to the top.
bool QBField::findText(QBExecPoint& ep, uint32_t cardId, uint16_t mode, const QBString& word, bool continuing) {
  if ((flags_ & QB_FIELD_DONT_SEARCH) != 0 || texts_ == nullptr || word.length == 0) return false;
  QBFieldCardData* data = record(textId(cardId), false);
  QBParagraph* ring = data != nullptr ? data->getParagraphs() : nullptr;
  if (ring == nullptr) return false;
  // Going on after the box shown last.
  uint32_t from = continuing && QBfoundfield == this && found_length_ > 0 ? found_start_ + found_length_ : 0;
  // From here on, from is an offset inside the paragraph found, no longer one in the whole text.
  QBParagraph* paragraph = locate(ring, from);
  uint32_t base = 0;
  // base is the whole-text offset of the paragraph's first character; with "ab" and "cde" before
  // it, base is 3 + 4 = 7.
  for (QBParagraph* p = ring; p != paragraph; p = qb_next(p)) base += p->length() + 1;
  for (;;) {
    const QBString text(paragraph->getText(), paragraph->length());
    uint32_t at = from;
    while (at < text.length) {
      uint32_t offset = 0;
      if (!util_find_substring(word, QBString(text.sptr + at, text.length - at), offset, ep.caseSensitive)) break;
      const uint32_t e = at + offset;
      const bool starts = e == 0 || boundary(text.sptr[e - 1]);
      const uint32_t after = e + word.length;
      const bool ends = after >= text.length || boundary(text.sptr[after]);
      uint32_t length = 0;
      switch (mode) {
        // The hit must begin a word and is widened to that word's end: "fie" in "my fields"
        // matches at 3 and is recorded with length 6. When the search word itself begins with a
        // space or punctuation nothing can be widened, so its own length is used.
        case QB_FIND_MODE_NORMAL:
          if (starts) {
            uint32_t stop = e;
            while (stop < text.length && !boundary(text.sptr[stop])) ++stop;
            length = stop > e ? stop - e : word.length;
          }
          break;
        // Both ends must touch a boundary or an end of the paragraph, so "field" is passed over in
        // "fields" but found in "field, card".
        case QB_FIND_MODE_WHOLE:
        case QB_FIND_MODE_WORDS:
          if (starts && ends) length = word.length;
          break;
        case QB_FIND_MODE_CHARACTERS:
        case QB_FIND_MODE_STRING:
          length = word.length;
          break;
        default:
          return true;
      }
      if (length > 0) {
        // The old holder is cleared before QBfoundfield is set: a field's clearFound resets the
        // global only while it still points to that field.
        if (QBfoundfield != nullptr && QBfoundfield != this) {
          if (auto* other = dynamic_cast<QBTextFinder*>(QBfoundfield)) other->clearFound();
        }
        found_start_ = base + e;
        found_length_ = length;
        QBfoundfield = this;
        redrawText();
        return true;
      }
      // Moves on by one character, not by the word's length, so that overlapping occurrences are
      // tried too.
      at = e + 1;
    }
    base += paragraph->length() + 1;
    paragraph = qb_next(paragraph);
    from = 0;
    // Coming back to the first paragraph means the end of the text was passed.
    if (paragraph == ring) return false;
  }
}

void QBField::clearFound() {
  found_length_ = 0;
  found_start_ = 0;
  if (QBfoundfield == this) QBfoundfield = nullptr;
  redrawText();
}

void QBField::centerFound() {
  // The found text shows where it is: without laid-out lines there is nothing to
  // scroll.
  redrawText();
}

// Returns false when there is no text to work on or memory or a key fails. Any chunk other than
// items sorts the lines.
bool QBField::sortText(QBExecPoint& ep, uint32_t cardId, uint16_t chunk, uint16_t direction, uint16_t kind,
                       QBExpression* key) {
  if (chunk == QB_CHUNK_ITEM) {
    QBExecPoint text;
    text.settingsFrom(ep);
    getText(cardId, text);
    if (!text.grabString()) return false;
    // The items are cut from a copy: the key expression may change the field.
    const QBString all = text.getString();
    // There is one item more than there are delimiters: "b,a,c" gives 3, and empty text gives a
    // single empty item.
    uint64_t count = 1;
    for (uint32_t i = 0; i < all.length; ++i) count += all.sptr[i] == ep.itemDelimiter ? 1 : 0;
    QBSortKeys keys(count, kind, key);
    if (!keys.ok()) return false;
    struct Piece {
      uint32_t start;
      uint32_t length;
    };
    Piece* pieces = engine_alloc_array<Piece>(count);
    if (pieces == nullptr) return false;
    uint32_t start = 0;
    uint64_t n = 0;
    // Runs one step past the text so that the last item, which has no delimiter behind it, is
    // closed as well. For "b,a,c" the pieces are {0,1}, {2,1} and {4,1}.
    for (uint32_t i = 0; i <= all.length; ++i) {
      if (i == all.length || all.sptr[i] == ep.itemDelimiter) {
        pieces[n] = Piece{start, i - start};
        // The sort records keep a pointer to the piece, so the array must stay in place until the
        // sorted text is written.
        if (!keys.add(ep, QBString(all.sptr + start, i - start), &pieces[n])) {
          engine_delete(pieces);
          return false;
        }
        ++n;
        start = i + 1;
      }
    }
    bool ok = keys.sort(direction);
    QBExecPoint sorted;
    char* out = ok ? sorted.getBuffer(uint64_t{all.length} + 1) : nullptr;
    if (out != nullptr) {
      uint32_t at = 0;
      for (uint64_t i = 0; i < keys.count(); ++i) {
        const Piece* piece = static_cast<const Piece*>(keys.records()[i].item);
        // Delimiters go between items only, so the joined text is exactly as long as the original
        // and fits the buffer.
        if (i > 0) out[at++] = ep.itemDelimiter;
        memcpy(out + at, all.sptr + piece->start, piece->length);
        at += piece->length;
      }
      ok = setText(cardId, QBString(out, at), 0);
    } else {
      ok = false;
    }
    engine_delete(pieces);
    return ok;
  }
  QBFieldCardData* data = record(textId(cardId), true);
  QBParagraph* ring = data != nullptr ? data->getParagraphs() : nullptr;
  if (ring == nullptr) return false;
  uint64_t count = qb_ring_length(ring);
  // An empty last line stays last.
  QBParagraph* last = qb_prev(ring);
  const bool keep_last = count > 1 && last->length() == 0;
  if (keep_last) --count;
  QBSortKeys keys(count, kind, key);
  if (!keys.ok()) return false;
  QBParagraph* paragraph = ring;
  for (uint64_t i = 0; i < count; ++i) {
    if (!keys.add(ep, QBString(paragraph->getText(), paragraph->length()), paragraph)) return false;
    paragraph = qb_next(paragraph);
  }
  if (!keys.sort(direction)) return false;
  // The key expression may have replaced the text meanwhile: sort only what is still there.
  if (data->getParagraphs() != ring || qb_ring_length(ring) != count + (keep_last ? 1 : 0)) return true;
  // The ring is taken from the record before any relinking, so the record never refers to a
  // half-sorted list.
  QBParagraph* taken = data->takeParagraphs();
  QBListNode* sorted = nullptr;
  for (uint64_t i = 0; i < keys.count(); ++i) {
    auto* each = static_cast<QBParagraph*>(keys.records()[i].item);
    QBListNode* head = taken;
    // Removal may change which node heads the remaining ring, so the head is read back each time.
    each->removeFrom(head);
    taken = static_cast<QBParagraph*>(head);
    each->appendTo(sorted);
  }
  // What is left over is the empty last line that was kept out of the sort.
  if (taken != nullptr) taken->appendTo(sorted);
  setParagraphs(cardId, static_cast<QBParagraph*>(sorted));
  return true;
}
