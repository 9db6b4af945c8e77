// The card record: tag 4, the object record, the property sets, then one reference
// record (tag 7 and the control id) per child, bottom layer first.
#include <memory>

#include "core/stackfile/iohelpers.h"
#include "objects/stack/card.h"
#include "platform/stream.h"

int QBCard::save(QBStream* stream) {
  int status = io_write_u8(QB_TAG_CARD, stream);
  if (status == QB_IO_NORMAL) status = writeRecord(stream);
  if (status == QB_IO_NORMAL) status = writePropertySets(stream);
  if (status != QB_IO_NORMAL || children_ == nullptr) return status;
  const QBObjref* ref = children_;
  do {
    status = ref->save(stream);
    ref = qb_next(ref);
  } while (status == QB_IO_NORMAL && ref != children_);
  return status;
}

int QBCard::load(QBStream* stream, const char* version) {
  int status = readRecord(stream, version);
  if (status != QB_IO_NORMAL) return status;
  // A card always lies at the top of its window.
  rect_.y = 0;
  status = readPropertySets(stream);
  if (status != QB_IO_NORMAL) return status;
  for (;;) {
    uint8_t tag = 0;
    status = io_read_u8(tag, stream);
    if (status != QB_IO_NORMAL) return status;
    if (tag != QB_TAG_OBJECT_REFERENCE) {
      // The next record is someone else's.
      return os_seek_cur(stream, -1) == QB_IO_NORMAL ? QB_IO_NORMAL : QB_IO_ERROR;
    }
    std::unique_ptr<QBObjref> ref(new QBObjref);
    if (ref == nullptr) return QB_IO_ERROR;
    status = ref->load(stream);
    if (status != QB_IO_NORMAL) return status;
    ref->setParent(this);
    appendReference(ref.release());
  }
}
