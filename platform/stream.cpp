// The parts of QBStream that do not touch the system: memory streams, the
// reading of mapped views and the write buffer.
#include <cstring>

#include "core/base/globals.h"
#include "platform/globals.h"
#include "platform/stream_memory.h"

QBStream* os_open_memory_stream(const char* bytes, uint32_t length) {
  if (bytes == nullptr && length != 0) return nullptr;
  QBStream* stream = new QBStream;
  if (stream == nullptr) return nullptr;
  // An empty stream still needs a valid pointer to compare positions against.
  static const char no_bytes[1] = {0};
  stream->data = bytes != nullptr ? bytes : no_bytes;
  stream->length = length;
  stream->pointer = stream->data;
  stream->flags = QB_STREAM_MEMORY;
  return stream;
}

const char* os_peek_file(QBStream* stream, uint32_t& length) {
  if (QBlowmemory || stream == nullptr || !stream_in_memory(stream)) return nullptr;
  length = static_cast<uint32_t>(stream->length - stream_memory_tell(stream));
  return stream->pointer;
}

int stream_memory_read(void* buffer, size_t size, uint32_t& count, QBStream* stream) {
  const uint64_t wanted = static_cast<uint64_t>(size) * count;
  const uint64_t remaining = stream->length - stream_memory_tell(stream);
  if (size != 0 && wanted / size != count) return stream_read_refused(count);
  if (wanted <= remaining) {
    if (wanted != 0) memcpy(buffer, stream->pointer, static_cast<size_t>(wanted));
    stream->pointer += wanted;
    stream->flags &= static_cast<uint16_t>(~QB_STREAM_EOF);
    return QB_IO_NORMAL;
  }
  // Whole items only: a part of an item stays unread.
  const uint64_t items = remaining / size;
  const uint64_t bytes = items * size;
  if (bytes != 0) memcpy(buffer, stream->pointer, static_cast<size_t>(bytes));
  stream->pointer += bytes;
  count = static_cast<uint32_t>(items);
  stream->flags |= QB_STREAM_EOF;
  return QB_IO_EOF;
}

int stream_memory_seek(QBStream* stream, uint64_t base, int64_t distance) {
  const uint64_t end = stream->length;
  if (base > end) base = end;
  uint64_t target;
  if (distance < 0) {
    // Negated in unsigned arithmetic so that INT64_MIN does not overflow.
    const uint64_t back = 0 - static_cast<uint64_t>(distance);
    target = back >= base ? 0 : base - back;
  } else {
    const uint64_t ahead = static_cast<uint64_t>(distance);
    target = ahead >= end - base ? end : base + ahead;
  }
  stream->pointer = stream->data + target;
  stream->flags &= static_cast<uint16_t>(~QB_STREAM_EOF);
  return QB_IO_NORMAL;
}

bool stream_position_opened(QBStream*& stream, bool at_end, uint64_t start) {
  int positioned = QB_IO_NORMAL;
  if (at_end) {
    positioned = os_seek_end(stream, 0);
  } else if (start != 0) {
    positioned = start <= static_cast<uint64_t>(INT64_MAX)
                     ? os_seek_set(stream, static_cast<int64_t>(start))
                     : QB_IO_ERROR;
  }
  if (positioned == QB_IO_NORMAL) return true;
  os_close_file(stream);
  return false;
}

namespace {

// The buffer of the last closed stream, kept for the next one: freeing it let the C
// library trim its heap, and reading a stack back after a save then ran several
// times slower regrowing it.
char* spare_buffer = nullptr;

}  // namespace

int stream_drain(QBStream* stream) {
  if (stream->pending == 0) return QB_IO_NORMAL;
  const uint32_t length = stream->pending;
  stream->pending = 0;
  if (stream_hand_over(stream, stream->gathered, length) == QB_IO_NORMAL) return QB_IO_NORMAL;
  stream->flags |= QB_STREAM_LOST;
  return QB_IO_ERROR;
}

int stream_write_buffered(QBStream* stream, const char* bytes, uint64_t length) {
  if (stream->flags & QB_STREAM_LOST) return QB_IO_ERROR;
  if (length == 0) return QB_IO_NORMAL;
  if (!(stream->flags & QB_STREAM_BUFFERED)) return stream_hand_over(stream, bytes, length);
  // A file that a buffer would take past the file-size limit takes its bytes at once
  // from now on, so that the write that passes the limit is the one that fails, not
  // a later hand-over.
  if (stream->pending == 0 && stream_room(stream) < kStreamBufferSize) {
    stream->flags &= static_cast<uint16_t>(~QB_STREAM_BUFFERED);
    return stream_hand_over(stream, bytes, length);
  }
  if (stream->gathered == nullptr) {
    stream->gathered = spare_buffer != nullptr ? spare_buffer
                                               : static_cast<char*>(engine_malloc(kStreamBufferSize));
    spare_buffer = nullptr;
    // Without memory for a buffer the bytes go straight to the file.
    if (stream->gathered == nullptr) return stream_hand_over(stream, bytes, length);
  }
  if (length <= kStreamBufferSize - stream->pending) {
    memcpy(stream->gathered + stream->pending, bytes, static_cast<size_t>(length));
    stream->pending += static_cast<uint32_t>(length);
    return QB_IO_NORMAL;
  }
  if (stream_drain(stream) != QB_IO_NORMAL) return QB_IO_ERROR;
  if (length >= kStreamBufferSize) return stream_hand_over(stream, bytes, length);
  memcpy(stream->gathered, bytes, static_cast<size_t>(length));
  stream->pending = static_cast<uint32_t>(length);
  return QB_IO_NORMAL;
}

void stream_free_buffer(QBStream* stream) {
  if (spare_buffer == nullptr) {
    spare_buffer = stream->gathered;
  } else {
    engine_delete(stream->gathered);
  }
  stream->gathered = nullptr;
  stream->pending = 0;
}

void stream_release_spare_buffer() {
  engine_delete(spare_buffer);
  spare_buffer = nullptr;
}

void stream_fail_writes_after(uint64_t bytes) { QBwriteallowance = bytes; }

void stream_fail_handoff_after(uint64_t bytes) { QBhandoffallowance = bytes; }

void stream_fail_next_flush() { QBfailnextflush = true; }

void stream_fail_next_close() { QBfailnextclose = true; }

void stream_end_failures() {
  QBwriteallowance = UINT64_MAX;
  QBhandoffallowance = UINT64_MAX;
  QBfailnextflush = false;
  QBfailnextclose = false;
}

namespace {

uint64_t take_allowance(uint64_t& allowance, uint64_t wanted) {
  if (allowance == UINT64_MAX) return wanted;
  const uint64_t allowed = wanted < allowance ? wanted : allowance;
  allowance -= allowed;
  return allowed;
}

}  // namespace

uint64_t stream_write_allowance(uint64_t wanted) { return take_allowance(QBwriteallowance, wanted); }

uint64_t stream_handoff_allowance(uint64_t wanted) {
  return take_allowance(QBhandoffallowance, wanted);
}

bool stream_flush_fails() {
  const bool fails = QBfailnextflush;
  QBfailnextflush = false;
  return fails;
}

bool stream_close_fails() {
  const bool fails = QBfailnextclose;
  QBfailnextclose = false;
  return fails;
}
