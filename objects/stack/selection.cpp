/*
 * Keeps the selected objects in a growable array, in order, and applies clipboard, delete, move,
 * duplicate and group operations to them. The first entry is the reference for the rest: its stack
 * decides what may join, its corner is the one snapped to the grid, and its owner must be shared
 * for grouping. Operations that empty the list take an object out before acting on it, so the
 * loops do not depend on indexes that shift. A pointer move runs startMove, then continueMove for
 * the points that follow, then endMove, sharing the offsets in the entries and the start position.
 * Deleting and moving replace the contents of QBundos.
 */
#include "objects/stack/selection.h"

#include <cstring>
#include <memory>

#include "core/base/memory.h"
#include "core/graphics/geometry.h"
#include "core/script/globals.h"
#include "core/script/handlercall.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/control/group.h"
#include "objects/control/control.h"
#include "objects/control/fieldtext.h"
#include "objects/stack/card.h"
#include "objects/stack/undo.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

namespace {

// The layer of a control on the card that owns it (the HyperCard count); 0 for an
// object on no card.
uint16_t layer_of(QBObject* object) {
  QBObject* owner = object->getOwner();
  // An owner that is not a card also gives 0, which deleteObjects uses to keep the object out of
  // the undo list.
  if (owner == nullptr || owner->getType() != QB_TYPE_CARD) return 0;
  uint16_t layer = 0;
  static_cast<QBCard*>(owner)->countChildren(QB_TYPE_ANY_CONTROL, 0, object, layer, true);
  return layer;
}

constexpr char kChanged[] = "selectedObjectChanged";

}  // namespace

QBSelection QBselected;

QBSelection::~QBSelection() { engine_delete(entries_); }

bool QBSelection::contains(const QBObject* object) const {
  for (uint16_t i = 0; i < count_; ++i) {
    if (entries_[i].object == object) return true;
  }
  return false;
}

bool QBSelection::add(QBObject* object) {
  // Null gives false, while an object already in the list counts as success and gets no second
  // message.
  if (object == nullptr || contains(object)) return object != nullptr;
  // Controls of one stack are selected together; a card or a stack alone.
  if (count_ != 0) {
    QBObject* first = entries_[0].object;
    if (first->getStack() != object->getStack() || first->getType() < QB_TYPE_GROUP ||
        object->getType() < QB_TYPE_GROUP) {
      // While the selection is locked clear does nothing, so the object then joins the others
      // whatever its stack or type.
      clear(false);
    }
  }
  if (auto* active = dynamic_cast<QBFieldText*>(QBactivefield)) active->unselect(false);
  if (count_ == capacity_) {
    if (capacity_ == UINT16_MAX) return false;
    // The capacity runs 8, 16, 32 and so on up to 32768; the next doubling, 65536, is cut to 65535
    // to fit the 16-bit count, and after that add fails.
    const uint32_t grown = capacity_ == 0 ? 8u : capacity_ * 2u;
    const auto capacity = static_cast<uint16_t>(grown > UINT16_MAX ? UINT16_MAX : grown);
    auto* bigger = engine_alloc_array<Entry>(capacity);
    if (bigger == nullptr) return false;
    if (count_ != 0) memcpy(bigger, entries_, sizeof(Entry) * count_);
    engine_delete(entries_);
    entries_ = bigger;
    capacity_ = capacity;
  }
  // The entry is in place before the message goes out, so a handler that looks at the selection
  // finds the object in it.
  entries_[count_++] = Entry{object, 0, 0};
  object->select();
  announce(object);
  return true;
}

void QBSelection::announce(QBObject* object) {
  if (object != nullptr) object->sendMessage(QBString::fromCString(kChanged), nullptr, true, false);
}

// objectDestroyed comes through here as well, so the pointer is only compared and never followed.
// The remaining entries keep their order.
void QBSelection::take(const QBObject* object) {
  for (uint16_t i = 0; i < count_; ++i) {
    if (entries_[i].object != object) continue;
    memmove(entries_ + i, entries_ + i + 1, sizeof(Entry) * (count_ - i - 1u));
    --count_;
    return;
  }
}

QBObject* QBSelection::takeFirst() {
  if (count_ == 0) return nullptr;
  QBObject* first = entries_[0].object;
  take(first);
  return first;
}

void QBSelection::remove(QBObject* object) {
  if (!contains(object)) return;
  take(object);
  // A handler of the message may delete the object, so it is deselected only if the handle still
  // finds it.
  QBObjectHandle alive(object);
  announce(object);
  if (alive.get() != nullptr) object->deselect();
}

