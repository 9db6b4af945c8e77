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

namespace {

// Largest single ReadFile or WriteFile; longer transfers loop.
constexpr DWORD kMaxTransfer = DWORD{1} << 30;

HANDLE handle_of(const QBStream* stream) { return reinterpret_cast<HANDLE>(stream->handle); }

bool has_handle(const QBStream* stream) {
  return stream != nullptr && !stream_in_memory(stream) &&
         handle_of(stream) != INVALID_HANDLE_VALUE && handle_of(stream) != nullptr;
}

int record_last_error() {
  os_set_error(static_cast<int>(GetLastError()));
  return QB_IO_ERROR;
}

struct OpenMode {
  DWORD access;
  DWORD disposition;
  bool at_end;
  bool read_only;
};

bool parse_mode(const char* mode, OpenMode& out) {
  if (strcmp(mode, "rb") == 0) {
    out = {GENERIC_READ, OPEN_EXISTING, false, true};
  } else if (strcmp(mode, "wb") == 0) {
    out = {GENERIC_WRITE, CREATE_ALWAYS, false, false};
  } else if (strcmp(mode, "wxb") == 0 || strcmp(mode, "wxpb") == 0) {
    out = {GENERIC_WRITE, CREATE_NEW, false, false};
  } else if (strcmp(mode, "r+b") == 0) {
    out = {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, false, false};
  } else if (strcmp(mode, "ab") == 0) {
    out = {GENERIC_WRITE, OPEN_ALWAYS, true, false};
  } else {
    return false;
  }
  return true;
}

// The engine writes paths with "/"; the system wants "\". Owned by the caller.
char* native_path(const char* path) {
  const size_t n = strlen(path);
  char* copy = static_cast<char*>(engine_malloc(n + 1));
  if (copy == nullptr) return nullptr;
  for (size_t i = 0; i < n; ++i) copy[i] = path[i] == '/' ? '\\' : path[i];
  copy[n] = '\0';
  return copy;
}

// Maps the whole file read-only; false leaves the stream reading through its handle
// (an empty file, a file too large for a 32-bit length, or a refused map).
bool map_whole_file(QBStream* stream, uint64_t size, uint64_t start) {
  if (size == 0 || size > UINT32_MAX) return false;
  HANDLE mapping = CreateFileMappingA(handle_of(stream), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    CloseHandle(mapping);
    return false;
  }
  stream->mapping = reinterpret_cast<intptr_t>(mapping);
  stream->data = static_cast<const char*>(view);
  stream->length = static_cast<uint32_t>(size);
  stream->pointer = stream->data + start;
  stream->flags |= QB_STREAM_MAPPED;
  return true;
}

int seek_handle(QBStream* stream, int64_t distance, DWORD method) {
  if (stream_drain(stream) != QB_IO_NORMAL) return QB_IO_ERROR;
  LARGE_INTEGER move;
  move.QuadPart = distance;
  if (!SetFilePointerEx(handle_of(stream), move, nullptr, method)) return record_last_error();
  stream->flags &= ~QB_STREAM_EOF;
  return QB_IO_NORMAL;
}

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
  if (!GetCommState(port, &settings) || !BuildCommDCBA(control, &settings) ||
      !SetCommState(port, &settings)) {
    QBopenfailure = "SetCommState error";
    return false;
  }
  COMMTIMEOUTS timeouts;
  memset(&timeouts, 0, sizeof timeouts);
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = 2000;
  if (!SetCommTimeouts(port, &timeouts)) {
    QBopenfailure = "SetCommTimeouts error";
    return false;
  }
  return true;
}

}  // namespace

