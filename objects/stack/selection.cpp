#include "objects/stack/selection.h"

#include <cstring>

#include "core/base/memory.h"
#include "core/script/handlercall.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/stack/card.h"
#include "objects/stack/undo.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

QBSelection QBselected;

QBSelection::~QBSelection() { engine_delete(objects_); }

bool QBSelection::contains(const QBObject* object) const {
  for (uint16_t i = 0; i < count_; ++i) {
    if (objects_[i] == object) return true;
  }
  return false;
}

bool QBSelection::add(QBObject* object) {
  if (object == nullptr || contains(object)) return object != nullptr;
  if (count_ == capacity_) {
    if (capacity_ == UINT16_MAX) return false;
    const uint32_t grown = capacity_ == 0 ? 8u : capacity_ * 2u;
    const auto capacity = static_cast<uint16_t>(grown > UINT16_MAX ? UINT16_MAX : grown);
    auto* bigger = engine_alloc_array<QBObject*>(capacity);
    if (bigger == nullptr) return false;
    if (count_ != 0) memcpy(bigger, objects_, sizeof(QBObject*) * count_);
    engine_delete(objects_);
    objects_ = bigger;
    capacity_ = capacity;
  }
  objects_[count_++] = object;
  object->select();
  return true;
}

void QBSelection::take(const QBObject* object) {
  for (uint16_t i = 0; i < count_; ++i) {
    if (objects_[i] != object) continue;
    memmove(objects_ + i, objects_ + i + 1, sizeof(QBObject*) * (count_ - i - 1u));
    --count_;
    return;
  }
}

QBObject* QBSelection::takeFirst() {
  if (count_ == 0) return nullptr;
  QBObject* first = objects_[0];
  take(first);
  return first;
}

void QBSelection::remove(QBObject* object) {
  if (!contains(object)) return;
  take(object);
  object->deselect();
}

void QBSelection::clear(bool notify) {
  const bool had = count_ != 0;
  while (QBObject* object = takeFirst()) {
    if (notify) {
      object->deselect();
    } else {
      object->setState(false, QB_STATE_SELECTED);
    }
  }
  // Clearing the selection ends the edit that undo would take back.
  if (had) QBundos.clear();
}

void QBSelection::copy() {
  QBclipboard.clear();
  for (uint16_t i = 0; i < count_; ++i) objects_[i]->copy(false);
}

bool QBSelection::cut() {
  QBclipboard.clear();
  bool all = true;
  while (QBObject* object = takeFirst()) {
    object->setState(false, QB_STATE_SELECTED);
    if (!object->cut(false)) all = false;
  }
  return all;
}

bool QBSelection::deleteObjects() {
  if (count_ == 0) return false;
  QBundos.clear();
  // Every control's layer is counted before any goes, so that undo puts each back
  // where it was whatever the order of selection.
  const uint16_t count = count_;
  QBOwnedBlock<uint16_t> layers(engine_alloc_array<uint16_t>(count));
  QBOwnedBlock<uint32_t> cards(engine_alloc_array<uint32_t>(count));
  if (layers == nullptr || cards == nullptr) return false;
  for (uint16_t i = 0; i < count; ++i) {
    layers.get()[i] = 0;
    cards.get()[i] = 0;
    QBObject* object = objects_[i];
    QBObject* owner = object->getOwner();
    if (object->getType() <= QB_TYPE_GROUP - 1 || owner == nullptr || owner->getType() != QB_TYPE_CARD) continue;
    uint16_t layer = 0;
    static_cast<QBCard*>(owner)->countChildren(QB_TYPE_ANY_CONTROL, 0, object, layer, true);
    layers.get()[i] = layer;
    cards.get()[i] = owner->getId();
  }
  bool all = true;
  for (uint16_t i = 0; i < count; ++i) {
    QBObject* object = takeFirst();
    if (object == nullptr) break;
    object->setState(false, QB_STATE_SELECTED);
    QBObjectHandle alive(object);
    if (!object->del()) {
      all = false;
      continue;
    }
    if (alive.get() == nullptr) continue;
    if (cards.get()[i] == 0) {
      stack_destroy_deleted(object);
      continue;
    }
    // The deleted control lives on in the undo list until the list lets go of it.
    std::unique_ptr<QBUndoRecord> record = qb_new<QBUndoRecord>();
    if (record == nullptr) {
      stack_destroy_deleted(object);
      continue;
    }
    record->kind = QB_UNDO_DELETED;
    record->layer = layers.get()[i];
    record->card_id = cards.get()[i];
    QBundos.push(object, record.release());
    QBundos.setOwned(object, true);
  }
  return all;
}
