// Stream steps shared by the platform implementations of QBStream: reading and
// positioning of data in memory (memory streams, mapped files), first positions,
// the write buffer, the open modes, and the transfer loops and position bookkeeping
// of handle streams around each platform's single system calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream.h"

inline bool stream_in_memory(const QBStream* stream) {
  return (stream->flags & (QB_STREAM_MEMORY | QB_STREAM_MAPPED)) != 0;
}

// A read refused before any byte came: no items, kError.
inline QBIOStatus stream_read_refused(uint32_t& count) {
  count = 0;
  return QBIOStatus::kError;
}

QBIOStatus stream_memory_read(void* buffer, size_t size, uint32_t& count, QBStream* stream);
// Moves the read pointer to `base` + `distance`, clamped into the data; always kNormal.
QBIOStatus stream_memory_seek(QBStream* stream, uint64_t base, int64_t distance);
inline uint64_t stream_memory_tell(const QBStream* stream) {
  return static_cast<uint64_t>(stream->pointer - stream->data);
}

// The open modes of os_open_file.
enum class QBOpenMode : uint8_t {
  read,               // "rb"
  write,              // "wb": created or emptied
  write_new,          // "wxb": created; fails when the name exists
  write_new_private,  // "wxpb": as write_new, readable and writable by its owner only
  read_write,         // "r+b": created when missing
  append,             // "ab": written from the end; created when missing
};
// The mode of a mode text; false for a text that names none.
bool stream_parse_mode(const char* text, QBOpenMode& mode);
inline bool stream_mode_reads_only(QBOpenMode mode) { return mode == QBOpenMode::read; }
inline bool stream_mode_at_end(QBOpenMode mode) { return mode == QBOpenMode::append; }

// Largest single read or write handed to the system; longer transfers loop.
constexpr uint64_t kStreamMaxTransfer = uint64_t{1} << 30;

// Where a seek counts from; the numbers are pipe_seek's.
enum class QBSeekFrom : uint8_t { start = 0, current = 1, end = 2 };

// Places a newly opened stream that is read through its handle at its first
// position: the end for appending, else the start offset. On failure the stream is
// closed and cleared; false.
bool stream_position_opened(QBStream*& stream, bool at_end, uint64_t start);

// Writes `length` bytes through the stream's buffer: gathered while they fit, else
// the buffer and then the bytes are handed over. kError when a hand-over failed or
// bytes were lost before.
QBIOStatus stream_write_buffered(QBStream* stream, const char* bytes, uint64_t length);
// Hands the buffered bytes to the system: kError when that failed (the bytes are
// lost and the stream is marked QB_STREAM_LOST). Every platform operation on a
// handle other than a write calls it first.
QBIOStatus stream_drain(QBStream* stream);
// Gives up the write buffer (the bytes in it must have been drained).
void stream_free_buffer(QBStream* stream);
// Implemented by each platform: how many bytes the file may still take at the handle's
// position before the system refuses them (the process's file-size limit);
// UINT64_MAX when it sets none.
uint64_t stream_room(QBStream* stream);
// Hands `length` bytes to the handle at its position, within the hand-over seam.
// kError with the system's error recorded.
QBIOStatus stream_hand_over(QBStream* stream, const char* bytes, uint64_t length);

// Whether the stream reads and writes through an open handle (false for no stream and
// for one in memory).
bool stream_has_handle(const QBStream* stream);
// Implemented by each platform: whether the stream's handle is open (a mapped file
// keeps one beside its view). The operations after it are for a stream whose handle
// is open.
bool stream_sys_handle_open(const QBStream* stream);
// Unmaps the view of a mapped stream.
void stream_sys_unmap(QBStream* stream);
// Closes the handle: false with the system's error recorded when it reports one.
bool stream_sys_close(QBStream* stream);
// Records the system's error of a write that did not reach the device.
void stream_sys_write_fault();
// One read of at most `step` bytes at the handle's position: the bytes read (0 at
// the end of the data), or -1 with the system's error recorded.
int64_t stream_sys_read(QBStream* stream, char* out, size_t step);
// One write of at most `step` bytes at the handle's position: the bytes taken, or -1
// with the system's error recorded.
int64_t stream_sys_write(QBStream* stream, const char* bytes, size_t step);
// Moves the handle back over `part` bytes of an item read in part, where the handle
// can step back.
void stream_sys_unread(QBStream* stream, uint64_t part);
// Records the system's error of a full disk.
void stream_sys_disk_full();
// Moves the handle (buffered bytes handed over first): kNormal or kError.
QBIOStatus stream_sys_seek(QBStream* stream, int64_t distance, QBSeekFrom from);
// The handle's position, and the size of its file (os_file_size hands buffered bytes
// over first); false when the system cannot tell.
bool stream_sys_position(QBStream* stream, uint64_t& position);
bool stream_sys_size(QBStream* stream, uint64_t& size);

// Implemented by each platform: reads whole items from the view of a mapped stream,
// as os_read_file does.
QBIOStatus stream_sys_read_view(void* buffer, size_t size, uint32_t& count, QBStream* stream);

// The test seams of stream.h, for the implementations: how many of `wanted` bytes a
// write may take (or the system may take from a hand-over), and whether this flush
// or close is to fail.
uint64_t stream_write_allowance(uint64_t wanted);
uint64_t stream_handoff_allowance(uint64_t wanted);
bool stream_flush_fails();
bool stream_close_fails();
