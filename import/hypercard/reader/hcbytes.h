// QBHcBytes: big-endian reads at offsets of one block of HyperCard data, checked
// against the block's length. A read outside gives 0 and marks the view `bad`.
#pragma once

#include <cstdint>

#include "core/base/byte_order.h"
#include "core/base/qbstring.h"

struct QBHcBytes {
  const uint8_t* data = nullptr;  // borrowed
  uint64_t size = 0;
  bool bad = false;

  bool holds(uint64_t offset, uint64_t count) const { return offset <= size && count <= size - offset; }
  uint8_t u8(uint64_t offset) {
    if (!holds(offset, 1)) return miss();
    return data[offset];
  }
  uint16_t u16(uint64_t offset) {
    if (!holds(offset, 2)) return miss();
    return read_be16(data + offset);
  }
  int16_t i16(uint64_t offset) { return static_cast<int16_t>(u16(offset)); }
  uint32_t u32(uint64_t offset) {
    if (!holds(offset, 4)) return miss();
    return read_be32(data + offset);
  }
  // The text from `offset` to its NUL (or to the block's end); `next` becomes the
  // offset after the NUL.
  QBString cstring(uint64_t offset, uint64_t& next) {
    if (offset >= size) {
      if (offset > size) bad = true;
      next = size;
      return QBString();
    }
    uint64_t end = offset;
    while (end < size && data[end] != 0) end++;
    next = end < size ? end + 1 : end;
    const uint64_t length = end - offset;
    return QBString(reinterpret_cast<const char*>(data + offset),
                    length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length));
  }
  QBHcBytes sub(uint64_t offset, uint64_t count) const {
    if (!holds(offset, count)) return QBHcBytes{nullptr, 0, true};
    return QBHcBytes{data + offset, count, false};
  }

 private:
  uint8_t miss() {
    bad = true;
    return 0;
  }
};
