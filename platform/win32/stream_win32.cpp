// QBStream on Windows: file handles, and read-only files mapped whole through a
// file-mapping object.
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/base/globals.h"
#include "platform/globals.h"
#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "platform/pipe_buffer.h"
#include "platform/stream_memory.h"
#include "platform/text_copy.h"

namespace {

HANDLE handle_of(const QBStream* stream) { return reinterpret_cast<HANDLE>(stream->handle); }

// Ends a failing path in one expression, so a caller can return its result directly. It has to run
// before any other system call, since a later one may replace the thread's last error.
QBIOStatus record_last_error() {
  os_set_error(static_cast<int>(GetLastError()));
  return QBIOStatus::kError;
}

struct OpenAccess {
  DWORD access;
  DWORD disposition;
};

// Append leaves the switch and shares the last return: the file is created when missing and its
// contents are kept. Nothing here moves to the end; os_open_file asks stream_mode_at_end for that.
// CREATE_ALWAYS empties an existing file, while CREATE_NEW makes the open fail when the file
// exists.
OpenAccess open_access(QBOpenMode mode) {
  switch (mode) {
    case QBOpenMode::read: return {GENERIC_READ, OPEN_EXISTING};
    case QBOpenMode::write: return {GENERIC_WRITE, CREATE_ALWAYS};
    case QBOpenMode::write_new:
    case QBOpenMode::write_new_private: return {GENERIC_WRITE, CREATE_NEW};
    case QBOpenMode::read_write: return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS};
    case QBOpenMode::append: break;
  }
  return {GENERIC_WRITE, OPEN_ALWAYS};
}

// Maps the whole file read-only; false leaves the stream reading through its handle
// (an empty file, a file too large for a 32-bit length, or a refused map).
bool map_whole_file(QBStream* stream, uint64_t size, uint64_t start) {
  if (size == 0 || size > UINT32_MAX) return false;
  // Zero for both size halves makes the mapping as long as the file is now.
  HANDLE mapping = CreateFileMappingA(handle_of(stream), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    CloseHandle(mapping);
    return false;
  }
  // The stream is changed only once both calls have succeeded, so a false return leaves it ready
  // for reading through its handle. The mapping handle is kept for stream_sys_unmap. The start was
  // checked against the size by os_open_file, so the pointer lands at most one past the last byte.
  stream->mapping = reinterpret_cast<intptr_t>(mapping);
  stream->data = static_cast<const char*>(view);
  stream->length = static_cast<uint32_t>(size);
  stream->pointer = stream->data + start;
  stream->flags |= QB_STREAM_MAPPED;
  return true;
}

QBIOStatus seek_handle(QBStream* stream, int64_t distance, DWORD method) {
  // Pending writes belong at the old position, so they go out before the handle moves; moved
  // first, they would land at the new place.
  if (stream_drain(stream) != QBIOStatus::kNormal) return QBIOStatus::kError;
  LARGE_INTEGER move;
  move.QuadPart = distance;
  if (!SetFilePointerEx(handle_of(stream), move, nullptr, method)) return record_last_error();
  stream->flags &= ~QB_STREAM_EOF;
  return QBIOStatus::kNormal;
}

// A move by zero from the current place reports the position without changing it. It does not
// drain the stream, so a caller that needs pending writes counted must do that first, as
// os_sync_file does.
bool handle_position(const QBStream* stream, int64_t& position) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER now;
  if (!SetFilePointerEx(handle_of(stream), zero, &now, FILE_CURRENT)) return false;
  position = now.QuadPart;
  return true;
}

// A serial port takes the serialControlString's line settings, and its reads return at
// once with what has arrived.
bool set_up_serial_port(HANDLE port) {
  DCB settings;
  memset(&settings, 0, sizeof settings);
  settings.DCBlength = sizeof settings;
  const char* control = QBserialcontrolstring != nullptr ? QBserialcontrolstring
                                                         : kSerialControlDefault;
  // The port's present settings are read first because the control string need not name every one;
  // those it leaves out keep their values.
  if (!GetCommState(port, &settings) || !BuildCommDCBA(control, &settings) ||
      !SetCommState(port, &settings)) {
    QBopenfailure = "SetCommState error";
    return false;
  }
  COMMTIMEOUTS timeouts;
  memset(&timeouts, 0, sizeof timeouts);
  // MAXDWORD here together with the two read totals left zero by the memset is the combination
  // that makes a read return at once. A write gets 2000 ms in all, whatever its length, because
  // the per-byte multiplier is zero too.
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = 2000;
  if (!SetCommTimeouts(port, &timeouts)) {
    QBopenfailure = "SetCommTimeouts error";
    return false;
  }
  return true;
}

}  // namespace

