#include "media/pixels/image_bytes.h"

#include <cstring>

bool QBImageBytes::reserve(uint64_t count) {
  if (count <= capacity_) return true;
  if (count > QB_MAX_ALLOCATION) {
    failed_ = true;
    return false;
  }
  uint64_t wanted = capacity_ < 64 ? 64 : capacity_ * 2;
  if (wanted < count) wanted = count;
  if (wanted > QB_MAX_ALLOCATION) wanted = QB_MAX_ALLOCATION;
  void* grown = engine_realloc(bytes_, static_cast<size_t>(wanted));
  if (grown == nullptr) {
    failed_ = true;
    return false;
  }
  bytes_ = static_cast<uint8_t*>(grown);
  capacity_ = wanted;
  return true;
}

bool QBImageBytes::append(const uint8_t* bytes, uint64_t count) {
  if (failed_) return false;
  if (count == 0) return true;
  if (!reserve(length_ + count)) return false;
  memcpy(bytes_ + length_, bytes, static_cast<size_t>(count));
  length_ += count;
  return true;
}

uint8_t* QBImageBytes::release() {
  uint8_t* block = bytes_;
  if (block != nullptr && length_ != 0 && length_ < capacity_) {
    void* shrunk = engine_realloc(block, static_cast<size_t>(length_));
    if (shrunk != nullptr) block = static_cast<uint8_t*>(shrunk);
  }
  if (length_ == 0) {
    engine_delete(block);
    block = nullptr;
  }
  bytes_ = nullptr;
  length_ = 0;
  capacity_ = 0;
  failed_ = false;
  return block;
}
