// The parts of QBStream that do not touch the system: memory streams, the
// reading of mapped views, the write buffer, the open modes, and the transfer loops
// and positions of handle streams.
#include <cstring>

#include "core/base/globals.h"
#include "platform/globals.h"
#include "platform/pipe_buffer.h"
#include "platform/stream_memory.h"

QBStream* os_open_memory_stream(const char* bytes, uint32_t length) {
  // Null bytes are accepted only for an empty stream.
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
  // The position does not move: a caller that takes bytes must seek past them. length is left
  // alone when null is returned.
  length = static_cast<uint32_t>(stream->length - stream_memory_tell(stream));
  return stream->pointer;
}

QBIOStatus stream_memory_read(void* buffer, size_t size, uint32_t& count, QBStream* stream) {
  const uint64_t wanted = static_cast<uint64_t>(size) * count;
  const uint64_t remaining = stream->length - stream_memory_tell(stream);
  // Dividing back shows whether size * count overflowed. A size of 0 gives wanted 0 and leaves
  // through the next branch, so the division by size further down is never by zero.
  if (size != 0 && wanted / size != count) return stream_read_refused(count);
  if (wanted <= remaining) {
    if (wanted != 0) memcpy(buffer, stream->pointer, static_cast<size_t>(wanted));
    stream->pointer += wanted;
    stream->flags &= static_cast<uint16_t>(~QB_STREAM_EOF);
    return QBIOStatus::kNormal;
  }
  // Whole items only: a part of an item stays unread.
  const uint64_t items = remaining / size;
  // With size 4, count 5 and 10 bytes left, 20 are wanted: items is 2, 8 bytes are copied, count
  // becomes 2 and the last 2 bytes stay unread.
  const uint64_t bytes = items * size;
  if (bytes != 0) memcpy(buffer, stream->pointer, static_cast<size_t>(bytes));
  stream->pointer += bytes;
  count = static_cast<uint32_t>(items);
  stream->flags |= QB_STREAM_EOF;
  return QBIOStatus::kEof;
}

QBIOStatus stream_memory_seek(QBStream* stream, uint64_t base, int64_t distance) {
  const uint64_t end = stream->length;
  // Clamped first so that end - base below cannot wrap.
  if (base > end) base = end;
  uint64_t target;
  if (distance < 0) {
    // Negated in unsigned arithmetic so that INT64_MIN does not overflow.
    const uint64_t back = 0 - static_cast<uint64_t>(distance);
    // With base 30, a distance of -50 gives back 50 and stops at 0, while -10 gives 20.
    target = back >= base ? 0 : base - back;
  } else {
    const uint64_t ahead = static_cast<uint64_t>(distance);
    // Comparing with the room left avoids adding first, which could overflow: with end 100 and
    // base 30, a distance of 90 exceeds 70 and lands on 100.
    target = ahead >= end - base ? end : base + ahead;
  }
  stream->pointer = stream->data + target;
  stream->flags &= static_cast<uint16_t>(~QB_STREAM_EOF);
  return QBIOStatus::kNormal;
}

// Only an exact text matches, so "rb+" is refused; mode is left untouched then.
bool stream_parse_mode(const char* text, QBOpenMode& mode) {
  static constexpr struct {
    const char* text;
    QBOpenMode mode;
  } kModes[] = {
      {"rb", QBOpenMode::read},       {"wb", QBOpenMode::write},
      {"wxb", QBOpenMode::write_new}, {"wxpb", QBOpenMode::write_new_private},
      {"r+b", QBOpenMode::read_write}, {"ab", QBOpenMode::append},
  };
  for (const auto& entry : kModes) {
    if (strcmp(text, entry.text) == 0) {
      mode = entry.mode;
      return true;
    }
  }
  return false;
}

// Appending wins over a start offset. For a start of 0 no seek is made at all, so the handle stays
// where opening left it.
bool stream_position_opened(QBStream*& stream, bool at_end, uint64_t start) {
  QBIOStatus positioned = QBIOStatus::kNormal;
  if (at_end) {
    positioned = os_seek_end(stream, 0);
  } else if (start != 0) {
    // The seek takes a signed offset; a larger start would turn negative in the cast, so it fails
    // instead.
    positioned = start <= static_cast<uint64_t>(INT64_MAX) ? os_seek_set(stream, static_cast<int64_t>(start))
                                                           : QBIOStatus::kError;
  }
  if (positioned == QBIOStatus::kNormal) return true;
  os_close_file(stream);
  return false;
}

namespace {

// The buffer of the last closed stream, kept for the next one: freeing it let the C
// library trim its heap, and reading a stack back after a save then ran several
// times slower regrowing it.
char* spare_buffer = nullptr;

}  // namespace

