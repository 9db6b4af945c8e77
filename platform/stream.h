// QBStream: the platform stream under every file read and write. A stream reads
// either through an open file handle or from bytes in memory: a read-only file
// mapped whole, or a caller's buffer (a memory stream).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory.h"
#include "platform/io_status.h"

struct QBPipeBuffer;

enum : uint16_t {
  // Kept for the file commands: a write happened since the last read, and a seek
  // happened since opening; a write-only file is cut at its position on closing
  // when it was written and not repositioned.
  QB_STREAM_WRITTEN = 0x1,
  QB_STREAM_REPOSITIONED = 0x2,
  // A read of a handle stream reached the end of the file.
  QB_STREAM_EOF = 0x4,
  // The data is the caller's buffer; the stream owns neither it nor a handle.
  QB_STREAM_MEMORY = 0x8,
  // The data is a read-only view of the whole file.
  QB_STREAM_MAPPED = 0x10,
  // Writes to a regular file gather in a buffer and reach the file in large blocks.
  QB_STREAM_BUFFERED = 0x20,
  // Gathered bytes could not be handed to the file: every later write, flush and
  // the close fail.
  QB_STREAM_LOST = 0x40,
  // The output of a child process, gathered by a reader thread (`pipe`).
  QB_STREAM_PIPE = 0x80,
};

struct QBStream : QBAllocated {
  intptr_t handle = -1;          // owned: file descriptor or Windows handle; -1 for none
  const char* data = nullptr;    // mapped view (owned) or the caller's bytes (borrowed);
                                 // null for a stream that reads through its handle
  uint32_t length = 0;           // bytes at data
  const char* pointer = nullptr; // read position within data
  intptr_t mapping = 0;          // owned: the Windows file-mapping object of the view
  char* gathered = nullptr;      // owned: written bytes not yet handed to the file
  uint32_t pending = 0;          // bytes at gathered; they go at the handle's position
  QBPipeBuffer* pipe = nullptr;  // owned: a process's output (QB_STREAM_PIPE)
  uint16_t flags = 0;
};

// Size of the write buffer of a buffered stream.
constexpr uint32_t kStreamBufferSize = 64 * 1024;

// Opens `path` with mode "rb", "wb", "wxb" (created new: fails when the name exists),
// "wxpb" (as "wxb", private: readable and writable by its owner only),
// "r+b" (read and write, created when missing) or "ab" (written from the end; created
// when missing). A "rb" file is mapped whole
// when `map_allowed` is set, QBusemmap is set and the file can be mapped. `device`
// opens a device (port or terminal): never created, truncated or mapped; on Windows a
// name ending in ":" is a device too, and a serial port is set up from the
// serialControlString (QBopenfailure tells a set-up that failed). The stream
// starts at file offset `start` (positions stay file offsets); a start past the end
// of the file fails. Writes to a regular file are buffered: every other operation
// hands the buffered bytes over first (positions count them), and closing writes
// them. Returns null on failure.
QBStream* os_open_file(const char* path, const char* mode, bool map_allowed, bool device,
                       uint64_t start);
// A stream over `length` bytes the caller keeps alive until the stream is closed.
QBStream* os_open_memory_stream(const char* bytes, uint32_t length);
// Writes what is buffered, closes the handle or unmaps the view (a memory stream's
// bytes are left alone), frees the record and clears `stream`. kError when the system
// reports a failure (a write that did not reach the file); a null stream is kNormal.
QBIOStatus os_close_file(QBStream*& stream);

// Reads `count` items of `size` bytes. kNormal: all read. kEof: the data ended first;
// `count` becomes the whole items read and the position stays just after them.
// kError: an error, no stream or buffer, memory is low (QBlowmemory), or the
// interrupt key was pressed while the system waited for data; `count` becomes the whole items read before it,
// 0 when the read was refused.
QBIOStatus os_read_file(void* buffer, size_t size, uint32_t& count, QBStream* stream);
// Writes `count` items of `size` bytes: kError when not all were written (memory and
// mapped streams cannot be written) or buffered bytes were lost before.
QBIOStatus os_write_file(const void* buffer, size_t size, uint32_t count, QBStream* stream);

// Memory and mapped streams: the bytes from the position to the end, where a reader
// may look without copying (`length` of them); null for other streams and, as a
// read is refused then, while memory is low.
const char* os_peek_file(QBStream* stream, uint32_t& length);
// Asked after taking `taken` bytes that os_peek_file gave (moving the position past
// them): true when another program cut the mapped file meanwhile. The stream's data
// then ends at the cut and its position is back where the taking began (no later than
// the cut); what was taken is not the file's and must be looked at again. No system
// call unless a file was cut or the bytes taken end in zeros.
bool os_peek_cut(QBStream* stream, uint64_t taken);

// Positioning. Memory and mapped streams clamp the position into their data; files
// fail (kError) for a position before the start.
QBIOStatus os_seek_set(QBStream* stream, int64_t offset);
QBIOStatus os_seek_cur(QBStream* stream, int64_t distance);
QBIOStatus os_seek_end(QBStream* stream, int64_t distance);
// The current position as a file offset (0 on failure).
uint64_t os_tell(QBStream* stream);
// The size of the data of a memory or mapped stream, else of the file (0 on failure).
uint64_t os_file_size(QBStream* stream);
// Memory and mapped streams: the position is at the end; otherwise a read reached
// the end of the file.
bool os_is_eof(QBStream* stream);
// Cuts the file at the current position: kError on failure or for a stream in memory.
QBIOStatus os_truncate_file(QBStream* stream);
// Re-sets the file position to itself, so that reading after writing starts where
// the writing stopped: kNormal or kError.
QBIOStatus os_sync_file(QBStream* stream);
// Hands what was written to the storage device: kError when the system reports a
// failure, buffered bytes were lost (or for a stream in memory).
QBIOStatus os_flush_file(QBStream* stream);

// Test seams: the failures of a full disk or a failing device. After `bytes` more
// bytes os_write_file writes only the part that fits and fails, and so does every
// write after it; the next os_flush_file or os_close_file of a file does its work and
// reports failure. stream_fail_handoff_after is the same failure where the stream
// hands its bytes to the system, so that it shows where the buffer is written (a
// later write, a flush, a seek or the close). stream_end_failures (and the platform
// reset) ends all of them.
void stream_fail_writes_after(uint64_t bytes);
void stream_fail_handoff_after(uint64_t bytes);
void stream_fail_next_flush();
void stream_fail_next_close();
void stream_end_failures();

// Frees the write buffer kept for the next buffered stream (the platform reset does).
void stream_release_spare_buffer();

// A stream over the process's standard input (0), output (1) or error (2); null for
// another number or when memory ran out. Closing it closes that standard stream.
QBStream* os_open_standard_stream(int which);
