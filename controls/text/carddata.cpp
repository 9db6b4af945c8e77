// A field's per-card text and its tag-11 record.
#include "controls/text/carddata.h"

#include <cstring>

#include "controls/text/paragraph.h"
#include "core/base/qbstring.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "platform/stream.h"

// Keeps a field's text for one card either as a plain string or as an owned ring of paragraphs,
// and moves it to and from a stream. load fills the form the record carries, and save writes that
// form back. getParagraphs turns the string into a ring and drops the string, so a save after it
// writes paragraph records. takeParagraphs gives the ring away; whatever ring is still held at the
// end is deleted with the object.
QBFieldCardData::~QBFieldCardData() {
  qb_delete_paragraphs(paragraphs_);
}

QBCardData* QBFieldCardData::duplicate() const {
  QBFieldCardData* copy = new QBFieldCardData(cardId, control);
  if (copy == nullptr) return nullptr;
  if (plain_ != nullptr) {
    copy->plain_.reset(util_clone_cstring(plain_.get()));
    if (copy->plain_ == nullptr) {
      delete copy;
      return nullptr;
    }
  }
  if (paragraphs_ != nullptr) {
    copy->paragraphs_ = qb_copy_paragraphs(paragraphs_);
    if (copy->paragraphs_ == nullptr) {
      delete copy;
      return nullptr;
    }
  }
  return copy;
}

QBIOStatus QBFieldCardData::load(QBStream* stream, const char* version, QBObject* holder) {
  uint32_t id = 0;
  QBIOStatus status = io_read_u32(id, stream);
  if (status != QBIOStatus::kNormal) return status;
  // The top bit is a flag and no part of the id: a stored 0x80000005 means card 5 with a plain
  // text.
  cardId = id & ~kPlainText;
  if ((id & kPlainText) != 0) {
    status = io_read_string(plain_, stream, 1);
    if (status != QBIOStatus::kNormal) return status;
    // A plain text always exists, even empty, so that it is written back the same way.
    if (plain_ == nullptr) {
      plain_.reset(util_clone_cstring(""));
      if (plain_ == nullptr) return QBIOStatus::kError;
    }
    return QBIOStatus::kNormal;
  }
  QBListNode* head = paragraphs_;
  for (;;) {
    uint8_t tag = 0;
    status = io_read_u8(tag, stream);
    if (status != QBIOStatus::kNormal) break;
    if (tag != QB_TAG_PARAGRAPH) {
      // The byte just read belongs to whatever follows the paragraphs, so it is given back for the
      // next reader. The status stays normal, which ends the ring without an error.
      if (os_seek_cur(stream, -1) != QBIOStatus::kNormal) status = QBIOStatus::kError;
      break;
    }
    QBParagraph* paragraph = new QBParagraph;
    if (paragraph == nullptr) {
      status = QBIOStatus::kError;
      break;
    }
    status = paragraph->load(stream, version, holder);
    if (status != QBIOStatus::kNormal) {
      delete paragraph;
      break;
    }
    paragraph->appendTo(head);
  }
  // Stored on failure as well, so that paragraphs appended before the error have an owner and are
  // freed with this object.
  paragraphs_ = static_cast<QBParagraph*>(head);
  return status;
}

QBIOStatus QBFieldCardData::save(QBStream* stream) {
  QBIOStatus status = io_write_u8(QB_TAG_FIELD_TEXT, stream);
  if (status != QBIOStatus::kNormal) return status;
  if (plain_ != nullptr && paragraphs_ == nullptr) {
    status = io_write_u32(cardId | kPlainText, stream);
    if (status == QBIOStatus::kNormal) status = io_write_string(plain_.get(), stream, 1);
    return status;
  }
  status = io_write_u32(cardId & ~kPlainText, stream);
  if (status != QBIOStatus::kNormal || paragraphs_ == nullptr) return status;
  QBParagraph* paragraph = paragraphs_;
  do {
    status = paragraph->save(stream);
    // Steps on before the test, so the loop stops when the ring comes round to its first
    // paragraph.
    paragraph = qb_next(paragraph);
  } while (status == QBIOStatus::kNormal && paragraph != paragraphs_);
  return status;
}

QBParagraph* QBFieldCardData::getParagraphs() {
  if (paragraphs_ != nullptr) return paragraphs_;
  QBListNode* head = nullptr;
  const char* text = plain_ != nullptr ? plain_.get() : "";
  // Each newline ends a paragraph and the rest makes the last one: "a\n\nb" gives "a", "" and "b",
  // and "a\n" gives "a" and "".
  for (;;) {
    const char* end = strchr(text, '\n');
    const uint32_t count = end != nullptr ? static_cast<uint32_t>(end - text) : static_cast<uint32_t>(strlen(text));
    QBParagraph* paragraph = new QBParagraph;
    if (paragraph == nullptr || !paragraph->setText(QBString(text, count))) {
      // The ring built so far goes too, but plain_ is untouched, so the text survives and a later
      // call can try again.
      delete paragraph;
      QBParagraph* partial = static_cast<QBParagraph*>(head);
      qb_delete_paragraphs(partial);
      return nullptr;
    }
    paragraph->appendTo(head);
    if (end == nullptr) break;
    text = end + 1;
  }
  paragraphs_ = static_cast<QBParagraph*>(head);
  plain_.reset();
  return paragraphs_;
}

void QBFieldCardData::setParagraphs(QBParagraph* ring) {
  // The ring may come back in another order.
  QBParagraph::noteEdit();
  // Without this test, handing back the ring already held would delete it and then keep a dangling
  // pointer.
  if (ring == paragraphs_) return;
  qb_delete_paragraphs(paragraphs_);
  plain_.reset();
  paragraphs_ = ring;
}

QBParagraph* QBFieldCardData::takeParagraphs() {
  QBParagraph::noteEdit();
  QBParagraph* ring = paragraphs_;
  paragraphs_ = nullptr;
  return ring;
}
