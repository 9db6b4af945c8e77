// The output of a child process as its reader thread gathers it: a buffer that the
// reader thread appends to and the engine thread reads from, each holding the lock.
// Only the stream layer and the process starts of the platform use it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/base/memory.h"
#include "platform/io_status.h"

struct QBStream;

struct QBPipeBuffer : QBAllocated {
  std::mutex lock;         // guards data, length, capacity, offset and ended
  char* data = nullptr;    // owned (C allocator: the reader thread grows it)
  size_t length = 0;       // bytes at data
  size_t capacity = 0;
  size_t offset = 0;       // the read position within data
  bool ended = false;      // the reader saw the end of the pipe or a failure
  std::atomic<bool> stop{false};  // the engine asks the reader to finish
  intptr_t handle = -1;    // owned: the read end of the child's output pipe
  intptr_t wake = -1;      // owned (POSIX): the write end of the reader's wake-up pipe
  intptr_t wakeRead = -1;  // owned (POSIX): its read end, watched by the reader
  intptr_t thread = 0;     // the reader thread, joined by pipe_stop_reader
  bool running = false;    // the reader thread was started
};

// Reader thread: appends bytes, dropping those read before the position (one is
// kept so that a step back stays possible). False when memory ran out.
bool pipe_append(QBPipeBuffer* pipe, const char* bytes, size_t n);
void pipe_mark_ended(QBPipeBuffer* pipe);

// A read stream over a new pipe buffer of `handle`; null when memory ran out (the
// handle stays the caller's then).
QBStream* pipe_open_stream(intptr_t handle);

// Engine thread, each under the lock: the stream operations of a pipe stream.
QBIOStatus pipe_read(QBPipeBuffer* pipe, void* buffer, size_t size, uint32_t& count);
QBIOStatus pipe_seek(QBPipeBuffer* pipe, int whence, int64_t distance);  // 0 set, 1 current, 2 end
uint64_t pipe_tell(QBPipeBuffer* pipe);
uint64_t pipe_size(QBPipeBuffer* pipe);
bool pipe_at_end(QBPipeBuffer* pipe);
// Unread bytes are waiting.
bool pipe_has_unread(QBPipeBuffer* pipe);
// Stops the reader thread, closes the pipe and frees the buffer.
void pipe_close(QBPipeBuffer*& pipe);

// Implemented by each platform: starts the reader thread on pipe->handle (false when
// it cannot start), and stops it (wakes it, waits for it to end, closes the handles).
bool pipe_start_reader(QBPipeBuffer* pipe);
void pipe_stop_reader(QBPipeBuffer* pipe);
