/*
 * Grows one block as bytes are appended and hands it over at the end; a failed reservation marks
 * the buffer, and append then refuses more bytes until clear or release resets the mark.
 */
#include "media/pixels/image_bytes.h"

#include <cstring>

bool QBImageBytes::reserve(uint64_t count) {
  if (count <= capacity_) return true;
  if (count > QB_MAX_ALLOCATION) {
    failed_ = true;
    return false;
  }
  // Doubling spares small appends a reallocation each time: at a capacity of 64, a need of 65
  // gives 128, while a need of 500 gives 500.
  uint64_t wanted = capacity_ < 64 ? 64 : capacity_ * 2;
  if (wanted < count) wanted = count;
  if (wanted > QB_MAX_ALLOCATION) wanted = QB_MAX_ALLOCATION;
  if (!engine_realloc_block(bytes_, static_cast<size_t>(wanted))) {
    failed_ = true;
    return false;
  }
  capacity_ = wanted;
  return true;
}

bool QBImageBytes::append(const uint8_t* bytes, uint64_t count) {
  if (failed_) return false;
  if (count == 0) return true;
  if (!reserve(length_ + count)) return false;
  memcpy(bytes_.get() + length_, bytes, static_cast<size_t>(count));
  length_ += count;
  return true;
}

uint8_t* QBImageBytes::release() {
  // A block that cannot shrink is handed over as it is.
  if (bytes_ != nullptr && length_ != 0 && length_ < capacity_) {
    engine_realloc_block(bytes_, static_cast<size_t>(length_));
  }
  // A block that was reserved but never written is freed here, so the caller gets null.
  if (length_ == 0) bytes_.reset();
  uint8_t* block = bytes_.release();
  length_ = 0;
  capacity_ = 0;
  failed_ = false;
  return block;
}
