#include "objects/stack/selection.h"

#include <cstring>

#include "core/base/memory.h"
#include "core/script/handlercall.h"
#include "objects/base/globals.h"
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
  while (QBObject* object = takeFirst()) {
    if (notify) {
      object->deselect();
    } else {
      object->setState(false, QB_STATE_SELECTED);
    }
  }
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
  bool all = true;
  while (QBObject* object = takeFirst()) {
    object->setState(false, QB_STATE_SELECTED);
    if (!object->del()) {
      all = false;
      continue;
    }
    stack_destroy_deleted(object);
  }
  return all;
}