QBIOStatus stream_drain(QBStream* stream) {
  if (stream->pending == 0) return QBIOStatus::kNormal;
  const uint32_t length = stream->pending;
  // Cleared before the hand-over, so that a block that failed, perhaps after part of it was taken,
  // is not written a second time by the next drain or the close.
  stream->pending = 0;
  if (stream_hand_over(stream, stream->gathered, length) == QBIOStatus::kNormal) return QBIOStatus::kNormal;
  // With pending already 0, a later drain returns kNormal; this flag is what keeps the loss known
  // to later writes and to the close.
  stream->flags |= QB_STREAM_LOST;
  return QBIOStatus::kError;
}

QBIOStatus stream_write_buffered(QBStream* stream, const char* bytes, uint64_t length) {
  if (stream->flags & QB_STREAM_LOST) return QBIOStatus::kError;
  if (length == 0) return QBIOStatus::kNormal;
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
    // The stream owns the buffer from here on. Leaving the pointer set would let a second stream
    // gather its bytes into the same memory.
    spare_buffer = nullptr;
    // Without memory for a buffer the bytes go straight to the file.
    if (stream->gathered == nullptr) return stream_hand_over(stream, bytes, length);
  }
  // Written as a subtraction so that a huge length cannot overflow the sum. With 65000 bytes
  // pending 536 still fit, so a write of 600 drains the buffer and then starts it again with
  // pending 600.
  if (length <= kStreamBufferSize - stream->pending) {
    memcpy(stream->gathered + stream->pending, bytes, static_cast<size_t>(length));
    stream->pending += static_cast<uint32_t>(length);
    return QBIOStatus::kNormal;
  }
  if (stream_drain(stream) != QBIOStatus::kNormal) return QBIOStatus::kError;
  // A block that would fill the buffer gains nothing from a copy. It may go directly only because
  // the drain above has put the earlier bytes in the file first.
  if (length >= kStreamBufferSize) return stream_hand_over(stream, bytes, length);
  memcpy(stream->gathered, bytes, static_cast<size_t>(length));
  stream->pending = static_cast<uint32_t>(length);
  return QBIOStatus::kNormal;
}

namespace {

// The cap also keeps the cast from cutting the value where size_t has 32 bits. A rest of 3 GiB
// takes three steps of 1 GiB.
size_t transfer_step(uint64_t rest) {
  return static_cast<size_t>(rest > kStreamMaxTransfer ? kStreamMaxTransfer : rest);
}

}  // namespace

QBIOStatus stream_hand_over(QBStream* stream, const char* bytes, uint64_t length) {
  // Matters where size_t is narrower than 64 bits: such a length cannot describe bytes in memory.
  if (length > SIZE_MAX) return QBIOStatus::kError;
  const uint64_t allowed = stream_handoff_allowance(length);
  uint64_t done = 0;
  // The system may take fewer bytes than asked, so the loop goes on from what was taken. A result
  // of 0 counts as a failure, since repeating it might never end.
  while (done < allowed) {
    const int64_t n = stream_sys_write(stream, bytes + done, transfer_step(allowed - done));
    if (n <= 0) return QBIOStatus::kError;
    done += static_cast<uint64_t>(n);
  }
  // The part within the allowance has already been written by now, as on a disk that fills up in
  // the middle of a write.
  if (allowed < length) {
    stream_sys_disk_full();
    return QBIOStatus::kError;
  }
  return QBIOStatus::kNormal;
}

// A mapped stream answers false although its handle may be open, which keeps handle reads, writes
// and seeks away from it.
bool stream_has_handle(const QBStream* stream) {
  return stream != nullptr && !stream_in_memory(stream) && stream_sys_handle_open(stream);
}

namespace {

// Reads whole items through the handle.
QBIOStatus read_handle(void* buffer, size_t size, uint32_t& count, QBStream* stream) {
  // Buffered bytes belong at the handle's position, so they must go out before the read moves it;
  // otherwise they would land after the bytes read.
  if (!stream_has_handle(stream) || stream_drain(stream) != QBIOStatus::kNormal) return stream_read_refused(count);
  const uint64_t wanted = static_cast<uint64_t>(size) * count;
  if ((size != 0 && wanted / size != count) || wanted > SIZE_MAX) return stream_read_refused(count);
  char* out = static_cast<char*>(buffer);
  uint64_t got = 0;
  while (got < wanted) {
    const int64_t n = stream_sys_read(stream, out + got, transfer_step(wanted - got));
    if (n < 0) {
      // Reaching this division means wanted was above 0, so size is not 0.
      count = static_cast<uint32_t>(got / size);
      return QBIOStatus::kError;
    }
    if (n == 0) break;
    got += static_cast<uint64_t>(n);
  }
  // A read that takes exactly the last bytes ends here with the flag cleared; the end shows only
  // when a later read comes up short. A size or count of 0 also ends here without a system call.
  if (got == wanted) {
    stream->flags &= static_cast<uint16_t>(~QB_STREAM_EOF);
    return QBIOStatus::kNormal;
  }
  // Like a stream in memory, the position stays after the last whole item; a pipe
  // cannot step back and keeps the part read.
  const uint64_t part = got % size;
  // With size 4, count 3 and 10 bytes in the file, part is 2: the handle steps back to offset 8
  // and count becomes 2.
  if (part != 0) stream_sys_unread(stream, part);
  count = static_cast<uint32_t>(got / size);
  stream->flags |= QB_STREAM_EOF;
  return QBIOStatus::kEof;
}

}  // namespace

