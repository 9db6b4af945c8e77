// An owned array of elements that own something themselves (owned texts, say): made
// and destroyed as a whole, so that no caller frees its elements by hand.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "core/base/memory.h"

// An owned engine block of `size()` elements of T, each made empty (value-initialised)
// with the block and destroyed before the block goes back: an array of owned texts
// frees its texts with it.
template <class T>
class QBOwnedArray {
 public:
  QBOwnedArray() = default;
  QBOwnedArray(const QBOwnedArray&) = delete;
  QBOwnedArray& operator=(const QBOwnedArray&) = delete;
  QBOwnedArray(QBOwnedArray&& other) noexcept : items_(other.items_), count_(other.count_) {
    other.items_ = nullptr;
    other.count_ = 0;
  }
  QBOwnedArray& operator=(QBOwnedArray&& other) noexcept {
    if (this != &other) {
      reset();
      items_ = std::exchange(other.items_, nullptr);
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }
  ~QBOwnedArray() { reset(); }

  // In place of what it held, `count` empty elements; false, with the elements kept,
  // when memory ran out or the count is 0.
  bool allocate(uint64_t count) {
    T* items = engine_alloc_array<T>(count);
    if (items == nullptr) return false;
    for (uint64_t i = 0; i < count; ++i) new (items + i) T();
    reset();
    items_ = items;
    count_ = count;
    return true;
  }
  // Destroys the elements and gives the block back; the array is empty.
  void reset() {
    for (uint64_t i = count_; i > 0; --i) items_[i - 1].~T();
    engine_delete(items_);
    items_ = nullptr;
    count_ = 0;
  }

  T& operator[](uint64_t index) const { return items_[index]; }
  uint64_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  T* items_ = nullptr;  // owned block of count_ live elements
  uint64_t count_ = 0;
};
