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
  QBObject* getObject(uint16_t index) const { return index < count_ ? entries_[index].object : nullptr; }
  bool contains(const QBObject* object) const;
  // Selects the object (its select operation) and appends it; nothing when it is
  // already selected. False when memory ran out.
  bool add(QBObject* object);
  // Clears without telling, then selects the object alone.
  bool selectOnly(QBObject* object) {
    clear(false);
    return add(object);
  }
  // The object becomes the first selected one (nothing when it is not selected).
  void makeFirst(const QBObject* object);
  // Deselects the object and takes it out.
  void remove(QBObject* object);
  // Deselects every object (each is redrawn without its handles); with notify the
  // last one gets "selectedObjectChanged". Nothing while locked.
  void clear(bool notify);
  // A paste of the clipboard locks the selection, so that every pasted object
  // joins it.
  void setLocked(bool locked) { locked_ = locked; }
  bool isLocked() const { return locked_; }
  // The clipboard is emptied and gets a copy of each selected object.
  void copy();
  // Each selected object is cut into the clipboard (emptied first). False when one
  // refused.
  bool cut();
  // Each selected object is deleted and destroyed (a stack by the main loop). False
  // when one refused; the others are deleted still.
  bool deleteObjects();

  // Moving with the pointer: the selection follows the point as it was when the
  // move started, the first object snapping to the grid and the others keeping
  // their distance to it. With duplicate, the first move that changes the first
  // object's place moves copies instead (made then, and selected in place of the
  // originals). endMove is false when nothing moved; otherwise the move is the edit
  // that undo takes back.
  void startMove(int16_t x, int16_t y, bool duplicate);
  void continueMove(int16_t x, int16_t y);
  bool endMove();
  // The selected controls become one group in their owner, which is then selected
  // alone. Controls of different owners are not grouped: the result says so.
  void group();
  // Orders the selection by the layers of its objects on their cards.
  void sortByLayer();

  void objectDestroyed(QBObject* object) override { take(object); }

 private:
  struct Entry {
    QBObject* object;  // borrowed
    int16_t dx;        // from the object's top left to the point where a move started
    int16_t dy;
  };
  // Sends "selectedObjectChanged" to the object (nothing for null).
  static void announce(QBObject* object);
  // Takes the object out without touching it.
  void take(const QBObject* object);
  // The first selected object, taken out.
  QBObject* takeFirst();
  // Every selected control is cloned in place of itself (the clones selected, the
  // originals not); the clone of `first`, or null when none could be made.
  QBObject* duplicate(const QBObject* first);

  Entry* entries_ = nullptr;  // owned array
  uint16_t count_ = 0;
  uint16_t capacity_ = 0;
  bool locked_ = false;
  int16_t start_x_ = 0;  // the first object's top left when the move started
  int16_t start_y_ = 0;
  bool duplicate_pending_ = false;
};

extern QBSelection QBselected;