QBStream* os_open_file(const char* path, const char* mode, bool map_allowed, bool device,
                       uint64_t start) {
  QBopenfailure = nullptr;
  if (path == nullptr || mode == nullptr) return nullptr;
  OpenMode how;
  if (!parse_mode(mode, how)) return nullptr;
  const size_t path_length = strlen(path);
  // A name ending in ":" is a port.
  if (path_length != 0 && path[path_length - 1] == ':') device = true;
  char* native = native_path(path);
  if (native == nullptr) return nullptr;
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
  if (disk && !how.read_only && !device) stream->flags |= QB_STREAM_BUFFERED;
  const bool mapped = map_allowed && QBusemmap && how.read_only && !device && disk &&
                      map_whole_file(stream, size, start);
  if (!mapped && !stream_position_opened(stream, how.at_end, start)) return nullptr;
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
    UnmapViewOfFile(stream->data);
    CloseHandle(reinterpret_cast<HANDLE>(stream->mapping));
  }
  // A mapped file keeps its handle beside the view; a memory stream has none.
  const HANDLE file = handle_of(stream);
  if (!(stream->flags & QB_STREAM_MEMORY) && file != INVALID_HANDLE_VALUE && file != nullptr) {
    if (stream_drain(stream) != QB_IO_NORMAL || (stream->flags & QB_STREAM_LOST)) {
      status = QB_IO_ERROR;
    }
    stream_free_buffer(stream);
    if (!CloseHandle(file)) status = record_last_error();
    if (stream_close_fails()) {
      os_set_error(ERROR_WRITE_FAULT);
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
  if (stream_in_memory(stream)) return stream_memory_read(buffer, size, count, stream);
  if (!has_handle(stream) || stream_drain(stream) != QB_IO_NORMAL) return stream_read_refused(count);
  const uint64_t wanted = static_cast<uint64_t>(size) * count;
  if ((size != 0 && wanted / size != count) || wanted > SIZE_MAX) return stream_read_refused(count);
  char* out = static_cast<char*>(buffer);
  uint64_t got = 0;
  while (got < wanted) {
    const uint64_t rest = wanted - got;
    const DWORD step = rest > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(rest);
    DWORD n = 0;
    if (!ReadFile(handle_of(stream), out + got, step, &n, nullptr)) {
      const DWORD error = GetLastError();
      // The writing end of a pipe closed: the data ended.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      count = static_cast<uint32_t>(got / size);
      os_set_error(static_cast<int>(error));
      return QB_IO_ERROR;
    }
    if (n == 0) break;
    got += n;
  }
  if (got == wanted) {
    stream->flags &= ~QB_STREAM_EOF;
    return QB_IO_NORMAL;
  }
  // Like a stream in memory, the position stays after the last whole item; a pipe
  // cannot step back and keeps the part read.
  const uint64_t part = got % size;
  if (part != 0 && GetFileType(handle_of(stream)) == FILE_TYPE_DISK) {
    LARGE_INTEGER back;
    back.QuadPart = -static_cast<int64_t>(part);
    SetFilePointerEx(handle_of(stream), back, nullptr, FILE_CURRENT);
  }
  count = static_cast<uint32_t>(got / size);
  stream->flags |= QB_STREAM_EOF;
  return QB_IO_EOF;
}

// The system refuses to cut a file while a view of it is mapped.
bool os_peek_cut(QBStream*, uint64_t) { return false; }

// Windows sets no file-size limit on a process.
uint64_t stream_room(QBStream*) { return UINT64_MAX; }

int stream_hand_over(QBStream* stream, const char* bytes, uint64_t length) {
  const uint64_t allowed = stream_handoff_allowance(length);
  uint64_t done = 0;
  while (done < allowed) {
    const uint64_t rest = allowed - done;
    const DWORD step = rest > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(rest);
    DWORD n = 0;
    if (!WriteFile(handle_of(stream), bytes + done, step, &n, nullptr)) return record_last_error();
    if (n == 0) return QB_IO_ERROR;
    done += n;
  }
  if (allowed < length) {
    os_set_error(ERROR_DISK_FULL);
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
    os_set_error(ERROR_DISK_FULL);
    return QB_IO_ERROR;
  }
  return QB_IO_NORMAL;
}

int os_seek_set(QBStream* stream, int64_t offset) {
  if (stream == nullptr) return QB_IO_ERROR;
  if (stream->flags & QB_STREAM_PIPE) return pipe_seek(stream->pipe, 0, offset);
  if (stream_in_memory(stream)) return stream_memory_seek(stream, 0, offset);
  if (!has_handle(stream) || offset < 0) return QB_IO_ERROR;
  return seek_handle(stream, offset, FILE_BEGIN);
}

int os_seek_cur(QBStream* stream, int64_t distance) {
  if (stream == nullptr) return QB_IO_ERROR;
  if (stream->flags & QB_STREAM_PIPE) return pipe_seek(stream->pipe, 1, distance);
  if (stream_in_memory(stream)) {
    return stream_memory_seek(stream, stream_memory_tell(stream), distance);
  }
  if (!has_handle(stream)) return QB_IO_ERROR;
  return seek_handle(stream, distance, FILE_CURRENT);
}

int os_seek_end(QBStream* stream, int64_t distance) {
  if (stream == nullptr) return QB_IO_ERROR;
  if (stream->flags & QB_STREAM_PIPE) return pipe_seek(stream->pipe, 2, distance);
  if (stream_in_memory(stream)) return stream_memory_seek(stream, stream->length, distance);
  if (!has_handle(stream)) return QB_IO_ERROR;
  return seek_handle(stream, distance, FILE_END);
}

uint64_t os_tell(QBStream* stream) {
  if (stream == nullptr) return 0;
  if (stream->flags & QB_STREAM_PIPE) return pipe_tell(stream->pipe);
  if (stream_in_memory(stream)) return stream_memory_tell(stream);
  int64_t position = 0;
  if (!has_handle(stream) || !handle_position(stream, position) || position < 0) return 0;
  // Buffered bytes go at the handle's position.
  return static_cast<uint64_t>(position) + stream->pending;
}

uint64_t os_file_size(QBStream* stream) {
  if (stream == nullptr) return 0;
  if (stream->flags & QB_STREAM_PIPE) return pipe_size(stream->pipe);
  if (stream_in_memory(stream)) return stream->length;
  LARGE_INTEGER size;
  if (!has_handle(stream) || stream_drain(stream) != QB_IO_NORMAL ||
      !GetFileSizeEx(handle_of(stream), &size) || size.QuadPart < 0) {
    return 0;
  }
  return static_cast<uint64_t>(size.QuadPart);
}

bool os_is_eof(QBStream* stream) {
  if (stream == nullptr) return true;
  if (stream->flags & QB_STREAM_PIPE) return pipe_at_end(stream->pipe);
  if (stream_in_memory(stream)) return stream->pointer >= stream->data + stream->length;
  return (stream->flags & QB_STREAM_EOF) != 0;
}

int os_truncate_file(QBStream* stream) {
  if (!has_handle(stream) || stream_drain(stream) != QB_IO_NORMAL) return QB_IO_ERROR;
  return SetEndOfFile(handle_of(stream)) ? QB_IO_NORMAL : record_last_error();
}

int os_sync_file(QBStream* stream) {
  if (stream == nullptr) return QB_IO_ERROR;
  if (stream_in_memory(stream)) return QB_IO_NORMAL;
  int64_t position = 0;
  if (!has_handle(stream) || stream_drain(stream) != QB_IO_NORMAL ||
      !handle_position(stream, position)) {
    return QB_IO_ERROR;
  }
  return seek_handle(stream, position, FILE_BEGIN);
}

int os_flush_file(QBStream* stream) {
  if (!has_handle(stream) || stream_in_memory(stream)) return QB_IO_ERROR;
  if (stream_drain(stream) != QB_IO_NORMAL || (stream->flags & QB_STREAM_LOST)) return QB_IO_ERROR;
  // A pipe or console has nothing to hand on.
  if (GetFileType(handle_of(stream)) == FILE_TYPE_DISK && !FlushFileBuffers(handle_of(stream))) {
    return record_last_error();
  }
  if (stream_flush_fails()) {
    os_set_error(ERROR_WRITE_FAULT);
    return QB_IO_ERROR;
  }
  return QB_IO_NORMAL;
}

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
