// The array record of stack files: a 4-byte header (bits 0-29 the element count,
// bit 30 four-byte value lengths, bit 31 scrambled with the stack's key text), then
// per element a key length byte counting the NUL, the key and its NUL, the value
// length (2 or 4 bytes) and the value's bytes.
#include <cstring>

#include "core/stackfile/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/scrambler.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"

namespace {

constexpr uint32_t kCountMask = 0x3FFFFFFF;
constexpr uint32_t kWideValues = 0x40000000;
constexpr uint32_t kScrambled = 0x80000000;
// A key field holds at most 254 bytes and the NUL.
constexpr uint32_t kMaxSavedKey = 254;

// Reads n bytes that the stream was found to hold; a short read is a damaged record.
QBIOStatus read_bytes(char* buffer, uint32_t n, QBStream* stream) {
  if (n == 0) return QBIOStatus::kNormal;
  uint32_t count = n;
  return io_read(buffer, 1, count, stream) == QBIOStatus::kNormal ? QBIOStatus::kNormal : QBIOStatus::kError;
}

// Writes n bytes of text, scrambled with the stack's key text while one is set.
QBIOStatus write_text(const char* text, uint32_t n, QBStream* stream) {
  if (n == 0) return QBIOStatus::kNormal;
  if (QBfilekey == nullptr) return io_write(text, 1, n, stream);
  char* scrambled = scramble_encode_keyed(text, n, QBfilekey);
  if (scrambled == nullptr) return QBIOStatus::kError;
  const QBIOStatus status = io_write(scrambled, 1, n, stream);
  engine_delete(scrambled);
  return status;
}

}  // namespace

QBIOStatus QBVariable::writeArray(QBStream* stream) {
  if (buckets_ == nullptr) return io_write_u32(0, stream);
  if (count_ > kCountMask) return QBIOStatus::kError;
  bool wide = false;
  for (uint32_t i = 0; i < table_size_; ++i) {
    for (QBElement* e = buckets_[i]; e != nullptr; e = e->next) {
      if (e->kind == QB_VALUE_NUMBER) {
        const uint32_t length = util_format_real(e->buffer, e->bufferSize, e->number, 8, 6, 0);
        if (length == 0) return QBIOStatus::kError;
        e->text = e->buffer;
        e->textLength = length;
        e->kind = QB_VALUE_BOTH;
      }
      if (e->kind != QB_VALUE_UNDEFINED && e->textLength > UINT16_MAX) wide = true;
    }
  }
  uint32_t header = count_;
  if (wide) header |= kWideValues;
  if (QBfilekey != nullptr) header |= kScrambled;
  QBIOStatus status = io_write_u32(header, stream);
  for (uint32_t i = 0; i < table_size_ && status == QBIOStatus::kNormal; ++i) {
    for (const QBElement* e = buckets_[i]; e != nullptr && status == QBIOStatus::kNormal; e = e->next) {
      // The key field holds no more than 254 bytes: a longer key is saved cut and
      // comes back shortened.
      const uint32_t keyLength = e->keyLength > kMaxSavedKey ? kMaxSavedKey : e->keyLength;
      const char nul = '\0';
      status = io_write_u8(static_cast<uint8_t>(keyLength + 1), stream);
      if (status == QBIOStatus::kNormal) status = write_text(e->key(), keyLength, stream);
      if (status == QBIOStatus::kNormal) status = io_write(&nul, 1, 1, stream);
      const uint32_t valueLength = e->kind == QB_VALUE_UNDEFINED ? 0 : e->textLength;
      if (status == QBIOStatus::kNormal) {
        status = wide ? io_write_u32(valueLength, stream)
                      : io_write_u16(static_cast<uint16_t>(valueLength), stream);
      }
      if (status == QBIOStatus::kNormal) status = write_text(e->text, valueLength, stream);
    }
  }
  return status;
}

QBIOStatus QBVariable::readArray(QBStream* stream) {
  clear(true);
  uint32_t header = 0;
  QBIOStatus status = io_read_u32(header, stream);
  if (status != QBIOStatus::kNormal || header == 0) return status;
  const uint32_t count = header & kCountMask;
  const bool wide = (header & kWideValues) != 0;
  const char* key = (header & kScrambled) != 0 ? QBfilekey : nullptr;
  // Every element takes at least its key length byte, one key byte (the NUL) and its
  // value length: a count that the stream cannot hold is refused before the table
  // is made.
  const uint64_t smallest = 2 + (wide ? 4 : 2);
  if (!io_stream_holds(stream, count * smallest)) return QBIOStatus::kError;
  // The table the elements had when they were written, as far as growth made it (a
  // table holds one element more than its size before it doubles), so that writing
  // again gives the same bytes.
  if (!makeTable(count == 0 ? 0 : count - 1u)) return QBIOStatus::kError;
  value_.kind = QB_VALUE_ARRAY;
  for (uint32_t n = 0; n < count; ++n) {
    uint8_t field = 0;
    status = io_read_u8(field, stream);
    if (status != QBIOStatus::kNormal) break;
    // The field counts the key's NUL, so 0 is no key at all.
    if (field == 0 || !io_stream_holds(stream, field)) {
      status = QBIOStatus::kError;
      break;
    }
    QBElement* element = QBElement::create(field - 1u);
    if (element == nullptr) {
      status = QBIOStatus::kError;
      break;
    }
    status = read_bytes(element->key(), field, stream);
    uint32_t length = 0;
    if (status == QBIOStatus::kNormal) {
      element->key()[field - 1] = '\0';
      if (key != nullptr) scramble_decode_keyed(element->key(), key, field);
      if (wide) {
        status = io_read_u32(length, stream);
      } else {
        uint16_t shortLength = 0;
        status = io_read_u16(shortLength, stream);
        length = shortLength;
      }
    }
    if (status == QBIOStatus::kNormal && length != 0) {
      // The decoder is given length + 1, so the largest length is refused too.
      if (length == UINT32_MAX || !io_stream_holds(stream, length)) {
        status = QBIOStatus::kError;
      } else {
        element->buffer = static_cast<char*>(engine_malloc(length));
        status = element->buffer == nullptr ? QBIOStatus::kError : read_bytes(element->buffer, length, stream);
      }
    }
    if (status != QBIOStatus::kNormal) {
      QBElement::destroy(element);
      break;
    }
    // The value has no NUL of its own: the decoder is given one more than its length.
    if (key != nullptr && length != 0) scramble_decode_keyed(element->buffer, key, length + 1);
    element->bufferSize = length;
    element->text = element->buffer;
    element->textLength = length;
    element->kind = QB_VALUE_STRING;
    element->hash = hashKey(element->getKey());
    QBElement*& head = buckets_[element->hash & (table_size_ - 1)];
    element->next = head;
    head = element;
    ++count_;
    key_bytes_ += field;
  }
  // Linked at the heads, the chains came out reversed: put them back in the order
  // they were written.
  for (uint32_t i = 0; i < table_size_; ++i) {
    QBElement* reversed = nullptr;
    for (QBElement* e = buckets_[i]; e != nullptr;) {
      QBElement* next = e->next;
      e->next = reversed;
      reversed = e;
      e = next;
    }
    buckets_[i] = reversed;
  }
  // The elements came in without extent tracking: they are rebuilt from the keys when
  // asked for.
  dimensions_ = count_ == 0 ? 2 : 1;
  return status;
}