// Opens the file, sets up a port if it is one, checks the start offset, and then either maps the
// file or positions its handle. QBopenfailure is cleared on entry and set only by the port setup;
// the handle is closed on each failure up to the creation of the stream.
QBStream* os_open_file(const char* path, const char* mode, bool map_allowed, bool device,
                       uint64_t start) {
  QBopenfailure = nullptr;
  if (path == nullptr || mode == nullptr) return nullptr;
  QBOpenMode mode_named;
  if (!stream_parse_mode(mode, mode_named)) return nullptr;
  const OpenAccess how = open_access(mode_named);
  const bool read_only = stream_mode_reads_only(mode_named);
  const size_t path_length = strlen(path);
  // A name ending in ":" is a port.
  if (path_length != 0 && path[path_length - 1] == ':') device = true;
  // The engine writes paths with "/"; the system wants "\".
  char* native = platform_copy_backslashed(path, path_length);
  if (native == nullptr) return nullptr;
  // A port must be opened unshared and as something that already exists, whatever disposition the
  // mode would choose. Files let others read and write them meanwhile.
  const DWORD share = device ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD disposition = device ? OPEN_EXISTING : how.disposition;
  HANDLE file = CreateFileA(native, how.access, share, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  engine_delete(native);
  if (file == INVALID_HANDLE_VALUE) {
    record_last_error();
    return nullptr;
  }
  // Every device but a parallel port ("LPT1:") is a serial port.
  if (device && path[0] != 'l' && path[0] != 'L' && !set_up_serial_port(file)) {
    record_last_error();
    CloseHandle(file);
    return nullptr;
  }
  // Only a disk file has a size to check the start against; for a pipe or port the size stays 0
  // and the start is passed on as given. A start equal to the size is accepted: 100 in a file of
  // 100 bytes opens at its end.
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  uint64_t size = 0;
  if (disk) {
    LARGE_INTEGER file_size;
    if (!GetFileSizeEx(file, &file_size) || file_size.QuadPart < 0 ||
        start > static_cast<uint64_t>(file_size.QuadPart)) {
      CloseHandle(file);
      return nullptr;
    }
    size = static_cast<uint64_t>(file_size.QuadPart);
  }
  QBStream* stream = new QBStream;
  if (stream == nullptr) {
    CloseHandle(file);
    return nullptr;
  }
  stream->handle = reinterpret_cast<intptr_t>(file);
  if (disk && !read_only && !device) stream->flags |= QB_STREAM_BUFFERED;
  // The tests run left to right, so a map is tried only for a read-only disk file. A mapped stream
  // already has its pointer at the start, which is why the positioning below is skipped for it.
  const bool mapped = map_allowed && QBusemmap && read_only && !device && disk &&
                      map_whole_file(stream, size, start);
  if (!mapped && !stream_position_opened(stream, stream_mode_at_end(mode_named), start)) return nullptr;
  return stream;
}

// Releases the view and the mapping object only; the file handle stays open for stream_sys_close.
void stream_sys_unmap(QBStream* stream) {
  UnmapViewOfFile(stream->data);
  CloseHandle(reinterpret_cast<HANDLE>(stream->mapping));
}

// Both values mean no handle: CreateFileA fails with INVALID_HANDLE_VALUE, while GetStdHandle can
// also give null.
bool stream_sys_handle_open(const QBStream* stream) {
  return handle_of(stream) != INVALID_HANDLE_VALUE && handle_of(stream) != nullptr;
}

bool stream_sys_close(QBStream* stream) {
  if (CloseHandle(handle_of(stream))) return true;
  record_last_error();
  return false;
}

void stream_sys_write_fault() { os_set_error(ERROR_WRITE_FAULT); }

// The system refuses to cut a file while a view of it is mapped: the view reads as
// memory does.
QBIOStatus stream_sys_read_view(void* buffer, size_t size, uint32_t& count, QBStream* stream) {
  return stream_memory_read(buffer, size, count, stream);
}

bool os_peek_cut(QBStream*, uint64_t) { return false; }

// Windows sets no file-size limit on a process.
uint64_t stream_room(QBStream*) { return UINT64_MAX; }

// Gives the number of bytes read, 0 at the end of the data and -1 on an error, which is recorded.
// The step must fit in 32 bits, as the system call takes no more.
int64_t stream_sys_read(QBStream* stream, char* out, size_t step) {
  DWORD n = 0;
  if (ReadFile(handle_of(stream), out, static_cast<DWORD>(step), &n, nullptr)) return n;
  const DWORD error = GetLastError();
  // The writing end of a pipe closed: the data ended.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  os_set_error(static_cast<int>(error));
  return -1;
}

int64_t stream_sys_write(QBStream* stream, const char* bytes, size_t step) {
  DWORD n = 0;
  if (!WriteFile(handle_of(stream), bytes, static_cast<DWORD>(step), &n, nullptr)) {
    record_last_error();
    return -1;
  }
  // The count can be smaller than the step, so the caller has to compare the two.
  return n;
}

// A pipe cannot step back.
void stream_sys_unread(QBStream* stream, uint64_t part) {
  if (GetFileType(handle_of(stream)) != FILE_TYPE_DISK) return;
  LARGE_INTEGER back;
  // The move is relative and backwards: 10 unread bytes move the handle by -10.
  back.QuadPart = -static_cast<int64_t>(part);
  SetFilePointerEx(handle_of(stream), back, nullptr, FILE_CURRENT);
}

void stream_sys_disk_full() { os_set_error(ERROR_DISK_FULL); }

QBIOStatus stream_sys_seek(QBStream* stream, int64_t distance, QBSeekFrom from) {
  // Indexed by the value of QBSeekFrom, so the order here must follow that enumeration.
  static constexpr DWORD kMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  return seek_handle(stream, distance, kMethod[static_cast<int>(from)]);
}

bool stream_sys_position(QBStream* stream, uint64_t& position) {
  int64_t at = 0;
  if (!handle_position(stream, at) || at < 0) return false;
  position = static_cast<uint64_t>(at);
  return true;
}

bool stream_sys_size(QBStream* stream, uint64_t& size) {
  LARGE_INTEGER file_size;
  if (!GetFileSizeEx(handle_of(stream), &file_size) || file_size.QuadPart < 0) return false;
  size = static_cast<uint64_t>(file_size.QuadPart);
  return true;
}

QBIOStatus os_truncate_file(QBStream* stream) {
  if (!stream_has_handle(stream) || stream_drain(stream) != QBIOStatus::kNormal) return QBIOStatus::kError;
  // The system cuts or extends the file at the handle's position, which is why the pending writes
  // were drained first: they count towards that position.
  return SetEndOfFile(handle_of(stream)) ? QBIOStatus::kNormal : record_last_error();
}

QBIOStatus os_sync_file(QBStream* stream) {
  if (stream == nullptr) return QBIOStatus::kError;
  if (stream_in_memory(stream)) return QBIOStatus::kNormal;
  int64_t position = 0;
  if (!stream_has_handle(stream) || stream_drain(stream) != QBIOStatus::kNormal || !handle_position(stream, position)) {
    return QBIOStatus::kError;
  }
  // Seeks to the place the handle is already at, which also clears the end-of-file flag. Nothing
  // is forced onto the disk here; os_flush_file does that.
  return seek_handle(stream, position, FILE_BEGIN);
}

QBIOStatus os_flush_file(QBStream* stream) {
  if (!stream_has_handle(stream) || stream_in_memory(stream)) return QBIOStatus::kError;
  // The flag is tested after the drain, so one raised during the drain makes the flush fail as
  // well.
  if (stream_drain(stream) != QBIOStatus::kNormal || (stream->flags & QB_STREAM_LOST)) return QBIOStatus::kError;
  // A pipe or console has nothing to hand on.
  if (GetFileType(handle_of(stream)) == FILE_TYPE_DISK && !FlushFileBuffers(handle_of(stream))) {
    return record_last_error();
  }
  if (stream_flush_fails()) {
    stream_sys_write_fault();
    return QBIOStatus::kError;
  }
  return QBIOStatus::kNormal;
}

// Takes 0 for input, 1 for output and 2 for error. The handle belongs to the process and is not
// duplicated, so closing it through the stream closes the process's own. The buffered flag is not
// set here, even when the handle leads to a disk file.
QBStream* os_open_standard_stream(int which) {
  static const DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  if (which < 0 || which > 2) return nullptr;
  HANDLE handle = GetStdHandle(kStandard[which]);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  QBStream* stream = new QBStream;
  if (stream == nullptr) return nullptr;
  stream->handle = reinterpret_cast<intptr_t>(handle);
  return stream;
}
