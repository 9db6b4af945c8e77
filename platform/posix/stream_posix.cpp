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

// Largest single read or write handed to the system; longer transfers loop.
constexpr size_t kMaxTransfer = size_t{1} << 30;

int fd_of(const QBStream* stream) { return static_cast<int>(stream->handle); }

bool has_handle(const QBStream* stream) {
  return stream != nullptr && !stream_in_memory(stream) && stream->handle >= 0;
}

int record_errno() {
  os_set_error(errno);
  return QB_IO_ERROR;
}

bool parse_mode(const char* mode, bool device, int& flags, bool& at_end, bool& read_only, mode_t& permissions) {
  at_end = false;
  read_only = false;
  permissions = 0666;
  if (strcmp(mode, "rb") == 0) {
    flags = O_RDONLY;
    read_only = true;
  } else if (strcmp(mode, "wb") == 0) {
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  } else if (strcmp(mode, "wxb") == 0) {
    flags = O_WRONLY | O_CREAT | O_EXCL;
  } else if (strcmp(mode, "wxpb") == 0) {
    flags = O_WRONLY | O_CREAT | O_EXCL;
    permissions = 0600;
  } else if (strcmp(mode, "r+b") == 0) {
    flags = O_RDWR | O_CREAT;
  } else if (strcmp(mode, "ab") == 0) {
    // Positioned at the end rather than O_APPEND, so that a seek still moves writes.
    flags = O_WRONLY | O_CREAT;
    at_end = true;
  } else {
    return false;
  }
  if (device) flags = (flags & ~(O_CREAT | O_TRUNC)) | O_NOCTTY;
  flags |= O_CLOEXEC;
  return true;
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
int read_view(void* buffer, size_t size, uint32_t& count, QBStream* stream) {
  const uint64_t at = stream_memory_tell(stream);
  const uint32_t asked = count;
  int status = stream_memory_read(buffer, size, count, stream);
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
int read_view_through_handle(char* out, size_t size, uint64_t wanted, uint32_t& count, QBStream* stream) {
  const uint64_t at = stream_memory_tell(stream);
  const uint64_t remaining = stream->length - at;
  const uint64_t bytes = wanted <= remaining ? wanted : remaining / size * size;
  uint64_t got = 0;
  int status = QB_IO_NORMAL;
  while (got < bytes) {
    const uint64_t rest = bytes - got;
    const size_t step = rest > kMaxTransfer ? kMaxTransfer : static_cast<size_t>(rest);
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
  if (status == QB_IO_NORMAL && got == wanted) {
    stream->flags &= static_cast<uint16_t>(~QB_STREAM_EOF);
    return QB_IO_NORMAL;
  }
  count = static_cast<uint32_t>(whole);
  if (status != QB_IO_NORMAL) return status;
  stream->flags |= QB_STREAM_EOF;
  return QB_IO_EOF;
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
  int flags = 0;
  bool at_end = false;
  bool read_only = false;
  mode_t permissions = 0666;
  if (!parse_mode(mode, device, flags, at_end, read_only, permissions)) return nullptr;
  const int fd = open_retrying(path, flags, permissions);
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
  if (!mapped && !stream_position_opened(stream, at_end, start)) return nullptr;
  return stream;
}

int os_close_file(QBStream*& stream) {
  if (stream == nullptr) return QB_IO_NORMAL;
  if (stream->flags & QB_STREAM_PIPE) {
    pipe_close(stream->pipe);
    delete stream;
    stream = nullptr;
    return QB_IO_NORMAL;
  }
  int status = QB_IO_NORMAL;
  if (stream->flags & QB_STREAM_MAPPED) {
    // The whole view goes, also the part past a cut that the stream no longer counts.
    munmap(const_cast<char*>(stream->data), view_forget(stream->data));
  }
  if (!(stream->flags & QB_STREAM_MEMORY) && stream->handle >= 0) {
    if (stream_drain(stream) != QB_IO_NORMAL || (stream->flags & QB_STREAM_LOST)) {
      status = QB_IO_ERROR;
    }
    stream_free_buffer(stream);
    // The descriptor is gone even when close reports an error, so it is not retried.
    if (close(fd_of(stream)) != 0 && errno != EINTR) status = record_errno();
    if (stream_close_fails()) {
      os_set_error(EIO);
      status = QB_IO_ERROR;
    }
  }
  delete stream;
  stream = nullptr;
  return status;
}

int os_read_file(void* buffer, size_t size, uint32_t& count, QBStream* stream) {
  if (QBlowmemory || buffer == nullptr || stream == nullptr) return stream_read_refused(count);
  if (stream->flags & QB_STREAM_PIPE) return pipe_read(stream->pipe, buffer, size, count);
  const uint64_t wanted = static_cast<uint64_t>(size) * count;
  if ((stream->flags & QB_STREAM_MAPPED) && size != 0 && wanted / size == count && wanted >= kLongViewRead &&
      wanted <= SIZE_MAX && stream->handle >= 0) {
    return read_view_through_handle(static_cast<char*>(buffer), size, wanted, count, stream);
  }
  if (stream->flags & QB_STREAM_MAPPED) return read_view(buffer, size, count, stream);
  if (stream_in_memory(stream)) return stream_memory_read(buffer, size, count, stream);
  if (stream->handle < 0 || stream_drain(stream) != QB_IO_NORMAL) return stream_read_refused(count);
  if ((size != 0 && wanted / size != count) || wanted > SIZE_MAX) return stream_read_refused(count);
  char* out = static_cast<char*>(buffer);
  uint64_t got = 0;
  while (got < wanted) {
    const uint64_t rest = wanted - got;
    const size_t step = rest > kMaxTransfer ? kMaxTransfer : static_cast<size_t>(rest);
    const ssize_t n = read(fd_of(stream), out + got, step);
    if (n < 0) {
      // The interrupt key ends a read that may wait without end (a silent pipe).
      if (errno == EINTR && !os_peek_interrupt()) continue;
      count = static_cast<uint32_t>(got / size);
      return record_errno();
    }
    if (n == 0) break;
    got += static_cast<uint64_t>(n);
  }
  if (got == wanted) {
    stream->flags &= static_cast<uint16_t>(~QB_STREAM_EOF);
    return QB_IO_NORMAL;
  }
  // Like a stream in memory, the position stays after the last whole item; a pipe
  // cannot step back and keeps the part read.
  const uint64_t part = got % size;
  if (part != 0) lseek(fd_of(stream), -static_cast<off_t>(part), SEEK_CUR);
  count = static_cast<uint32_t>(got / size);
  stream->flags |= QB_STREAM_EOF;
  return QB_IO_EOF;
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

int stream_hand_over(QBStream* stream, const char* bytes, uint64_t length) {
  if (length > SIZE_MAX) return QB_IO_ERROR;
  const uint64_t allowed = stream_handoff_allowance(length);
  uint64_t done = 0;
  while (done < allowed) {
    const uint64_t rest = allowed - done;
    const size_t step = rest > kMaxTransfer ? kMaxTransfer : static_cast<size_t>(rest);
    const ssize_t n = write(fd_of(stream), bytes + done, step);
    if (n < 0) {
      if (errno == EINTR) continue;
      return record_errno();
    }
    if (n == 0) return QB_IO_ERROR;
    done += static_cast<uint64_t>(n);
  }
  if (allowed < length) {
    os_set_error(ENOSPC);
    return QB_IO_ERROR;
  }
  return QB_IO_NORMAL;
}

int os_write_file(const void* buffer, size_t size, uint32_t count, QBStream* stream) {
  if (!has_handle(stream) || buffer == nullptr) return QB_IO_ERROR;
  const uint64_t wanted = static_cast<uint64_t>(size) * count;
  if ((size != 0 && wanted / size != count) || wanted > SIZE_MAX) return QB_IO_ERROR;
  const uint64_t allowed = stream_write_allowance(wanted);
  if (stream_write_buffered(stream, static_cast<const char*>(buffer), allowed) != QB_IO_NORMAL) {
    return QB_IO_ERROR;
  }
  if (allowed < wanted) {
    os_set_error(ENOSPC);
    return QB_IO_ERROR;
  }
  return QB_IO_NORMAL;
}

namespace {

int seek_handle(QBStream* stream, int64_t offset, int whence) {
  if (static_cast<int64_t>(static_cast<off_t>(offset)) != offset) return QB_IO_ERROR;
  if (stream_drain(stream) != QB_IO_NORMAL) return QB_IO_ERROR;
  if (lseek(fd_of(stream), static_cast<off_t>(offset), whence) < 0) return record_errno();
  stream->flags &= static_cast<uint16_t>(~QB_STREAM_EOF);
  return QB_IO_NORMAL;
}

}  // namespace

int os_seek_set(QBStream* stream, int64_t offset) {
  if (stream == nullptr) return QB_IO_ERROR;
  if (stream->flags & QB_STREAM_PIPE) return pipe_seek(stream->pipe, 0, offset);
  if (stream_in_memory(stream)) return stream_memory_seek(stream, 0, offset);
  if (stream->handle < 0 || offset < 0) return QB_IO_ERROR;
  return seek_handle(stream, offset, SEEK_SET);
}

int os_seek_cur(QBStream* stream, int64_t distance) {
  if (stream == nullptr) return QB_IO_ERROR;
  if (stream->flags & QB_STREAM_PIPE) return pipe_seek(stream->pipe, 1, distance);
  if (stream_in_memory(stream)) {
    return stream_memory_seek(stream, stream_memory_tell(stream), distance);
  }
  if (stream->handle < 0) return QB_IO_ERROR;
  return seek_handle(stream, distance, SEEK_CUR);
}

int os_seek_end(QBStream* stream, int64_t distance) {
  if (stream == nullptr) return QB_IO_ERROR;
  if (stream->flags & QB_STREAM_PIPE) return pipe_seek(stream->pipe, 2, distance);
  if (stream_in_memory(stream)) return stream_memory_seek(stream, stream->length, distance);
  if (stream->handle < 0) return QB_IO_ERROR;
  return seek_handle(stream, distance, SEEK_END);
}

uint64_t os_tell(QBStream* stream) {
  if (stream == nullptr) return 0;
  if (stream->flags & QB_STREAM_PIPE) return pipe_tell(stream->pipe);
  if (stream_in_memory(stream)) return stream_memory_tell(stream);
  if (stream->handle < 0) return 0;
  // Buffered bytes go at the handle's position.
  const off_t position = lseek(fd_of(stream), 0, SEEK_CUR);
  return position < 0 ? 0 : static_cast<uint64_t>(position) + stream->pending;
}

uint64_t os_file_size(QBStream* stream) {
  if (stream == nullptr) return 0;
  if (stream->flags & QB_STREAM_PIPE) return pipe_size(stream->pipe);
  if (stream_in_memory(stream)) return stream->length;
  struct stat info {};
  if (stream->handle < 0 || stream_drain(stream) != QB_IO_NORMAL ||
      fstat(fd_of(stream), &info) != 0 || info.st_size < 0) {
    return 0;
  }
  return static_cast<uint64_t>(info.st_size);
}

bool os_is_eof(QBStream* stream) {
  if (stream == nullptr) return true;
  if (stream->flags & QB_STREAM_PIPE) return pipe_at_end(stream->pipe);
  if (stream_in_memory(stream)) return stream->pointer >= stream->data + stream->length;
  return (stream->flags & QB_STREAM_EOF) != 0;
}

int os_truncate_file(QBStream* stream) {
  if (!has_handle(stream) || stream_drain(stream) != QB_IO_NORMAL) return QB_IO_ERROR;
  const off_t position = lseek(fd_of(stream), 0, SEEK_CUR);
  if (position < 0) return record_errno();
  int result;
  do {
    result = ftruncate(fd_of(stream), position);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? QB_IO_NORMAL : record_errno();
}

int os_sync_file(QBStream* stream) {
  if (stream == nullptr) return QB_IO_ERROR;
  if (stream_in_memory(stream)) return QB_IO_NORMAL;
  if (stream->handle < 0 || stream_drain(stream) != QB_IO_NORMAL) return QB_IO_ERROR;
  const off_t position = lseek(fd_of(stream), 0, SEEK_CUR);
  if (position < 0) return record_errno();
  return seek_handle(stream, position, SEEK_SET);
}

int os_flush_file(QBStream* stream) {
  if (!has_handle(stream)) return QB_IO_ERROR;
  if (stream_drain(stream) != QB_IO_NORMAL || (stream->flags & QB_STREAM_LOST)) return QB_IO_ERROR;
  int result;
  do {
    result = fsync(fd_of(stream));
  } while (result != 0 && errno == EINTR);
  // A pipe or terminal has nothing to hand on.
  if (result != 0 && errno != EINVAL && errno != EROFS) return record_errno();
  if (stream_flush_fails()) {
    os_set_error(EIO);
    return QB_IO_ERROR;
  }
  return QB_IO_NORMAL;
}

QBStream* os_open_standard_stream(int which) {
  if (which < 0 || which > 2) return nullptr;
  QBStream* stream = new QBStream;
  if (stream == nullptr) return nullptr;
  stream->handle = which;
  return stream;
}