QBIOStatus os_read_file(void* buffer, size_t size, uint32_t& count, QBStream* stream) {
  if (QBlowmemory || buffer == nullptr || stream == nullptr) return stream_read_refused(count);
  if (stream->flags & QB_STREAM_PIPE) return pipe_read(stream->pipe, buffer, size, count);
  // Must come before the next test, which is true for mapped streams too and would read the view
  // without the platform's own step.
  if (stream->flags & QB_STREAM_MAPPED) return stream_sys_read_view(buffer, size, count, stream);
  if (stream_in_memory(stream)) return stream_memory_read(buffer, size, count, stream);
  return read_handle(buffer, size, count, stream);
}

// Every path past the null test frees the record and clears the pointer, also when kError is
// returned, so a failed close cannot be tried again.
QBIOStatus os_close_file(QBStream*& stream) {
  if (stream == nullptr) return QBIOStatus::kNormal;
  QBIOStatus status = QBIOStatus::kNormal;
  if (stream->flags & QB_STREAM_PIPE) {
    pipe_close(stream->pipe);
  } else {
    if (stream->flags & QB_STREAM_MAPPED) stream_sys_unmap(stream);
    // A mapped file keeps its handle beside the view; a memory stream has none.
    if (!(stream->flags & QB_STREAM_MEMORY) && stream_sys_handle_open(stream)) {
      // Both tests are needed: the drain reports a loss that happens now, the flag one from an
      // earlier drain that left nothing pending.
      if (stream_drain(stream) != QBIOStatus::kNormal || (stream->flags & QB_STREAM_LOST)) status = QBIOStatus::kError;
      // Must follow the drain, because it sets pending to 0 and gives the memory away.
      stream_free_buffer(stream);
      if (!stream_sys_close(stream)) status = QBIOStatus::kError;
      // Asked after the real close, so a simulated failure leaks no handle. Pipes and memory
      // streams do not reach it and leave the seam set for the next file.
      if (stream_close_fails()) {
        stream_sys_write_fault();
        status = QBIOStatus::kError;
      }
    }
  }
  delete stream;
  stream = nullptr;
  return status;
}

QBIOStatus os_write_file(const void* buffer, size_t size, uint32_t count, QBStream* stream) {
  // A null buffer is refused even when count is 0.
  if (!stream_has_handle(stream) || buffer == nullptr) return QBIOStatus::kError;
  const uint64_t wanted = static_cast<uint64_t>(size) * count;
  if ((size != 0 && wanted / size != count) || wanted > SIZE_MAX) return QBIOStatus::kError;
  // The allowance is used up when bytes are accepted, not when the buffer reaches the file. With
  // 10 left, a write of 16 passes on 10 bytes, then records a full disk and fails.
  const uint64_t allowed = stream_write_allowance(wanted);
  if (stream_write_buffered(stream, static_cast<const char*>(buffer), allowed) != QBIOStatus::kNormal) {
    return QBIOStatus::kError;
  }
  if (allowed < wanted) {
    stream_sys_disk_full();
    return QBIOStatus::kError;
  }
  return QBIOStatus::kNormal;
}

namespace {

// The seeks of every kind of stream: a pipe's buffer, data in memory clamped into
// it (from `base`), or the handle; a handle refuses a place before the file's start.
QBIOStatus stream_seek(QBStream* stream, int64_t distance, QBSeekFrom from, uint64_t base) {
  if (stream == nullptr) return QBIOStatus::kError;
  if (stream->flags & QB_STREAM_PIPE) return pipe_seek(stream->pipe, static_cast<int>(from), distance);
  if (stream_in_memory(stream)) return stream_memory_seek(stream, base, distance);
  // A negative offset from the start is refused before the system is asked. The other two origins
  // depend on the handle, so their check is left to the platform call.
  if (!stream_has_handle(stream) || (from == QBSeekFrom::start && distance < 0)) return QBIOStatus::kError;
  return stream_sys_seek(stream, distance, from);
}

}  // namespace

