/*
 * Builds and searches a hash table from ids to objects, using linear probing. A making runs begin,
 * then add for each object, then finish, which stamps the table with the tree's change count;
 * until then it does not count as current. Lookups compare that stamp with the live count, so a
 * tree change outdates the table without touching it.
 */
#include "objects/base/object_index.h"

#include <cstring>

#include "core/base/growarray.h"
#include "objects/base/globals.h"

namespace {

// Fewer objects than this are walked: the walk is then about as fast as the table.
constexpr uint64_t kLeastIndexed = 64;

// Fibonacci hashing spreads the consecutive ids a stack hands out.
uint64_t slot_of(uint32_t id, uint64_t mask) { return (id * 0x9E3779B97F4A7C15ull >> 32) & mask; }

}  // namespace

QBObjectIndex::~QBObjectIndex() { util_grow_array(entries_, capacity_, 0); }

bool QBObjectIndex::current() const { return made_ && changes_ == QBobjecttreechanges; }

bool QBObjectIndex::worthMaking() {
  if (too_few_ && too_few_at_ == QBobjecttreechanges) return false;
  // The first call at a given change count only records it and answers false; a second call at the
  // same count answers true.
  if (stale_seen_set_ && stale_seen_ == QBobjecttreechanges) return true;
  stale_seen_ = QBobjecttreechanges;
  stale_seen_set_ = true;
  return false;
}

bool QBObjectIndex::begin(uint64_t count) {
  made_ = false;
  if (count < kLeastIndexed) {
    too_few_ = true;
    too_few_at_ = QBobjecttreechanges;
    return false;
  }
  too_few_ = false;
  // At most half full, so that probe runs stay short.
  uint64_t wanted = 16;
  // 100 objects need 200 slots, so this stops at 256.
  while (wanted < count * 2) {
    if (wanted > (UINT64_C(1) << 40)) return false;
    wanted *= 2;
  }
  if (wanted > capacity_) {
    if (!util_grow_array(entries_, capacity_, wanted)) return false;
    capacity_ = wanted;
  }
  // Clears the whole kept array, not just `wanted`, because probing masks with the full capacity.
  memset(static_cast<void*>(entries_), 0, capacity_ * sizeof(Entry));
  return true;
}

void QBObjectIndex::add(uint32_t id, QBObject* object) {
  if (id == 0) return;
  const uint64_t mask = capacity_ - 1;
  // Ends only at an empty slot or the same id, so it relies on begin having succeeded with a count
  // that covers every add.
  for (uint64_t slot = slot_of(id, mask);; slot = (slot + 1) & mask) {
    Entry& entry = entries_[slot];
    if (entry.id == 0) {
      entry = Entry{id, false, object};
      return;
    }
    if (entry.id == id) {
      entry.shared = true;
      return;
    }
  }
}

void QBObjectIndex::finish() {
  changes_ = QBobjecttreechanges;
  made_ = true;
}

QBObjectIndex::Lookup QBObjectIndex::find(uint32_t id, QBObject*& object) const {
  if (id == 0 || capacity_ == 0) return Lookup::absent;
  const uint64_t mask = capacity_ - 1;
  for (uint64_t slot = slot_of(id, mask);; slot = (slot + 1) & mask) {
    const Entry& entry = entries_[slot];
    // Entries are never removed singly, so an empty slot proves the id absent.
    if (entry.id == 0) return Lookup::absent;
    if (entry.id == id) {
      if (entry.shared) return Lookup::shared;
      object = entry.object;
      return Lookup::unique;
    }
  }
}
