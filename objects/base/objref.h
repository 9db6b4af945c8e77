// QBObjref: a card's (or group's) reference to a control or group by id. The stack
// owns every control; a card keeps a ring of references in layer order (the last is
// the top layer) and looks each control up once, caching the pointer. Deleting a
// reference never touches its control.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"
#include "core/stackfile/stackheader.h"
#include "platform/io_status.h"

class QBObject;
struct QBStream;

class QBObjref : public QBListNode {
 public:
  // A lone ring element with id 0, no control and no card. The destructor takes it
  // out of its ring (the holder moves its head first).
  QBObjref() = default;
  QBObjref(const QBObjref&) = delete;
  QBObjref& operator=(const QBObjref&) = delete;

  // Writes the tag and the id.
  QBIOStatus save(QBStream* stream) const;
  // Reads the id (the caller has read the tag); a record cut short is kError and leaves
  // the reference as it was.
  QBIOStatus load(QBStream* stream);

  void setParent(QBObject* card) { card_ = card; }
  QBObject* getParent() const { return card_; }
  // The cached control, or else the control or group of that id among all controls
  // of the holder's stack, which is then cached. Null when none has the id.
  QBObject* resolve();
  // Caches the control and takes its id.
  void setControl(QBObject* control);
  // Forgets the cached pointer; the id stays.
  void clearControl() { control_ = nullptr; }
  QBObject* getControl() const { return control_; }
  uint32_t getId() const { return id_; }
  // Sets the id and forgets the cached pointer.
  void setId(uint32_t id) {
    id_ = id;
    control_ = nullptr;
  }

 private:
  uint32_t id_ = 0;
  QBObject* control_ = nullptr;  // borrowed from the stack: the control of that id, once looked up
  QBObject* card_ = nullptr;     // back-pointer: the card or group that holds the reference
};
