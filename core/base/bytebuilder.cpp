/*
 * Grows one block on demand, at least doubling it from 256 bytes, and hands out pointers into it
 * that hold only until the next growth.
 */
#include "core/base/bytebuilder.h"

#include <cstring>

char* QBByteBuilder::append(uint64_t count, char fill, bool& tooLong) {
  tooLong = length_ + count > QB_MAX_ALLOCATION;
  if (tooLong) return nullptr;
  if (length_ + count > capacity_) {
    uint64_t size = capacity_ < 256 ? 256 : capacity_ * 2;
    if (size < length_ + count) size = length_ + count;
    if (size > QB_MAX_ALLOCATION) size = QB_MAX_ALLOCATION;
    if (!engine_realloc_block(bytes_, static_cast<size_t>(size))) return nullptr;
    capacity_ = size;
  }
  char* first = bytes_.get() + length_;
  if (count > 0) memset(first, fill, static_cast<size_t>(count));
  length_ += count;
  return first;
}

bool QBByteBuilder::appendBytes(const char* source, uint64_t count, bool& tooLong) {
  // With nothing allocated yet, append would return null for zero bytes, which would look like a
  // failure here.
  if (count == 0) {
    tooLong = false;
    return true;
  }
  char* at = append(count, 0, tooLong);
  if (at == nullptr) return false;
  memcpy(at, source, static_cast<size_t>(count));
  return true;
}
