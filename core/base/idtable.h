// A table of entries found by their id in one step. The place of each id is worked out
// when the table is made, so a lookup is one index into a small array instead of a
// walk down the entries. Made constexpr, a table whose ids are out of range or given
// twice does not compile.
#pragma once

#include <cstddef>
#include <cstdint>

template <typename Entry, size_t Count, size_t IdLimit = 512>
class QBIdTable {
  static_assert(Count < UINT8_MAX, "places are kept in bytes");

 public:
  // Each entry carries its id in the field `id`.
  constexpr explicit QBIdTable(const Entry (&entries)[Count]) : entries_{}, places_{} {
    for (size_t i = 0; i < Count; ++i) {
      const auto id = static_cast<size_t>(entries[i].id);
      if (id >= IdLimit || places_[id] != 0) {
        badId();
        continue;
      }
      entries_[i] = entries[i];
      places_[id] = static_cast<uint8_t>(i + 1);
    }
  }

  // The entry of `id`, or nullptr.
  const Entry* find(int64_t id) const {
    if (id < 0 || static_cast<uint64_t>(id) >= IdLimit) return nullptr;
    const uint8_t place = places_[static_cast<size_t>(id)];
    return place == 0 ? nullptr : &entries_[place - 1];
  }

 private:
  // Not constexpr: reaching it while a constexpr table is made stops the compilation.
  static void badId() {}

  Entry entries_[Count];
  uint8_t places_[IdLimit];  // 1 + the entry's place; 0: no entry
};
