/*
 * Stores a reference as a tag and an id, and turns the id back into a control through the object
 * services when it is first asked for.
 */
#include "objects/base/objref.h"

#include "core/stackfile/iohelpers.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_services.h"

QBIOStatus QBObjref::save(QBStream* stream) const {
  const QBIOStatus status = io_write_u8(QB_TAG_OBJECT_REFERENCE, stream);
  if (status != QBIOStatus::kNormal) return status;
  return io_write_u32(id_, stream);
}

QBIOStatus QBObjref::load(QBStream* stream) {
  uint32_t id = 0;
  const QBIOStatus status = io_read_u32(id, stream);
  if (status != QBIOStatus::kNormal) return status;
  setId(id);
  return QBIOStatus::kNormal;
}

QBObject* QBObjref::resolve() {
  // A failed search is not remembered, so the next call searches again.
  if (control_ == nullptr && card_ != nullptr && QBobjectservices != nullptr) {
    control_ = QBobjectservices->findControlById(card_, id_);
  }
  return control_;
}

void QBObjref::setControl(QBObject* control) {
  control_ = control;
  // Null drops the pointer but keeps the id.
  if (control != nullptr) id_ = control->getId();
}