void QBSelection::clear(bool notify) {
  if (locked_) return;
  const bool had = count_ != 0;
  // If nothing was selected, or the last object is gone by the end, the handle gives null and
  // announce sends nothing.
  QBObjectHandle last(nullptr);
  while (QBObject* object = takeFirst()) {
    // Each object is redrawn without its handles, told or not.
    last.reset(object);
    object->deselect();
  }
  // Clearing the selection ends the edit that undo would take back.
  if (had) QBundos.clear();
  if (notify) announce(last.get());
}

void QBSelection::copy() {
  QBclipboard.clear();
  for (uint16_t i = 0; i < count_; ++i) entries_[i].object->copy(false);
}

bool QBSelection::cut() {
  QBclipboard.clear();
  bool all = true;
  // An object that refuses the cut has already left the selection, and the loop goes on with the
  // rest. An empty selection gives true.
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
  // Running out of memory here ends the call before an object has been taken out or deleted.
  if (layers == nullptr || cards == nullptr) return false;
  for (uint16_t i = 0; i < count; ++i) {
    layers.get()[i] = 0;
    cards.get()[i] = 0;
    QBObject* object = entries_[i].object;
    // Cards and stacks keep card id 0, as do controls that are not directly on a card; the loop
    // below destroys these instead of recording them for undo.
    if (object->getType() < QB_TYPE_GROUP) continue;
    // With controls at layers 2 and 5, deleting the first would bring the second down to 4;
    // counted now, it is recorded as 5.
    layers.get()[i] = layer_of(object);
    if (layers.get()[i] != 0) cards.get()[i] = object->getOwner()->getId();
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
    // The deletion may already have destroyed the object, and then there is nothing left to record
    // or destroy.
    if (alive.get() == nullptr) continue;
    if (cards.get()[i] == 0) {
      stack_destroy_deleted(object);
      continue;
    }
    // The deleted control lives on in the undo list until the list lets go of it.
    std::unique_ptr<QBUndoRecord> record = qb_new<QBUndoRecord>();
    // Without a record the undo list cannot take the object over, so it is destroyed at once.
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

void QBSelection::makeFirst(const QBObject* object) {
  for (uint16_t i = 1; i < count_; ++i) {
    if (entries_[i].object != object) continue;
    const Entry entry = entries_[i];
    // Making C first in A, B, C gives C, A, B: the entries before it slide up by one, and its move
    // offsets travel with it.
    memmove(entries_ + 1, entries_, sizeof(Entry) * i);
    entries_[0] = entry;
    return;
  }
}

void QBSelection::sortByLayer() {
  // Few objects are selected at once: an insertion sort, stable as the order asks.
  for (uint16_t i = 1; i < count_; ++i) {
    const Entry entry = entries_[i];
    const uint16_t layer = layer_of(entry.object);
    uint16_t j = i;
    // The strict comparison keeps objects of equal layer in their old order, and those on no card,
    // with layer 0, come to the front. Layers 5, 2, 0 become 0, 2, 5.
    while (j > 0 && layer_of(entries_[j - 1].object) > layer) {
      entries_[j] = entries_[j - 1];
      --j;
    }
    entries_[j] = entry;
  }
}

QBObject* QBSelection::duplicate(const QBObject* first) {
  // Sorting can move the caller's object away from index 0, which is why its clone is recognised
  // by pointer below.
  sortByLayer();
  QBObject* first_clone = nullptr;
  for (uint16_t i = 0; i < count_; ++i) {
    auto* control = dynamic_cast<QBControl*>(entries_[i].object);
    if (control == nullptr) continue;
    QBControl* clone = control->clone(true, 0);
    // A control that cannot be cloned stays selected itself and goes on moving with the clones.
    if (clone == nullptr) continue;
    control->deselect();
    clone->select();
    if (control == first) first_clone = clone;
    // Only the pointer is replaced: the clone inherits the original's dx and dy, so it goes where
    // the original would have gone.
    entries_[i].object = clone;
  }
  return first_clone;
}

void QBSelection::startMove(int16_t x, int16_t y, bool duplicate) {
  duplicate_pending_ = duplicate;
  if (count_ == 0) return;
  const QBRectangle& first = entries_[0].object->getRect();
  start_x_ = first.x;
  start_y_ = first.y;
  for (uint16_t i = 0; i < count_; ++i) {
    const QBRectangle& rect = entries_[i].object->getRect();
    // A point at 120 and an object at 100 give dx 20, so a later point at 150 puts the object at
    // 130. The subtraction is done in 32 bits because the difference of two 16-bit coordinates may
    // not fit in 16.
    entries_[i].dx = qb_to_coord(int32_t{x} - rect.x);
    entries_[i].dy = qb_to_coord(int32_t{y} - rect.y);
  }
}

void QBSelection::continueMove(int16_t x, int16_t y) {
  if (count_ == 0) return;
  QBObject* first = entries_[0].object;
  // The first object snaps to the grid, and the point with it, so that every object
  // moves by the same amount.
  int16_t left = qb_to_coord(int32_t{x} - entries_[0].dx);
  int16_t top = qb_to_coord(int32_t{y} - entries_[0].dy);
  util_snap_to_grid(left);
  util_snap_to_grid(top);
  // With dx 20 and the point at 133, left is 113; if the grid takes it to 112, the point becomes
  // 132, and an object with dx 5 lands at 127.
  x = qb_to_coord(int32_t{left} + entries_[0].dx);
  y = qb_to_coord(int32_t{top} + entries_[0].dy);
  // Copies wait until the snapped corner really differs, so a press without a move makes none.
  if (duplicate_pending_ && (left != first->getRect().x || top != first->getRect().y)) {
    // The flag goes down before continueMove calls itself, so the second call moves the objects
    // instead of duplicating again. If no clone could be made, it moves the originals.
    duplicate_pending_ = false;
    if (auto* clone = dynamic_cast<QBControl*>(duplicate(first))) {
      clone->setFlag(false, QB_FLAG_LOCK_LOC);
      // The clone of the held object takes over the mouse focus and the moving and pressed states,
      // so the rest of the drag belongs to the copy.
      if (QBObject* owner = clone->getOwner()) owner->setMouseFocus(clone);
      first->setState(false, QB_CSTATE_MOVING | QB_CSTATE_PRESSED);
      clone->setState(true, QB_CSTATE_MOVING | QB_CSTATE_PRESSED);
    }
    continueMove(x, y);
    return;
  }
  QBRectangle changed{};
  bool any = false;
  for (uint16_t i = 0; i < count_; ++i) {
    auto* control = dynamic_cast<QBControl*>(entries_[i].object);
    if (control == nullptr || !control->isMovable()) continue;
    const QBRectangle old = control->getRect();
    QBRectangle rect = old;
    rect.x = qb_to_coord(int32_t{x} - entries_[i].dx);
    rect.y = qb_to_coord(int32_t{y} - entries_[i].dy);
    if (rect.x == old.x && rect.y == old.y) continue;
    control->setRect(rect);
    control->updateGroupRect(true);
    // The area covers both the old and the new place, so the spot the control left is redrawn too;
    // the areas of all moved controls are joined into one update.
    const QBRectangle both = util_union_rects(old, control->getRect());
    changed = any ? util_union_rects(changed, both) : both;
    any = true;
  }
  auto* stack = dynamic_cast<QBStack*>(first->getStack());
  if (any && stack != nullptr) stack->updateRect(changed);
}

bool QBSelection::endMove() {
  if (count_ == 0) return false;
  const QBRectangle& first = entries_[0].object->getRect();
  // Coming back to the starting place counts as no move, and the undo list is left as it was.
  if (first.x == start_x_ && first.y == start_y_) return false;
  const int16_t dx = qb_to_coord(int32_t{first.x} - start_x_);
  const int16_t dy = qb_to_coord(int32_t{first.y} - start_y_);
  QBundos.clear();
  for (uint16_t i = 0; i < count_; ++i) {
    std::unique_ptr<QBUndoRecord> record = qb_new<QBUndoRecord>();
    // Running out of memory ends the recording, but the move has happened, so the result is still
    // true.
    if (record == nullptr) break;
    record->kind = QB_UNDO_MOVED;
    record->dx = dx;
    record->dy = dy;
    QBundos.push(entries_[i].object, record.release());
  }
  return true;
}

void QBSelection::group() {
  if (QBresult != nullptr) QBresult->setString(QBString());
  if (count_ == 0) return;
  QBObject* first = entries_[0].object;
  if (first->getType() < QB_TYPE_GROUP || first->getType() > QB_TYPE_FIELD) return;
  QBObject* owner = first->getOwner();
  for (uint16_t i = 1; i < count_; ++i) {
    if (entries_[i].object->getOwner() != owner) {
      if (QBresult != nullptr) QBresult->setString("controls don't have the same owner"_qb);
      return;
    }
  }
  auto* stack = dynamic_cast<QBStack*>(first->getStack());
  if (stack == nullptr) return;
  sortByLayer();
  const uint16_t count = count_;
  // The controls are copied out in layer order because clear empties the entries before fillGroup
  // needs them.
  QBOwnedBlock<QBControl*> held(engine_alloc_array<QBControl*>(count));
  if (held == nullptr) return;
  uint16_t controls = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (auto* control = dynamic_cast<QBControl*>(entries_[i].object)) held.get()[controls++] = control;
  }
  QBGroup* group = stack->groupToFill();
  // The group is obtained before the selection is cleared, so a failure leaves the objects
  // selected, though now sorted by layer.
  if (group == nullptr) return;
  clear(true);
  stack->fillGroup(group, held.get(), controls, owner);
  add(group);
}
