/*
 * Keeps the last edit as a circular list of entries, each pairing an object with a record of its
 * change, and plays them back in order. Undoing a move, resize or deletion rewrites its record
 * into the opposite in place, so the same entries serve undo and redo in turn. While a control is
 * deleted its entry can own it, and restoring it ends that. Deleting objects and running their
 * handlers can lead back into this list, so entries are unlinked before they are deleted and undo
 * checks the list again as it goes.
 */
#include "objects/stack/undo.h"

#include "core/base/listnode.h"
#include "objects/base/objecthandle.h"
#include "objects/control/control.h"
#include "objects/stack/card.h"
#include "objects/stack/selection.h"
#include "objects/stack/stack.h"

class QBUndoList::Entry : public QBListNode {
 public:
  Entry(QBObject* object, QBUndoRecord* record) : object_(object), record_(record) {}
  // The object frees what it keeps on its side first; a deleted control held for
  // undo goes with the entry.
  ~Entry() override {
    // Null after removeObject, when the object is already going away. Otherwise the record is
    // still whole here, since members are destroyed after this body.
    if (object_ != nullptr) {
      object_->freeUndo(record_.get());
      if (owned_) delete object_;
    }
  }
  QBObject* object_;  // borrowed, or owned while owned_
  std::unique_ptr<QBUndoRecord> record_;
  bool owned_ = false;
};

namespace {

void move_control(QBControl& control, const QBRectangle& rect) {
  const QBRectangle old = control.getRect();
  control.setRect(rect);
  // The union covers the place left and the place taken, so one redraw refreshes both.
  control.redraw(util_union_rects(old, control.getRect()), true);
}

// Puts a deleted control back on its card at its layer and selects it.
bool restore_control(QBControl& control, QBUndoRecord& record) {
  auto* stack = dynamic_cast<QBStack*>(control.getStack());
  QBCard* card = stack != nullptr ? stack->findCardById(record.card_id) : nullptr;
  // When the control's own card is no longer found, the stack's current card takes it.
  if (card == nullptr && stack != nullptr) card = stack->getCurrentCard();
  if (card == nullptr) return false;
  stack->addControl(&control);
  if (card->addControl(&control) == nullptr) {
    // The stack already has the control at this point; taking it out again undoes that half, and
    // the control stays with its entry.
    stack->removeControl(&control);
    return false;
  }
  card->relayer(&control, record.layer);
  control.redraw(control.getRect(), true);
  QBselected.add(&control);
  return true;
}

}  // namespace

QBUndoList::~QBUndoList() { clear(); }

void QBUndoList::clear() {
  while (entries_ != nullptr) {
    Entry* entry = entries_;
    QBListNode* head = entries_;
    entry->removeFrom(head);
    entries_ = static_cast<Entry*>(head);
    delete entry;
  }
}

void QBUndoList::push(QBObject* object, QBUndoRecord* record) {
  std::unique_ptr<QBUndoRecord> owned(record);
  if (object == nullptr || record == nullptr) return;
  Entry* entry = new Entry(object, owned.release());
  if (entry == nullptr) {
    object->freeUndo(record);
    delete record;
    return;
  }
  QBListNode* head = entries_;
  entry->appendTo(head);
  entries_ = static_cast<Entry*>(head);
  QBObjectHandle alive(object);
  object->sendMessage("undoChanged"_qb, nullptr, true, false);
}

QBObject* QBUndoList::firstObject() const { return entries_ != nullptr ? entries_->object_ : nullptr; }

QBUndoRecord* QBUndoList::firstRecord() const { return entries_ != nullptr ? entries_->record_.get() : nullptr; }

void QBUndoList::removeObject(const QBObject* object) {
  if (entries_ == nullptr) return;
  Entry* entry = entries_;
  do {
    if (entry->object_ == object) {
      // Unlinked first: the destructor of an owned control asks this list again.
      QBListNode* head = entries_;
      entry->removeFrom(head);
      entries_ = static_cast<Entry*>(head);
      // Keeps the entry's destructor from calling or deleting an object that is going away by
      // itself; the record is still freed.
      entry->owned_ = false;
      entry->object_ = nullptr;
      delete entry;
      return;
    }
    entry = static_cast<Entry*>(entry->next());
  } while (entry != entries_);
}

// Compares addresses only and never reads through the wanted pointer, so it may be asked about an
// entry that is already deleted.
bool QBUndoList::holds(const Entry* wanted) const {
  if (entries_ == nullptr) return false;
  const Entry* entry = entries_;
  do {
    if (entry == wanted) return true;
    entry = static_cast<const Entry*>(entry->next());
  } while (entry != entries_);
  return false;
}

void QBUndoList::setOwned(const QBObject* object, bool owned) {
  if (entries_ == nullptr) return;
  Entry* entry = entries_;
  do {
    if (entry->object_ == object) entry->owned_ = owned;
    entry = static_cast<Entry*>(entry->next());
  } while (entry != entries_);
}

bool QBUndoList::undo() {
  if (entries_ == nullptr) return false;
  // Walks a snapshot of the ring: a handler run by an undo may clear the list.
  uint32_t count = 0;
  Entry* entry = entries_;
  do {
    ++count;
    entry = static_cast<Entry*>(entry->next());
  } while (entry != entries_);
  Entry* first = entries_;
  // Stops once the first entry changes, as it does when a handler clears the list; entries
  // appended meanwhile lie beyond count and are not undone.
  for (uint32_t i = 0; i < count && entries_ == first; ++i) {
    Entry* here = first;
    for (uint32_t j = 0; j < i; ++j) here = static_cast<Entry*>(here->next());
    QBUndoRecord& record = *here->record_;
    auto* control = dynamic_cast<QBControl*>(here->object_);
    switch (record.kind) {
      case QB_UNDO_MOVED:
        if (control != nullptr) {
          QBRectangle rect = control->getRect();
          // After a move by dx 10 to x 50 the control returns to 40 and dx becomes -10; the next
          // undo gives 40 + 10 = 50.
          rect.x = static_cast<int16_t>(rect.x - record.dx);
          rect.y = static_cast<int16_t>(rect.y - record.dy);
          move_control(*control, rect);
          record.dx = static_cast<int16_t>(-record.dx);
          record.dy = static_cast<int16_t>(-record.dy);
        }
        break;
      case QB_UNDO_RESIZED:
        if (control != nullptr) {
          const QBRectangle before = record.rect;
          // Swaps the two rectangles, so the next undo brings back the size just given up.
          record.rect = control->getRect();
          move_control(*control, before);
        }
        break;
      case QB_UNDO_DELETED:
        // When the restore fails, the record stays a deletion and the entry's ownership is
        // unchanged.
        if (control != nullptr && restore_control(*control, record)) {
          here->owned_ = false;
          record.kind = QB_UNDO_RESTORED;
        }
        break;
      case QB_UNDO_RESTORED: {
        if (control == nullptr) break;
        QBObjectHandle alive(control);
        QBselected.remove(control);
        // Leaving the selection comes first, and the handle tells whether the control outlived it
        // before del is called.
        const bool gone = alive.get() != nullptr && control->del();
        // A handler of the delete messages may have cleared the list.
        if (gone && holds(here)) {
          here->owned_ = true;
          here->record_->kind = QB_UNDO_DELETED;
        }
        break;
      }
      default:
        // The remaining kinds are undone by the object itself, which gets the record by pointer
        // and so can turn it round.
        if (here->object_ != nullptr) here->object_->undo(&record);
        break;
    }
  }
  return true;
}
