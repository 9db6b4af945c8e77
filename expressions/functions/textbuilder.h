// QBTextBuilder: a text built piece by piece (the replaced or merged text of a
// function): its block doubles as it grows, so that a long text made of many pieces
// is copied a few times only.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/base/memory.h"
#include "core/base/qbstring.h"

class QBTextBuilder {
 public:
  // False, with the text as it was, when it would pass the allocator's limit or
  // memory ran out.
  bool append(const char* bytes, uint64_t n) {
    if (used_ + n > size_) {
      if (used_ + n > QB_MAX_ALLOCATION) return false;
      const uint64_t wanted = std::max<uint64_t>(used_ + n, 256);
      const uint64_t size = std::min<uint64_t>(std::max<uint64_t>(2 * size_, wanted), QB_MAX_ALLOCATION);
      if (!engine_realloc_block(data_, static_cast<size_t>(size))) return false;
      size_ = size;
    }
    util_copy_bytes(data_.get() + used_, bytes, n);
    used_ += n;
    return true;
  }
  bool append(const QBString& text) { return append(text.sptr, text.length); }
  const char* data() const { return data_.get(); }
  uint32_t length() const { return static_cast<uint32_t>(used_); }

 private:
  QBOwnedText data_;
  uint64_t size_ = 0;
  uint64_t used_ = 0;
};
