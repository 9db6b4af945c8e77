// Replacing a file through its "~" backup.
#include "core/stackfile/replacement.h"

#include <cstring>

#include "platform/files.h"
#include "platform/stream.h"

namespace {

char* copy_with_suffix(const char* text, const char* suffix) {
  const size_t n = strlen(text);
  const size_t m = strlen(suffix);
  char* copy = static_cast<char*>(engine_malloc(n + m + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, text, n);
  memcpy(copy + n, suffix, m + 1);
  return copy;
}

// The permissions of a new file under the mask; a read bit the mask removes takes
// its execute bit with it.
uint32_t permissions_from_mask(uint32_t mask) {
  uint32_t bits = ~mask & 0777;
  if ((mask & 0400) != 0) bits &= ~0100u;
  if ((mask & 0040) != 0) bits &= ~0010u;
  if ((mask & 0004) != 0) bits &= ~0001u;
  return bits;
}

}  // namespace

QBFileReplacement::~QBFileReplacement() {
  if (path_ != nullptr) undo();
}

QBReplaceStatus QBFileReplacement::begin(const char* path) {
  if (path_ != nullptr) undo();
  path_ = copy_with_suffix(path, "");
  backup_ = copy_with_suffix(path, "~");
  if (path_ == nullptr || backup_ == nullptr) {
    clear();
    return QB_REPLACE_NO_MEMORY;
  }
  if (os_exists(path_, true)) {
    if (os_exists(backup_, true)) os_delete_file(backup_);
    if (!os_rename(path_, backup_)) {
      clear();
      return QB_REPLACE_BACKUP_FAILED;
    }
    backed_up_ = true;
  }
  stream_ = os_open_file(path_, "wb", false, false, 0);
  if (stream_ == nullptr) {
    undo();
    return QB_REPLACE_OPEN_FAILED;
  }
  created_ = true;
  return QB_REPLACE_OK;
}

QBReplaceStatus QBFileReplacement::commit() {
  if (path_ == nullptr || stream_ == nullptr) return QB_REPLACE_WRITE_FAILED;
  const bool flushed = os_flush_file(stream_) == QB_IO_NORMAL;
  const bool closed = os_close_file(stream_) == QB_IO_NORMAL;
  if (!flushed || !closed) {
    undo();
    return QB_REPLACE_WRITE_FAILED;
  }
  const uint32_t mask = os_set_umask(0);
  os_set_umask(mask);
  // The data is safe by now: permissions that cannot be set do not undo the save.
  os_set_permissions(path_, permissions_from_mask(mask));
  if (backed_up_) os_delete_file(backup_);
  clear();
  return QB_REPLACE_OK;
}

void QBFileReplacement::undo() {
  if (path_ == nullptr) return;
  if (stream_ != nullptr) os_close_file(stream_);
  if (created_) os_delete_file(path_);
  // When the rename back fails the backup stays: the old data is never deleted.
  if (backed_up_) os_rename(backup_, path_);
  clear();
}

void QBFileReplacement::clear() {
  engine_delete(path_);
  engine_delete(backup_);
  path_ = nullptr;
  backup_ = nullptr;
  stream_ = nullptr;
  backed_up_ = false;
  created_ = false;
}
