// QBObjectIndex: objects by id in an open-addressed table, for lookups that would
// otherwise walk every object of a stack. The table is only trusted while the
// object tree's change count (QBobjecttreechanges) stands where it stood when the
// table was made: every object made or destroyed, id set and ring edited moves it,
// so a current table holds no pointer to a destroyed object.
#pragma once

#include <cstdint>

class QBObject;

class QBObjectIndex {
 public:
  enum class Lookup : uint8_t {
    absent,  // no object of the indexed set has the id
    unique,  // exactly one has it
    shared,  // several have it: the caller decides among them
  };

  QBObjectIndex() = default;
  QBObjectIndex(const QBObjectIndex&) = delete;
  QBObjectIndex& operator=(const QBObjectIndex&) = delete;
  ~QBObjectIndex();

  // Whether the table describes the tree as it is now.
  bool current() const;
  // Whether a table out of date should be made again now: only when the tree stood
  // still since the last lookup that found it out of date, so that a script that
  // changes objects between lookups walks as before instead of remaking the table
  // each time.
  bool worthMaking();
  // Starts a table for up to `count` objects (the array is kept between makings and
  // only grows); false, the table staying out of date, when memory ran out or the
  // objects are too few for a table to be faster than a walk (they are then not
  // counted again until the tree changes).
  bool begin(uint64_t count);
  // Adds an object in lookup order; id 0 is never indexed.
  void add(uint32_t id, QBObject* object);
  // The table now describes the tree.
  void finish();
  // The object of the id (unique), left alone otherwise; only asked of a current table.
  Lookup find(uint32_t id, QBObject*& object) const;

 private:
  struct Entry {
    uint32_t id;          // 0: empty slot
    bool shared;          // a later object had the same id
    QBObject* object;     // borrowed: the first object of the id
  };
  Entry* entries_ = nullptr;  // owned array of capacity_ entries (a power of two, or 0)
  uint64_t capacity_ = 0;
  uint64_t changes_ = 0;      // the change count the table was made at
  uint64_t stale_seen_ = 0;   // the change count at the last lookup that found it out of date
  uint64_t too_few_at_ = 0;   // the change count at which the objects were too few
  bool made_ = false;
  bool stale_seen_set_ = false;
  bool too_few_ = false;
};
