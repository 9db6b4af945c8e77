// QBFieldCardData: a field's text on one card (card id 0: the text shared by every
// card), as a ring of paragraphs. A record read from a file may hold a plain text
// instead (bit 31 of the stored id), which becomes paragraphs the first time the
// field asks for them. Stored as a tag-11 record behind the field's record.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "objects/control/control.h"
#include "platform/io_status.h"

class QBParagraph;

class QBFieldCardData : public QBCardData {
 public:
  QBFieldCardData(uint32_t card_id, const QBObject* owner) : QBCardData(card_id, owner) {}
  QBFieldCardData(const QBFieldCardData&) = delete;
  QBFieldCardData& operator=(const QBFieldCardData&) = delete;
  ~QBFieldCardData() override;

  // A deep copy; null when memory ran out.
  QBCardData* duplicate() const override;

  // The record after its tag byte; `holder` is the field whose paragraphs they are.
  QBIOStatus load(QBStream* stream, const char* version, QBObject* holder);
  QBIOStatus save(QBStream* stream);

  // The paragraphs, made first from a stored plain text (one per line, blank lines
  // kept) or, without any text, one empty paragraph. Null only when memory ran out.
  QBParagraph* getParagraphs();
  // Takes over the ring; the old paragraphs are deleted.
  void setParagraphs(QBParagraph* ring);
  // Hands the ring over to the caller and keeps none.
  QBParagraph* takeParagraphs();

 private:
  static constexpr uint32_t kPlainText = 0x80000000;
  QBParagraph* paragraphs_ = nullptr;  // owned ring
  QBOwnedText plain_;                  // the stored plain text, until converted
};
