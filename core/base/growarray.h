// Reallocation of the engine's growable tables (point arrays, handler tables, lists
// of objects): every table keeps its own count and grows or shrinks through here.
#pragma once

#include <cstdint>
#include <type_traits>

// Resizes `array` from `oldcount` to `newcount` elements of `elementsize` bytes,
// keeping the first min(oldcount, newcount) elements; the new part is not cleared.
// A null array with old count 0 is simply allocated; a new count of 0 frees the array
// and leaves null. False, with the array unchanged, when the size passes the
// allocator's limit or memory ran out.
bool util_grow_array(void*& array, uint64_t oldcount, uint64_t newcount, uint64_t elementsize);

// The typed form: elements are moved as bytes, so they must be trivially copyable.
template <class T>
bool util_grow_array(T*& array, uint64_t oldcount, uint64_t newcount) {
  static_assert(std::is_trivially_copyable_v<T>, "table elements are moved as bytes");
  void* block = array;
  if (!util_grow_array(block, oldcount, newcount, sizeof(T))) return false;
  array = static_cast<T*>(block);
  return true;
}

// Makes room in a script table (formals, locals, globals, constants) for one entry
// past `count`: the capacity starts at 4 and doubles, up to the 65535 entries that
// a 16-bit index reaches. False, with the table unchanged, when it is full or
// memory ran out.
template <class T>
bool util_make_room(T*& array, uint32_t& capacity, uint32_t count) {
  if (count < capacity) return true;
  uint64_t wanted = capacity < 4 ? 4 : static_cast<uint64_t>(capacity) * 2;
  if (wanted > UINT16_MAX) wanted = UINT16_MAX;
  if (wanted <= count || !util_grow_array(array, capacity, wanted)) return false;
  capacity = static_cast<uint32_t>(wanted);
  return true;
}
