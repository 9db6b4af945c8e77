// QBStream on POSIX: file descriptors, and read-only files mapped whole with mmap.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/globals.h"
#include "platform/globals.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "platform/pipe_buffer.h"
#include "platform/posix/views_posix.h"
#include "platform/stream_memory.h"

namespace {

int fd_of(const QBStream* stream) { return static_cast<int>(stream->handle); }

QBIOStatus record_errno() {
  os_set_error(errno);
  return QBIOStatus::kError;
}

int open_flags(QBOpenMode mode, bool device) {
  int flags = 0;
  switch (mode) {
    case QBOpenMode::read: flags = O_RDONLY; break;
    case QBOpenMode::write: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case QBOpenMode::write_new:
    case QBOpenMode::write_new_private: flags = O_WRONLY | O_CREAT | O_EXCL; break;
    case QBOpenMode::read_write: flags = O_RDWR | O_CREAT; break;
    // Positioned at the end rather than O_APPEND, so that a seek still moves writes.
    case QBOpenMode::append: flags = O_WRONLY | O_CREAT; break;
  }
  if (device) flags = (flags & ~(O_CREAT | O_TRUNC)) | O_NOCTTY;
  return flags | O_CLOEXEC;
}

// Maps the whole file read-only; false leaves the stream reading through its handle
// (an empty file, a file too large for a 32-bit length, a refused map, or a view that
// cannot be watched for the file being cut).
bool map_whole_file(QBStream* stream, uint64_t size, uint64_t start) {
  if (size == 0 || size > UINT32_MAX) return false;
  void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd_of(stream), 0);
  if (view == MAP_FAILED) return false;
  if (!view_watch(static_cast<const char*>(view), static_cast<size_t>(size))) {
    munmap(view, static_cast<size_t>(size));
    return false;
  }
  stream->data = static_cast<const char*>(view);
  stream->length = static_cast<uint32_t>(size);
  stream->pointer = stream->data + start;
  stream->flags |= QB_STREAM_MAPPED;
  return true;
}

