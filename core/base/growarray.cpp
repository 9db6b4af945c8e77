#include "core/base/growarray.h"

#include "core/base/memory.h"

// The allocator knows the old block's size, so the old count only documents the call.
bool util_grow_array(void*& array, uint64_t /*oldcount*/, uint64_t newcount,
                     uint64_t elementsize) {
  if (newcount == 0 || elementsize == 0) {
    engine_delete(array);
    array = nullptr;
    return true;
  }
  // Checked in 64 bits before the product becomes a block size.
  if (newcount > QB_MAX_ALLOCATION / elementsize) return false;
  void* block = engine_realloc(array, static_cast<size_t>(newcount * elementsize));
  if (block == nullptr) return false;
  array = block;
  return true;
}
