// QBHcList: the owned records of one kind that a HyperCard import reads (cards,
// parts, bitmaps, sounds), kept in the order they were met. The list owns them and
// deletes them when it goes.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/growarray.h"

template <class T>
class QBHcList {
 public:
  QBHcList() = default;
  QBHcList(const QBHcList&) = delete;
  QBHcList& operator=(const QBHcList&) = delete;
  ~QBHcList() {
    for (uint32_t i = 0; i < count_; i++) delete items_[i];
    engine_delete(items_);
  }

  // Takes the record over; false (the record stays with the caller) when memory ran out.
  bool append(std::unique_ptr<T>& item) {
    if (count_ == capacity_) {
      const uint64_t wanted = capacity_ == 0 ? 8 : static_cast<uint64_t>(capacity_) * 2;
      if (wanted > UINT32_MAX || !util_grow_array(items_, capacity_, wanted)) return false;
      capacity_ = static_cast<uint32_t>(wanted);
    }
    items_[count_++] = item.release();
    return true;
  }

  uint32_t count() const { return count_; }
  T* operator[](uint32_t index) const { return items_[index]; }
  T* const* begin() const { return items_; }
  T* const* end() const { return items_ + count_; }

 private:
  T** items_ = nullptr;  // owned array of owned records
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};
