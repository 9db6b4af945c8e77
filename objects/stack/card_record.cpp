// The card record: tag 4, the object record, the property sets, then one reference
// record (tag 7 and the control id) per child, bottom layer first.
#include <memory>

#include "core/stackfile/iohelpers.h"
#include "objects/stack/card.h"
#include "platform/stream.h"

QBIOStatus QBCard::save(QBStream* stream) {
  QBIOStatus status = io_write_u8(QB_TAG_CARD, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  if (status != QBIOStatus::kNormal || children_ == nullptr) return status;
  const QBObjref* ref = children_;
  do {
    status = ref->save(stream);
    ref = qb_next(ref);
  } while (status == QBIOStatus::kNormal && ref != children_);
  return status;
}

QBIOStatus QBCard::load(QBStream* stream, const char* version) {
  QBIOStatus status = readRecord(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  // A card always lies at the top of its window.
  rect_.y = 0;
  status = readPropertySets(stream);
  if (status != QBIOStatus::kNormal) return status;
  for (;;) {
    uint8_t tag = 0;
    status = io_read_u8(tag, stream);
    if (status != QBIOStatus::kNormal) return status;
    if (tag != QB_TAG_OBJECT_REFERENCE) {
      // The next record is someone else's.
      return os_seek_cur(stream, -1) == QBIOStatus::kNormal ? QBIOStatus::kNormal : QBIOStatus::kError;
    }
    std::unique_ptr<QBObjref> ref(new QBObjref);
    if (ref == nullptr) return QBIOStatus::kError;
    status = ref->load(stream);
    if (status != QBIOStatus::kNormal) return status;
    ref->setParent(this);
    appendReference(ref.release());
  }
}
