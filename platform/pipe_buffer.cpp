/*
 * Passes a child's output from the reader thread to the engine through one growing block.
 * pipe_append adds at the end and discards what was read, while the read and seek calls move an
 * offset that stays within the length. Positions therefore count from the start of the bytes still
 * held, not from the start of the output.
 */
#include "platform/pipe_buffer.h"

#include <cstdlib>
#include <cstring>

#include "platform/stream.h"
#include "platform/stream_memory.h"

namespace {

// Spare room added at each growth, not just the first: 100 bytes put into an empty buffer allocate
// 16484.
constexpr size_t kFirstCapacity = 16384;

}  // namespace

bool pipe_append(QBPipeBuffer* pipe, const char* bytes, size_t n) {
  std::lock_guard<std::mutex> hold(pipe->lock);
  // Bytes already read go, except the last one, which a step back may want again.
  if (pipe->offset > 1) {
    // With offset 5 and length 8, four bytes go, leaving length 4 and offset 1.
    const size_t drop = pipe->offset - 1;
    memmove(pipe->data, pipe->data + drop, pipe->length - drop);
    pipe->length -= drop;
    pipe->offset -= drop;
  }
  // Keeps the sum computed for the new capacity from wrapping around.
  if (n > SIZE_MAX - pipe->length - kFirstCapacity) return false;
  if (pipe->length + n > pipe->capacity) {
    const size_t grown = pipe->length + n + kFirstCapacity;
    char* block = static_cast<char*>(realloc(pipe->data, grown));
    if (block == nullptr) return false;
    pipe->data = block;
    pipe->capacity = grown;
  }
  memcpy(pipe->data + pipe->length, bytes, n);
  pipe->length += n;
  return true;
}

void pipe_mark_ended(QBPipeBuffer* pipe) {
  std::lock_guard<std::mutex> hold(pipe->lock);
  pipe->ended = true;
}

QBStream* pipe_open_stream(intptr_t handle) {
  QBStream* stream = new QBStream;
  if (stream == nullptr) return nullptr;
  QBPipeBuffer* pipe = new QBPipeBuffer;
  if (pipe == nullptr) {
    delete stream;
    return nullptr;
  }
  pipe->handle = handle;
  stream->pipe = pipe;
  stream->flags = QB_STREAM_PIPE;
  return stream;
}

QBIOStatus pipe_read(QBPipeBuffer* pipe, void* buffer, size_t size, uint32_t& count) {
  std::lock_guard<std::mutex> hold(pipe->lock);
  const uint64_t wanted = static_cast<uint64_t>(size) * count;
  // Dividing back detects a product that overflowed; a zero size is refused before it could
  // divide.
  if (size == 0 || wanted / size != count) return stream_read_refused(count);
  const uint64_t remaining = pipe->length - pipe->offset;
  if (wanted <= remaining) {
    if (wanted != 0) memcpy(buffer, pipe->data + pipe->offset, static_cast<size_t>(wanted));
    pipe->offset += static_cast<size_t>(wanted);
    return QBIOStatus::kNormal;
  }
  // Only whole items are handed out: with size 4, count 3 and 10 bytes left, two items are copied,
  // count becomes 2 and two bytes stay unread.
  const uint64_t items = remaining / size;
  if (items != 0) memcpy(buffer, pipe->data + pipe->offset, static_cast<size_t>(items * size));
  pipe->offset += static_cast<size_t>(items * size);
  count = static_cast<uint32_t>(items);
  return QBIOStatus::kEof;
}

QBIOStatus pipe_seek(QBPipeBuffer* pipe, int whence, int64_t distance) {
  std::lock_guard<std::mutex> hold(pipe->lock);
  const uint64_t base = whence == 0 ? 0 : whence == 1 ? pipe->offset : pipe->length;
  uint64_t target;
  if (distance < 0) {
    // Negating as unsigned also handles the lowest int64_t, which has no positive counterpart.
    const uint64_t back = 0 - static_cast<uint64_t>(distance);
    target = back >= base ? 0 : base - back;
  } else {
    const uint64_t ahead = static_cast<uint64_t>(distance);
    target = ahead >= pipe->length - base ? pipe->length : base + ahead;
  }
  pipe->offset = static_cast<size_t>(target);
  return QBIOStatus::kNormal;
}

uint64_t pipe_tell(QBPipeBuffer* pipe) {
  std::lock_guard<std::mutex> hold(pipe->lock);
  return pipe->offset;
}

uint64_t pipe_size(QBPipeBuffer* pipe) {
  std::lock_guard<std::mutex> hold(pipe->lock);
  return pipe->length;
}

bool pipe_at_end(QBPipeBuffer* pipe) {
  std::lock_guard<std::mutex> hold(pipe->lock);
  // An emptied buffer alone is not the end, since the child may still write more.
  return pipe->ended && pipe->offset >= pipe->length;
}

bool pipe_has_unread(QBPipeBuffer* pipe) {
  std::lock_guard<std::mutex> hold(pipe->lock);
  return pipe->offset < pipe->length;
}

void pipe_close(QBPipeBuffer*& pipe) {
  if (pipe == nullptr) return;
  // The reader must have finished before the block and the lock it uses are freed.
  pipe_stop_reader(pipe);
  free(pipe->data);
  delete pipe;
  pipe = nullptr;
}
