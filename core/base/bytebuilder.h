// QBByteBuilder: bytes appended piece by piece into one engine block that grows by
// doubling, so that a text built from many small pieces costs linear time. The
// builder owns the block and frees it when it goes.
#pragma once

#include <cstdint>

#include "core/base/memory.h"

class QBByteBuilder {
 public:
  // Appends `count` bytes of `fill` and returns the first of them: null when the
  // text would pass the 32-bit limit (`tooLong` set) or memory ran out.
  char* append(uint64_t count, char fill, bool& tooLong);
  // Appends a copy of `count` bytes; false as append.
  bool appendBytes(const char* source, uint64_t count, bool& tooLong);

  const char* text() const { return bytes_.get(); }
  uint32_t length() const { return static_cast<uint32_t>(length_); }

 private:
  QBOwnedText bytes_;
  uint64_t length_ = 0;
  uint64_t capacity_ = 0;
};