// The size of the file now, when the system tells it and it is less than `limit`.
bool file_shorter_than(const QBStream* stream, uint64_t limit, uint64_t& size) {
  struct stat info {};
  if (stream->handle < 0 || fstat(fd_of(stream), &info) != 0 || info.st_size < 0 ||
      static_cast<uint64_t>(info.st_size) >= limit) {
    return false;
  }
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

// After a reader looked at a mapped view from offset `from` up to `to`: when another
// program cut the file meanwhile, the data now ends where the file ends and the
// position is no later. True when it was cut. A touch past the cut in a page of its
// own was mended by the handler; the rest of the page the cut falls in reads as zeros
// without a fault, so bytes read that end in zeros up to the end of their page are
// checked against the file's size.
[[gnu::noinline]] bool clamp_cut_view(QBStream* stream, uint64_t from, uint64_t to) {
  uint64_t end = 0;
  if (view_take_cut(stream->data, end)) {
    if (end > stream->length) end = stream->length;
    uint64_t size = 0;
    if (file_shorter_than(stream, end, size)) end = size;
  } else if (to <= from || !view_zero_to_page_end(stream->data, stream->length, static_cast<size_t>(to)) ||
             !file_shorter_than(stream, to, end)) {
    return false;
  }
  if (stream_memory_tell(stream) > end) stream->pointer = stream->data + end;
  stream->length = static_cast<uint32_t>(end);
  return true;
}

// What a reader of a mapped view asks after each look: no cut can be in bytes from
// `from` to `to` while no view was marked cut and the last of them is not zero.
inline bool view_maybe_cut(const QBStream* stream, uint64_t from, uint64_t to) {
  return view_cut_waiting() || (to > from && stream->data[to - 1] == 0);
}

// A read of a mapped view; the bytes copied from past a cut were not the file's, so
// the read runs again over what is left, and ends at the cut.
QBIOStatus read_view(void* buffer, size_t size, uint32_t& count, QBStream* stream) {
  const uint64_t at = stream_memory_tell(stream);
  const uint32_t asked = count;
  QBIOStatus status = stream_memory_read(buffer, size, count, stream);
  while (view_maybe_cut(stream, at, stream_memory_tell(stream)) &&
         clamp_cut_view(stream, at, stream_memory_tell(stream))) {
    stream->pointer = stream->data + (at < stream->length ? at : stream->length);
    count = asked;
    status = stream_memory_read(buffer, size, count, stream);
  }
  return status;
}

// A read of a mapped file this long is copied by the system straight from its cache
// through the handle: copying from the view would first fault in each of its pages,
// and a file cut since it was mapped gives a short read rather than a fault.
constexpr uint64_t kLongViewRead = uint64_t{256} << 10;

// The view's read of whole items (`wanted` bytes, a multiple of `size`), through the
// handle at the view's position, which then moves past what came.
QBIOStatus read_view_through_handle(char* out, size_t size, uint64_t wanted, uint32_t& count, QBStream* stream) {
  const uint64_t at = stream_memory_tell(stream);
  const uint64_t remaining = stream->length - at;
  const uint64_t bytes = wanted <= remaining ? wanted : remaining / size * size;
  uint64_t got = 0;
  QBIOStatus status = QBIOStatus::kNormal;
  while (got < bytes) {
    const uint64_t rest = bytes - got;
    const size_t step = static_cast<size_t>(rest > kStreamMaxTransfer ? kStreamMaxTransfer : rest);
    const ssize_t n = pread(fd_of(stream), out + got, step, static_cast<off_t>(at + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      status = record_errno();
      break;
    }
    if (n == 0) break;
    got += static_cast<uint64_t>(n);
  }
  // Like the view itself, the position stays after the last whole item.
  const uint64_t whole = got / size;
  stream->pointer += whole * size;
  if (status == QBIOStatus::kNormal && got == wanted) {
    stream->flags &= static_cast<uint16_t>(~QB_STREAM_EOF);
    return QBIOStatus::kNormal;
  }
  count = static_cast<uint32_t>(whole);
  if (status != QBIOStatus::kNormal) return status;
  stream->flags |= QB_STREAM_EOF;
  return QBIOStatus::kEof;
}

int open_retrying(const char* path, int flags, mode_t permissions) {
  int fd;
  do {
    fd = open(path, flags, permissions);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

QBStream* os_open_file(const char* path, const char* mode, bool map_allowed, bool device,
                       uint64_t start) {
  if (path == nullptr || mode == nullptr) return nullptr;
  QBOpenMode how;
  if (!stream_parse_mode(mode, how)) return nullptr;
  const bool read_only = stream_mode_reads_only(how);
  const mode_t permissions = how == QBOpenMode::write_new_private ? 0600 : 0666;
  const int fd = open_retrying(path, open_flags(how, device), permissions);
  if (fd < 0) {
    os_set_error(errno);
    return nullptr;
  }
  struct stat info {};
  // A folder opens for reading here but not on other systems: refuse it.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    os_set_error(S_ISDIR(info.st_mode) ? EISDIR : errno);
    close(fd);
    return nullptr;
  }
  const bool regular = S_ISREG(info.st_mode);
  const uint64_t size = regular ? static_cast<uint64_t>(info.st_size) : 0;
  if (regular && start > size) {
    close(fd);
    return nullptr;
  }
  QBStream* stream = new QBStream;
  if (stream == nullptr) {
    close(fd);
    return nullptr;
  }
  stream->handle = fd;
  if (regular && !read_only && !device) stream->flags |= QB_STREAM_BUFFERED;
  const bool mapped = map_allowed && QBusemmap && read_only && !device && regular &&
                      map_whole_file(stream, size, start);
  if (!mapped && !stream_position_opened(stream, stream_mode_at_end(how), start)) return nullptr;
  return stream;
}

void stream_sys_unmap(QBStream* stream) {
  // The whole view goes, also the part past a cut that the stream no longer counts.
  munmap(const_cast<char*>(stream->data), view_forget(stream->data));
}

bool stream_sys_handle_open(const QBStream* stream) { return stream->handle >= 0; }

bool stream_sys_close(QBStream* stream) {
  // The descriptor is gone even when close reports an error, so it is not retried.
  if (close(fd_of(stream)) != 0 && errno != EINTR) {
    record_errno();
    return false;
  }
  return true;
}

void stream_sys_write_fault() { os_set_error(EIO); }

QBIOStatus stream_sys_read_view(void* buffer, size_t size, uint32_t& count, QBStream* stream) {
  const uint64_t wanted = static_cast<uint64_t>(size) * count;
  if (size != 0 && wanted / size == count && wanted >= kLongViewRead && wanted <= SIZE_MAX && stream->handle >= 0) {
    return read_view_through_handle(static_cast<char*>(buffer), size, wanted, count, stream);
  }
  return read_view(buffer, size, count, stream);
}

namespace {

// The rest of os_peek_cut, once a cut may be in what was taken.
[[gnu::noinline]] bool rewind_cut_view(QBStream* stream, uint64_t from, uint64_t to) {
  if (!clamp_cut_view(stream, from, to)) return false;
  stream->pointer = stream->data + (from < stream->length ? from : stream->length);
  return true;
}

}  // namespace

bool os_peek_cut(QBStream* stream, uint64_t taken) {
  if (stream == nullptr || !(stream->flags & QB_STREAM_MAPPED)) return false;
  const uint64_t to = stream_memory_tell(stream);
  const uint64_t from = taken < to ? to - taken : 0;
  return view_maybe_cut(stream, from, to) && rewind_cut_view(stream, from, to);
}

uint64_t stream_room(QBStream* stream) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  const off_t position = lseek(fd_of(stream), 0, SEEK_CUR);
  if (position < 0) return UINT64_MAX;
  const uint64_t at = static_cast<uint64_t>(position);
  return limit.rlim_cur > at ? limit.rlim_cur - at : 0;
}

int64_t stream_sys_read(QBStream* stream, char* out, size_t step) {
  for (;;) {
    const ssize_t n = read(fd_of(stream), out, step);
    if (n >= 0) return n;
    // The interrupt key ends a read that may wait without end (a silent pipe).
    if (errno == EINTR && !os_peek_interrupt()) continue;
    record_errno();
    return -1;
  }
}

int64_t stream_sys_write(QBStream* stream, const char* bytes, size_t step) {
  for (;;) {
    const ssize_t n = write(fd_of(stream), bytes, step);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    record_errno();
    return -1;
  }
}

// A pipe cannot step back; the seek fails there and the part stays read.
void stream_sys_unread(QBStream* stream, uint64_t part) {
  lseek(fd_of(stream), -static_cast<off_t>(part), SEEK_CUR);
}

void stream_sys_disk_full() { os_set_error(ENOSPC); }

namespace {

QBIOStatus seek_handle(QBStream* stream, int64_t offset, int whence) {
  if (static_cast<int64_t>(static_cast<off_t>(offset)) != offset) return QBIOStatus::kError;
  if (stream_drain(stream) != QBIOStatus::kNormal) return QBIOStatus::kError;
  if (lseek(fd_of(stream), static_cast<off_t>(offset), whence) < 0) return record_errno();
  stream->flags &= static_cast<uint16_t>(~QB_STREAM_EOF);
  return QBIOStatus::kNormal;
}

}  // namespace

QBIOStatus stream_sys_seek(QBStream* stream, int64_t distance, QBSeekFrom from) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  return seek_handle(stream, distance, kWhence[static_cast<int>(from)]);
}

bool stream_sys_position(QBStream* stream, uint64_t& position) {
  const off_t at = lseek(fd_of(stream), 0, SEEK_CUR);
  if (at < 0) return false;
  position = static_cast<uint64_t>(at);
  return true;
}

bool stream_sys_size(QBStream* stream, uint64_t& size) {
  struct stat info {};
  if (fstat(fd_of(stream), &info) != 0 || info.st_size < 0) return false;
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

QBIOStatus os_truncate_file(QBStream* stream) {
  if (!stream_has_handle(stream) || stream_drain(stream) != QBIOStatus::kNormal) return QBIOStatus::kError;
  const off_t position = lseek(fd_of(stream), 0, SEEK_CUR);
  if (position < 0) return record_errno();
  int result;
  do {
    result = ftruncate(fd_of(stream), position);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? QBIOStatus::kNormal : record_errno();
}

QBIOStatus os_sync_file(QBStream* stream) {
  if (stream == nullptr) return QBIOStatus::kError;
  if (stream_in_memory(stream)) return QBIOStatus::kNormal;
  if (stream->handle < 0 || stream_drain(stream) != QBIOStatus::kNormal) return QBIOStatus::kError;
  const off_t position = lseek(fd_of(stream), 0, SEEK_CUR);
  if (position < 0) return record_errno();
  return seek_handle(stream, position, SEEK_SET);
}

QBIOStatus os_flush_file(QBStream* stream) {
  if (!stream_has_handle(stream)) return QBIOStatus::kError;
  if (stream_drain(stream) != QBIOStatus::kNormal || (stream->flags & QB_STREAM_LOST)) return QBIOStatus::kError;
  int result;
  do {
    result = fsync(fd_of(stream));
  } while (result != 0 && errno == EINTR);
  // A pipe or terminal has nothing to hand on.
  if (result != 0 && errno != EINVAL && errno != EROFS) return record_errno();
  if (stream_flush_fails()) {
    stream_sys_write_fault();
    return QBIOStatus::kError;
  }
  return QBIOStatus::kNormal;
}

QBStream* os_open_standard_stream(int which) {
  if (which < 0 || which > 2) return nullptr;
  QBStream* stream = new QBStream;
  if (stream == nullptr) return nullptr;
  stream->handle = which;
  return stream;
}
