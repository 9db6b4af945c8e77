#include "objects/base/objref.h"

#include "core/stackfile/iohelpers.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_services.h"

int QBObjref::save(QBStream* stream) const {
  const int status = io_write_u8(QB_TAG_OBJECT_REFERENCE, stream);
  if (status != 0) return status;
  return io_write_u32(id_, stream);
}

int QBObjref::load(QBStream* stream) {
  uint32_t id = 0;
  const int status = io_read_u32(id, stream);
  if (status != 0) return status;
  setId(id);
  return 0;
}

QBObject* QBObjref::resolve() {
  if (control_ == nullptr && card_ != nullptr && QBobjectservices != nullptr) {
    control_ = QBobjectservices->findControlById(card_, id_);
  }
  return control_;
}

void QBObjref::setControl(QBObject* control) {
  control_ = control;
  if (control != nullptr) id_ = control->getId();
}