QBIOStatus os_seek_set(QBStream* stream, int64_t offset) { return stream_seek(stream, offset, QBSeekFrom::start, 0); }

QBIOStatus os_seek_cur(QBStream* stream, int64_t distance) {
  const uint64_t base = stream != nullptr && stream_in_memory(stream) ? stream_memory_tell(stream) : 0;
  return stream_seek(stream, distance, QBSeekFrom::current, base);
}

QBIOStatus os_seek_end(QBStream* stream, int64_t distance) {
  // For a handle stream the length passed here is ignored, as the platform call finds the end of
  // the file.
  return stream_seek(stream, distance, QBSeekFrom::end, stream != nullptr ? stream->length : 0);
}

// Does not drain, so asking for the position writes nothing: a handle at 1000 with 24 bytes
// pending gives 1024.
uint64_t os_tell(QBStream* stream) {
  if (stream == nullptr) return 0;
  if (stream->flags & QB_STREAM_PIPE) return pipe_tell(stream->pipe);
  if (stream_in_memory(stream)) return stream_memory_tell(stream);
  uint64_t position = 0;
  if (!stream_has_handle(stream) || !stream_sys_position(stream, position)) return 0;
  // Buffered bytes go at the handle's position.
  return position + stream->pending;
}

uint64_t os_file_size(QBStream* stream) {
  if (stream == nullptr) return 0;
  if (stream->flags & QB_STREAM_PIPE) return pipe_size(stream->pipe);
  if (stream_in_memory(stream)) return stream->length;
  uint64_t size = 0;
  // The system knows nothing of gathered bytes, so without the drain the size would come out too
  // small. A failed drain gives 0.
  if (!stream_has_handle(stream) || stream_drain(stream) != QBIOStatus::kNormal || !stream_sys_size(stream, size)) {
    return 0;
  }
  return size;
}

// Data in memory is at its end as soon as the position gets there, while a handle stream needs a
// read that came up short. A null stream counts as ended, so a loop that reads until the end
// stops.
bool os_is_eof(QBStream* stream) {
  if (stream == nullptr) return true;
  if (stream->flags & QB_STREAM_PIPE) return pipe_at_end(stream->pipe);
  if (stream_in_memory(stream)) return stream->pointer >= stream->data + stream->length;
  return (stream->flags & QB_STREAM_EOF) != 0;
}

// At most one buffer is kept: when several buffered streams close, the first fills the empty slot
// and the others free theirs. Pending bytes are dropped here, not written.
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
  // Cleared so that the next buffered write allocates a new buffer and does not pick up freed
  // memory.
  spare_buffer = nullptr;
}

// Counts bytes from this call on. UINT64_MAX stands for no limit, so passing it switches the seam
// off.
void stream_fail_writes_after(uint64_t bytes) { QBwriteallowance = bytes; }

void stream_fail_handoff_after(uint64_t bytes) { QBhandoffallowance = bytes; }

void stream_fail_next_flush() { QBfailnextflush = true; }

void stream_fail_next_close() { QBfailnextclose = true; }

// Also drops a flush or close failure that was set but not yet used, which would otherwise hit an
// unrelated stream later.
void stream_end_failures() {
  QBwriteallowance = UINT64_MAX;
  QBhandoffallowance = UINT64_MAX;
  QBfailnextflush = false;
  QBfailnextclose = false;
}

namespace {

uint64_t take_allowance(uint64_t& allowance, uint64_t wanted) {
  // No limit is set: the value must not count down, or it would turn into a real limit.
  if (allowance == UINT64_MAX) return wanted;
  const uint64_t allowed = wanted < allowance ? wanted : allowance;
  // With an allowance of 100, a first request for 60 gets 60 and leaves 40; a second gets 40 and
  // leaves 0. From then on each request gets 0 until the allowance is set again.
  allowance -= allowed;
  return allowed;
}

}  // namespace

// Separate from the hand-over allowance: a write may pass here, sit in the buffer and still fail
// when it is drained.
uint64_t stream_write_allowance(uint64_t wanted) { return take_allowance(QBwriteallowance, wanted); }

uint64_t stream_handoff_allowance(uint64_t wanted) {
  return take_allowance(QBhandoffallowance, wanted);
}

// Asking uses the failure up, so call it once for each flush; a second call would answer false.
bool stream_flush_fails() {
  const bool fails = QBfailnextflush;
  QBfailnextflush = false;
  return fails;
}

// Used up by asking, like the flush seam, so one setting makes one close fail.
bool stream_close_fails() {
  const bool fails = QBfailnextclose;
  QBfailnextclose = false;
  return fails;
}
