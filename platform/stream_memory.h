// Stream steps shared by the platform implementations of QBStream: reading and
// positioning of data in memory (memory streams, mapped files), first positions,
// the write buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream.h"

inline bool stream_in_memory(const QBStream* stream) {
  return (stream->flags & (QB_STREAM_MEMORY | QB_STREAM_MAPPED)) != 0;
}

// A read refused before any byte came: no items, status 2.
inline int stream_read_refused(uint32_t& count) {
  count = 0;
  return QB_IO_ERROR;
}

int stream_memory_read(void* buffer, size_t size, uint32_t& count, QBStream* stream);
// Moves the read pointer to `base` + `distance`, clamped into the data; always 0.
int stream_memory_seek(QBStream* stream, uint64_t base, int64_t distance);
inline uint64_t stream_memory_tell(const QBStream* stream) {
  return static_cast<uint64_t>(stream->pointer - stream->data);
}

// Places a newly opened stream that is read through its handle at its first
// position: the end for appending, else the start offset. On failure the stream is
// closed and cleared; false.
bool stream_position_opened(QBStream*& stream, bool at_end, uint64_t start);

// Writes `length` bytes through the stream's buffer: gathered while they fit, else
// the buffer and then the bytes are handed over. 0, or 2 when a hand-over failed or
// bytes were lost before.
int stream_write_buffered(QBStream* stream, const char* bytes, uint64_t length);
// Hands the buffered bytes to the system: 0, or 2 when that failed (the bytes are
// lost and the stream is marked QB_STREAM_LOST). Every platform operation on a
// handle other than a write calls it first.
int stream_drain(QBStream* stream);
// Gives up the write buffer (the bytes in it must have been drained).
void stream_free_buffer(QBStream* stream);
// Implemented by each platform: how many bytes the file may still take at the handle's
// position before the system refuses them (the process's file-size limit);
// UINT64_MAX when it sets none.
uint64_t stream_room(QBStream* stream);
// Implemented by each platform: hands `length` bytes to the handle at its position,
// within the hand-over seam. 0, or 2 with the system's error recorded.
int stream_hand_over(QBStream* stream, const char* bytes, uint64_t length);

// The test seams of stream.h, for the implementations: how many of `wanted` bytes a
// write may take (or the system may take from a hand-over), and whether this flush
// or close is to fail.
uint64_t stream_write_allowance(uint64_t wanted);
uint64_t stream_handoff_allowance(uint64_t wanted);
bool stream_flush_fails();
bool stream_close_fails();
