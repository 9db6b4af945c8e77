// Stream steps shared by the platform implementations of QBStream: reading and
// positioning of data in memory (memory streams, mapped files), first positions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream.h"

inline bool stream_in_memory(const QBStream* stream) {
  return (stream->flags & (QB_STREAM_MEMORY | QB_STREAM_MAPPED)) != 0;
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

// The test seams of stream.h, for the implementations: how many of `wanted` bytes a
// write may hand to the system, and whether this flush or close is to fail.
uint64_t stream_write_allowance(uint64_t wanted);
bool stream_flush_fails();
bool stream_close_fails();
