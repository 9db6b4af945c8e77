// QBImageBytes: the growable output of the image coders. The room a caller reserves
// is only the first reservation; every append grows the block as it needs, so that
// no coder ever writes past its room.
#pragma once

#include <cstdint>

#include "core/base/memory.h"

class QBImageBytes {
 public:
  // Makes room for at least `count` bytes in all; false when memory ran out or the
  // size passes the allocator's limit (a failed append leaves the buffer failed).
  bool reserve(uint64_t count);
  bool append(const uint8_t* bytes, uint64_t count);
  bool appendByte(uint8_t byte) {
    if (length_ < capacity_) {
      bytes_.get()[length_++] = byte;
      return true;
    }
    return append(&byte, 1);
  }
  bool appendU16LE(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return append(bytes, 2);
  }
  // True once an append failed: the bytes are then incomplete.
  bool failed() const { return failed_; }

  const uint8_t* data() const { return bytes_.get(); }
  uint64_t length() const { return length_; }
  // Hands the block over (shrunk to its length; null when empty) and empties the
  // buffer; the caller frees it with engine_delete.
  uint8_t* release();
  void clear() { length_ = 0; failed_ = false; }

 private:
  QBOwnedBlock<uint8_t> bytes_;
  uint64_t length_ = 0;
  uint64_t capacity_ = 0;
  bool failed_ = false;
};
