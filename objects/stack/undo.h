// QBUndoList: the last edit, one entry per object it changed, each with a record
// that says how to take the change back. Undoing turns every record into its redo
// form, so a second undo redoes the edit. An edit that starts clears the list; so do
// clearing the selection and the clipboard. The one instance is QBundos.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/graphics/geometry.h"
#include "objects/base/object.h"

enum QBUndoKind : uint32_t {
  QB_UNDO_MOVED = 0,          // controls moved by dx, dy
  QB_UNDO_RESIZED = 1,        // rect: the rectangle before the change
  QB_UNDO_DELETED = 2,        // a control deleted from layer `layer` of `card`
  QB_UNDO_RESTORED = 3,       // that deletion undone
  QB_UNDO_TEXT_REMOVED = 4,   // text removed from start (length characters)
  QB_UNDO_TEXT_INSERTED = 5,  // text put back at start
  QB_UNDO_TYPED = 6,          // `typed` characters typed before the insertion point
  QB_UNDO_PAINTED = 7,        // pixels painted; the image keeps what it needs
};

struct QBUndoRecord : QBAllocated {
  QBUndoKind kind = QB_UNDO_MOVED;
  int16_t dx = 0;
  int16_t dy = 0;
  QBRectangle rect{};
  uint16_t layer = 0;
  uint32_t card_id = 0;  // the card a deleted control was on
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t typed = 0;
  QBOwnedText text;  // kinds 4 to 6: the text removed (null: none)
};

class QBUndoList : public QBObjectWatcher {
 public:
  QBUndoList() = default;
  ~QBUndoList() override;

  bool isEmpty() const { return entries_ == nullptr; }
  // Deletes every entry (a deleted control kept for undo goes with it).
  void clear();
  // Appends an entry for the object taking the record and sends "undoChanged" to
  // the object. A record that cannot be kept (memory ran out) is dropped.
  void push(QBObject* object, QBUndoRecord* record);
  // The object and record of the first entry; null when empty.
  QBObject* firstObject() const;
  QBUndoRecord* firstRecord() const;
  // Deletes the first entry of the object.
  void removeObject(const QBObject* object);
  // Every entry's object undoes its record, in order; false when empty.
  bool undo();
  // A deleted control held for undo now belongs to the entry (it is destroyed with
  // it), or goes back to its card.
  void setOwned(const QBObject* object, bool owned);

  void objectDestroyed(QBObject* object) override { removeObject(object); }

 private:
  class Entry;
  bool holds(const Entry* entry) const;
  Entry* entries_ = nullptr;  // owned ring
};

extern QBUndoList QBundos;
