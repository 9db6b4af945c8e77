// The htmlText of a field's text or of a range of it, both ways.
#include <memory>

#include "controls/field/field.h"
#include "controls/text/carddata.h"
#include "controls/text/html.h"
#include "controls/text/paragraph.h"
#include "core/base/bytebuilder.h"
#include "core/values/execpoint.h"

namespace {

// Converts between paragraphs and HTML, for the whole text or for a span of character offsets.
// Export gives html_export a first and a last paragraph and copies the built bytes into the
// execution point. Import receives a new ring that the importing function must hand on or delete;
// it either replaces the field's text or is spliced in where the emptied range was. Empty output
// counts as success and leaves the execution point cleared.
bool put_built(QBByteBuilder& built, QBExecPoint& ep) {
  ep.clear();
  return built.length() == 0 || ep.copyString(built.text(), built.length());
}

}  // namespace

bool field_export_html_range(QBField& field, QBParagraph* ring, uint32_t start, uint32_t end, QBExecPoint& ep) {
  // The range is written from copies, so that reading it changes nothing.
  QBListNode* copies = nullptr;
  // Every exit after this goes through here, so the copies made so far are freed on failure too.
  auto done = [&](bool ok) {
    QBParagraph* made = static_cast<QBParagraph*>(copies);
    qb_delete_paragraphs(made);
    return ok;
  };
  uint32_t at = 0;
  const QBParagraph* paragraph = ring;
  do {
    const uint32_t from = start > at ? start - at : 0;
    const uint64_t paragraph_end = uint64_t{at} + paragraph->length();
    const uint32_t to = end < paragraph_end ? end - at : paragraph->length();
    // A non-empty range that ends at the very start of a paragraph with text takes nothing from
    // it: 0 to 3 in "ab" and "cd" yields only "ab". A paragraph touched at its end still counts,
    // as an empty one, which keeps the line end.
    if (start <= paragraph_end && end >= at && (from < to || start == end || to == paragraph->length())) {
      std::unique_ptr<QBParagraph> copy(paragraph->duplicate());
      if (copy == nullptr) return done(false);
      // The tail is cut first because cutting at from would shift the offset to. For "abcdef" with
      // from 2 and to 4, "ef" goes, then "cd" is left as the middle.
      std::unique_ptr<QBParagraph> tail(copy->splitOff(to));
      std::unique_ptr<QBParagraph> middle(copy->splitOff(from));
      if (tail == nullptr || middle == nullptr) return done(false);
      // The list takes over the middle piece, while the head and tail pieces are freed at the end
      // of the block.
      middle.release()->appendTo(copies);
    }
    at = static_cast<uint32_t>(paragraph_end + 1);
    paragraph = qb_next(paragraph);
  } while (paragraph != ring && at <= end);
  if (copies == nullptr) {
    ep.clear();
    return done(true);
  }
  QBByteBuilder built;
  const QBParagraph* first = static_cast<QBParagraph*>(copies);
  const bool ok = html_export(field, first, qb_prev(first), built) && put_built(built, ep);
  return done(ok);
}

// The label that the HTML may carry is dropped here; only importHtml, which replaces the whole
// text, stores it in the field.
bool field_import_html_range(QBField& field, uint32_t cardId, uint32_t start, uint32_t end, const QBString& html) {
  char* label = nullptr;
  QBParagraph* made = html_import(field, html, label);
  engine_delete(label);
  if (made == nullptr) return false;
  // Parsing comes before this deletion, so HTML that yields nothing leaves the field as it was.
  field.setTextRange(cardId, start, end, QBString("", 0));
  // The ring is fetched after the deletion, since the deletion may have changed it.
  QBParagraph* ring = field.paragraphsOf(cardId);
  if (ring == nullptr) {
    qb_delete_paragraphs(made);
    return false;
  }
  // Where the range was, the text is split; the new paragraphs go between, the
  // first joined to the head and the tail to the last.
  uint32_t offset = start;
  QBParagraph* paragraph = ring;
  while (offset > paragraph->length() && qb_next(paragraph) != ring) {
    offset -= paragraph->length() + 1;
    paragraph = qb_next(paragraph);
  }
  QBParagraph* tail = paragraph->splitOff(offset);
  if (tail == nullptr) {
    qb_delete_paragraphs(made);
    return false;
  }
  // Noted before the joins, while made is still a complete ring; the tail is attached to this
  // paragraph later.
  QBParagraph* last = qb_prev(made);
  QBParagraph* first = made;
  QBParagraph* after = paragraph;
  if (paragraph->join(*first)) {
    // With a single new paragraph the join has used it up, so the tail must follow the paragraph
    // it was joined to.
    if (first == last) {
      last = paragraph;
      QBListNode* head = made;
      first->removeFrom(head);
      delete first;
      made = nullptr;
    } else {
      QBListNode* head = made;
      first->removeFrom(head);
      made = static_cast<QBParagraph*>(head);
      delete first;
    }
  }
  if (made != nullptr) {
    after->insertAfter(made);
  }
  // If the two cannot be joined, the tail stays a paragraph of its own and no text is lost.
  if (last->join(*tail)) {
    delete tail;
  } else {
    last->insertAfter(tail);
  }
  field.setParagraphs(cardId, field.paragraphsOf(cardId));
  return true;
}

bool QBField::exportHtml(uint32_t cardId, QBExecPoint& ep) {
  QBParagraph* ring = paragraphsOf(cardId);
  if (ring == nullptr) return false;
  QBByteBuilder built;
  // The ring is circular, so the node before its first is its last, and the whole text is written.
  return html_export(*this, ring, qb_prev(ring), built) && put_built(built, ep);
}

bool QBField::importHtml(uint32_t cardId, const QBString& html) {
  char* label = nullptr;
  QBParagraph* made = html_import(*this, html, label);
  if (made == nullptr) return false;
  if (label != nullptr) label_.reset(label);
  setParagraphs(cardId, made);
  return true;
}
