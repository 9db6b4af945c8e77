// QBSelection: the objects selected with the pointer tool or the select command, in
// the order they were selected. It refers to them without owning them: an object
// destroyed elsewhere leaves it at once. The one instance is QBselected.
#pragma once

#include <cstdint>

#include "objects/base/object.h"

class QBSelection : public QBObjectWatcher {
 public:
  QBSelection() = default;
  ~QBSelection() override;

  bool isEmpty() const { return count_ == 0; }
  uint16_t getCount() const { return count_; }
  QBObject* getObject(uint16_t index) const { return index < count_ ? objects_[index] : nullptr; }
  bool contains(const QBObject* object) const;
  // Selects the object (its select operation) and appends it; nothing when it is
  // already selected. False when memory ran out.
  bool add(QBObject* object);
  // Clears without redrawing, then selects the object alone.
  bool selectOnly(QBObject* object) {
    clear(false);
    return add(object);
  }
  // Deselects the object and takes it out.
  void remove(QBObject* object);
  // Deselects every object; with notify each is redrawn without its handles (the
  // deselect operation), without it the list is only emptied.
  void clear(bool notify);
  // The clipboard is emptied and gets a copy of each selected object.
  void copy();
  // Each selected object is cut into the clipboard (emptied first). False when one
  // refused.
  bool cut();
  // Each selected object is deleted and destroyed (a stack by the main loop). False
  // when one refused; the others are deleted still.
  bool deleteObjects();

  void objectDestroyed(QBObject* object) override { take(object); }

 private:
  // Takes the object out without touching it.
  void take(const QBObject* object);
  // The first selected object, taken out.
  QBObject* takeFirst();

  QBObject** objects_ = nullptr;  // owned array of borrowed objects
  uint16_t count_ = 0;
  uint16_t capacity_ = 0;
};

extern QBSelection QBselected;
