// Whole files for the local URLs, through the platform streams.
#include <cstring>

#include "core/base/memory.h"
#include "platform/files.h"
#include "platform/globals.h"
#include "platform/stream.h"

// Both outputs are reset before any check and set again only at the end, so every failure leaves
// null and 0. On kOk with a nonzero length the caller owns the block.
QBUrlFileStatus os_read_url_file(const char* path, char*& bytes, uint32_t& length) {
  bytes = nullptr;
  length = 0;
  if (QBnofiles || path == nullptr) return QBUrlFileStatus::kCantOpen;
  // Read through the handle, not a view: a mapped file would be held twice, in the
  // view and in the value.
  QBStream* stream = os_open_file(path, "rb", false, false, 0);
  if (stream == nullptr) return QBUrlFileStatus::kCantOpen;
  const uint64_t size = os_file_size(stream);
  // UINT32_MAX itself is refused too, so size + 1 for the closing NUL still fits a 32-bit size_t.
  if (size >= UINT32_MAX) {
    os_close_file(stream);
    return QBUrlFileStatus::kReadError;
  }
  // An empty file succeeds with null bytes: callers must go by the status, not the pointer.
  if (size == 0) {
    os_close_file(stream);
    return QBUrlFileStatus::kOk;
  }
  char* data = static_cast<char*>(engine_malloc(static_cast<size_t>(size) + 1));
  if (data == nullptr) {
    os_close_file(stream);
    return QBUrlFileStatus::kReadError;
  }
  uint32_t count = static_cast<uint32_t>(size);
  const QBIOStatus status = os_read_file(data, 1, count, stream);
  os_close_file(stream);
  if (status != QBIOStatus::kNormal) {
    engine_delete(data);
    return QBUrlFileStatus::kReadError;
  }
  data[size] = '\0';
  bytes = data;
  length = static_cast<uint32_t>(size);
  return QBUrlFileStatus::kOk;
}

QBUrlFileStatus os_write_url_file(const char* path, const char* bytes, uint32_t length) {
  if (QBnofiles || path == nullptr) return QBUrlFileStatus::kCantOpen;
  QBStream* stream = os_open_file(path, "r+b", false, false, 0);
  if (stream == nullptr) return QBUrlFileStatus::kCantOpen;
  bool written = length == 0 || os_write_file(bytes, 1, length, stream) == QBIOStatus::kNormal;
  // Cuts what remains of longer old contents: 3 bytes written over 10 would otherwise leave 7 old
  // ones behind. A zero length skips the write but still comes here.
  written = written && os_truncate_file(stream) == QBIOStatus::kNormal;
  // The close stands first in the expression so that it runs even after a failed write.
  written = os_close_file(stream) == QBIOStatus::kNormal && written;
  return written ? QBUrlFileStatus::kOk : QBUrlFileStatus::kWriteError;
}
