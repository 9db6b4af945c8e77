/*
 * Moves typed values and strings between memory and a stream. The fixed-size reads and the string
 * bodies go through read_exact, which makes any incomplete read an error, and the integers are
 * then assembled from their stored bytes. A string read takes the prefix, checks it against the
 * stream, allocates, reads, unscrambles and last translates from Mac Roman; the write mirrors this
 * without the translation. QBfilekey and QBmacfile are consulted on each string call, so they must
 * be set before the first string of a stack is handled. io_read_line and io_read_rest take raw
 * bytes and look at neither.
 */
#include "core/stackfile/iohelpers.h"

#include <cstring>

#include "core/values/execpoint.h"
#include "core/stackfile/globals.h"
#include "core/base/byte_order.h"
#include "core/base/memory.h"
#include "core/stackfile/scrambler.h"

namespace {

// Mac Roman to code page 1252, one row per 16 source bytes from 0x00. The Mac
// characters that 1252 lacks (mathematical signs, ligatures) take control bytes
// 0x0E-0x19 and 0x1B-0x1F; the 1252 characters that Mac Roman lacks come from the
// Mac control bytes 0x01-0x07, 0x0B, 0x0C and 0x0E-0x15.
constexpr uint8_t kMacToIso[256] = {
    0x00, 0x8A, 0x9A, 0xA6, 0xAD, 0xB2, 0xB3, 0xB9, 0x08, 0x09, 0x0A, 0xBC, 0xBD, 0x0D, 0xBE, 0xD0,
    0xD7, 0xDD, 0xDE, 0xF0, 0xFD, 0xFE, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x0E, 0xC6, 0xD8,
    0x0F, 0xB1, 0x10, 0x11, 0xA5, 0xB5, 0x12, 0x13, 0x14, 0x15, 0x16, 0xAA, 0xBA, 0x17, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x18, 0x83, 0x19, 0x1B, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x1C, 0xFF, 0x9F, 0x1D, 0xA4, 0x8B, 0x9B, 0x1E, 0x1F,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0x80, 0xD2, 0xDA, 0xDB, 0xD9, 0x81, 0x88, 0x98, 0xAF, 0x8D, 0x8E, 0x8F, 0xB8, 0x90, 0x9D, 0x9E,
};

// Code page 1252 to Mac Roman, largely the inverse of the table above.
constexpr uint8_t kIsoToMac[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0xAD, 0xB0,
    0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5, 0x1A, 0xC6, 0xD7, 0xDA, 0xDE, 0xDF,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0xF0, 0xF5, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0x01, 0xDC, 0xCE, 0xF9, 0xFA, 0xFB,
    0xFD, 0xD4, 0xD5, 0xD2, 0xD3, 0xA5, 0xD0, 0xD1, 0xF7, 0xAA, 0x02, 0xDD, 0xCF, 0xFE, 0xFF, 0xD9,
    0xCA, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0x03, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0x04, 0xA8, 0xF8,
    0xA1, 0xB1, 0x05, 0x06, 0xAB, 0xB5, 0xA6, 0xE1, 0xFC, 0x07, 0xBC, 0xC8, 0x0B, 0x0C, 0x0E, 0xC0,
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC,
    0x0F, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0x10, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0x11, 0x12, 0xA7,
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95,
    0x13, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0x14, 0x15, 0xD8,
};

// The cast to uint8_t matters where char is signed: byte 0x80 would otherwise index the table at
// -128. Through kMacToIso that byte becomes 0xC4, and kIsoToMac takes 0xC4 back to 0x80.
void translate(char* bytes, uint32_t count, const uint8_t (&table)[256]) {
  for (uint32_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<char>(table[static_cast<uint8_t>(bytes[i])]);
  }
}

// Reads exactly n bytes: a field cut short is a damaged record, so the end of the
// data counts as an error here.
QBIOStatus read_exact(void* buffer, uint32_t n, QBStream* stream) {
  // os_read_file takes the count by reference and changes it to what was read, so it gets a copy.
  uint32_t count = n;
  return os_read_file(buffer, 1, count, stream) == QBIOStatus::kNormal ? QBIOStatus::kNormal : QBIOStatus::kError;
}

QBIOStatus write_bytes(const void* buffer, uint32_t n, QBStream* stream) { return os_write_file(buffer, 1, n, stream); }

// A signed field is stored as the bits of its unsigned twin; `value` is left as it
// was when the read fails.
template <typename Signed, typename Unsigned>
QBIOStatus read_signed(Signed& value, QBStream* stream, QBIOStatus (*read_unsigned)(Unsigned&, QBStream*)) {
  // Left unset on purpose: it is looked at only after a normal status. Unsigned is deduced from
  // the reader passed in, so io_read_u16 makes this a uint16_t, and a stored 0xFFFE comes out as
  // -2.
  Unsigned v;
  const QBIOStatus status = read_unsigned(v, stream);
  if (status == QBIOStatus::kNormal) value = static_cast<Signed>(v);
  return status;
}

// A real is stored as its bytes in memory; `value` is left as it was when the read
// fails.
template <typename Real>
QBIOStatus read_real(Real& value, QBStream* stream) {
  // Reading into a local keeps a partly filled real out of `value`. Unlike the integers, the bytes
  // are not reordered.
  Real v;
  const QBIOStatus status = read_exact(&v, sizeof v, stream);
  if (status == QBIOStatus::kNormal) value = v;
  return status;
}

}  // namespace

// Hands back the status of the platform layer unchanged, where the typed reads turn the end of the
// data into an error.
QBIOStatus io_read(void* buffer, size_t size, uint32_t& count, QBStream* stream) {
  return os_read_file(buffer, size, count, stream);
}

QBIOStatus io_write(const void* buffer, size_t size, uint32_t count, QBStream* stream) {
  return os_write_file(buffer, size, count, stream);
}

bool io_stream_holds(QBStream* stream, uint64_t length) {
  if (stream == nullptr) return false;
  const uint64_t size = os_file_size(stream);
  const uint64_t position = os_tell(stream);
  // Testing the position first keeps the unsigned subtraction from wrapping, and comparing with
  // the remainder avoids a sum that could overflow. With size 100 and position 90, a length of 10
  // passes and 11 does not.
  return position <= size && length <= size - position;
}

QBIOStatus io_read_u8(uint8_t& value, QBStream* stream) {
  uint8_t b;
  const QBIOStatus status = read_exact(&b, 1, stream);
  if (status == QBIOStatus::kNormal) value = b;
  return status;
}

QBIOStatus io_read_i8(int8_t& value, QBStream* stream) { return read_signed(value, stream, io_read_u8); }

QBIOStatus io_read_u16(uint16_t& value, QBStream* stream) {
  uint8_t b[2];
  const QBIOStatus status = read_exact(b, 2, stream);
  // The high byte comes first whatever the machine's own order: 0x01 0x02 reads as 258.
  if (status == QBIOStatus::kNormal) value = read_be16(b);
  return status;
}

QBIOStatus io_read_i16(int16_t& value, QBStream* stream) { return read_signed(value, stream, io_read_u16); }

QBIOStatus io_read_u32(uint32_t& value, QBStream* stream) {
  uint8_t b[4];
  const QBIOStatus status = read_exact(b, 4, stream);
  if (status == QBIOStatus::kNormal) value = read_be32(b);
  return status;
}

QBIOStatus io_read_i32(int32_t& value, QBStream* stream) { return read_signed(value, stream, io_read_u32); }

QBIOStatus io_read_real4(float& value, QBStream* stream) { return read_real(value, stream); }

QBIOStatus io_read_real8(double& value, QBStream* stream) { return read_real(value, stream); }

QBIOStatus io_write_u8(uint8_t value, QBStream* stream) { return write_bytes(&value, 1, stream); }

// The cast keeps the bits, so -2 goes out as 0xFE and io_read_i8 turns it back into -2.
QBIOStatus io_write_i8(int8_t value, QBStream* stream) { return io_write_u8(static_cast<uint8_t>(value), stream); }

QBIOStatus io_write_u16(uint16_t value, QBStream* stream) {
  uint8_t b[2];
  write_be16(b, value);
  return write_bytes(b, 2, stream);
}

QBIOStatus io_write_i16(int16_t value, QBStream* stream) { return io_write_u16(static_cast<uint16_t>(value), stream); }

QBIOStatus io_write_u32(uint32_t value, QBStream* stream) {
  uint8_t b[4];
  write_be32(b, value);
  return write_bytes(b, 4, stream);
}

QBIOStatus io_write_i32(int32_t value, QBStream* stream) { return io_write_u32(static_cast<uint32_t>(value), stream); }

// Written as it lies in memory, which is what read_real expects.
QBIOStatus io_write_real4(float value, QBStream* stream) { return write_bytes(&value, sizeof value, stream); }

QBIOStatus io_write_real8(double value, QBStream* stream) { return write_bytes(&value, sizeof value, stream); }

// With width 1, "abc" is stored as the prefix 4, the three characters and a NUL. The prefix has
// the same byte order as the plain integers, since it is read by the same functions.
QBIOStatus io_read_string(char*& text, QBStream* stream, int width) {
  // Clearing the pointer first makes each early return hand back null. The old pointer is
  // overwritten, not freed, so the caller must not pass one that still owns a buffer.
  text = nullptr;
  uint32_t length = 0;
  QBIOStatus status;
  if (width == 1) {
    uint8_t n = 0;
    status = io_read_u8(n, stream);
    length = n;
  } else if (width == 2) {
    uint16_t n = 0;
    status = io_read_u16(n, stream);
    length = n;
  } else if (width == 4) {
    status = io_read_u32(length, stream);
  } else {
    return QBIOStatus::kNormal;
  }
  // A prefix of 0 means no string and leaves null with a normal status; an empty string has prefix
  // 1 and gets a buffer holding just the NUL.
  if (status != QBIOStatus::kNormal || length == 0) return status;
  // A length claiming more than the stream holds is a damaged record, refused
  // before anything is allocated.
  if (!io_stream_holds(stream, length)) return QBIOStatus::kError;
  // The prefix already counts the terminator, so no extra byte is needed.
  char* buffer = static_cast<char*>(engine_malloc(length));
  if (buffer == nullptr) return QBIOStatus::kError;
  status = read_exact(buffer, length, stream);
  if (status != QBIOStatus::kNormal) {
    engine_delete(buffer);
    return status;
  }
  // The last byte is forced to NUL whatever the file held, so the text ends inside the buffer.
  // Decoding and translation below both leave that byte alone.
  buffer[length - 1] = '\0';
  // Unscrambling has to come before the translation: the scrambled bytes were made from the
  // characters as the writer had them, and translating first would change the input of the
  // decoder.
  if (QBfilekey != nullptr) scramble_decode_keyed(buffer, QBfilekey, length);
  if (QBmacfile) io_mac_to_iso(buffer, length - 1);
  text = buffer;
  return QBIOStatus::kNormal;
}

QBIOStatus io_read_string(QBOwnedText& text, QBStream* stream, int width) {
  char* read = nullptr;
  const QBIOStatus status = io_read_string(read, stream, width);
  // Runs after a failure too. As the raw read then gives null, the owned text ends up empty
  // instead of keeping its old value, unlike the integer reads.
  text.reset(read);
  return status;
}

QBIOStatus io_write_string(const char* text, QBStream* stream, int width) {
  // Lengths are kept in 64 bits so that adding the terminator cannot wrap and the limits below can
  // be compared exactly.
  const uint64_t characters = text != nullptr ? strlen(text) : 0;
  uint64_t length = text != nullptr ? characters + 1 : 0;
  QBIOStatus status;
  if (width == 1) {
    // The cut applies to the length with its NUL. 300 characters give 301, cut to 255: the prefix
    // says 255, and 254 characters and a NUL follow.
    if (length > UINT8_MAX) length = UINT8_MAX;
    status = io_write_u8(static_cast<uint8_t>(length), stream);
  } else if (width == 2) {
    if (length > UINT16_MAX) length = UINT16_MAX;
    status = io_write_u16(static_cast<uint16_t>(length), stream);
  } else if (width == 4) {
    // Width 4 refuses a text that does not fit instead of cutting it, and does so before anything
    // is written.
    if (length > UINT32_MAX) return QBIOStatus::kError;
    status = io_write_u32(static_cast<uint32_t>(length), stream);
  } else {
    return QBIOStatus::kError;
  }
  // A null text is finished here, with the prefix 0 as its whole record.
  if (status != QBIOStatus::kNormal || length == 0) return status;
  // At least 1 was left in `length` by the test above, so this cannot wrap.
  const uint32_t kept = static_cast<uint32_t>(length - 1);
  if (QBfilekey != nullptr) {
    // Only the characters kept are scrambled, so that a cut text reads back whole.
    char* scrambled = scramble_encode_keyed(text, kept, QBfilekey);
    // The prefix is already in the stream at this point, so an error here or below leaves an
    // incomplete record behind.
    if (scrambled == nullptr) return QBIOStatus::kError;
    // Scrambled bytes can include zeros, so the count decides how much is written, not a search
    // for the end. The extra byte is the NUL that the encoder puts after the text.
    status = write_bytes(scrambled, kept + 1, stream);
    engine_delete(scrambled);
    return status;
  }
  // An uncut text brings its own NUL, so one write is enough. In a cut text the byte at `kept` is
  // an ordinary character, and the NUL has to be written separately.
  if (kept == characters) return write_bytes(text, kept + 1, stream);
  status = write_bytes(text, kept, stream);
  if (status != QBIOStatus::kNormal) return status;
  return io_write_u8(0, stream);
}

// Reads a whole chunk, looks for the line feed in it and seeks back over the surplus, so the
// stream must be able to seek. With n = 10 and "ab", a line feed and "cdefgh" ahead, 9 bytes are
// read, the line is "ab", 3 bytes are used and the position moves back by 6.
QBIOStatus io_read_line(char* buffer, uint32_t n, QBStream* stream) {
  if (buffer == nullptr || n == 0) return QBIOStatus::kError;
  // One byte is kept for the NUL. A short read is fine here, as the last line may lack a line
  // feed; `count` then holds what was read.
  uint32_t count = n - 1;
  const QBIOStatus status = os_read_file(buffer, 1, count, stream);
  if (status == QBIOStatus::kError) return QBIOStatus::kError;
  // With n = 1 no byte was asked for, so a count of 0 says nothing about the end of the data; that
  // case falls through and gives an empty line.
  if (count == 0 && n > 1) {
    buffer[0] = '\0';
    return QBIOStatus::kEof;
  }
  const char* feed = static_cast<const char*>(memchr(buffer, '\n', count));
  // Without a line feed the whole chunk is the line, so a line longer than n - 1 bytes comes back
  // in pieces over several calls. A carriage return before the line feed stays in the text.
  const uint32_t line = feed != nullptr ? static_cast<uint32_t>(feed - buffer) : count;
  const uint32_t used = feed != nullptr ? line + 1 : count;
  buffer[line] = '\0';
  // The cast comes before the minus sign because negating the unsigned difference would wrap to a
  // large positive offset.
  if (used < count && os_seek_cur(stream, -static_cast<int64_t>(count - used)) != QBIOStatus::kNormal) {
    return QBIOStatus::kError;
  }
  return QBIOStatus::kNormal;
}

QBIOStatus io_read_rest(QBStream* stream, QBExecPoint& ep) {
  if (stream == nullptr) return QBIOStatus::kError;
  const uint64_t size = os_file_size(stream);
  const uint64_t position = os_tell(stream);
  // A position at or past the end gives 0, and the call then succeeds with the cleared value.
  const uint64_t rest = position < size ? size - position : 0;
  ep.clear();
  if (rest == 0) return QBIOStatus::kNormal;
  // The count below has 32 bits, and a larger remainder would be cut by the cast.
  if (rest > UINT32_MAX) return QBIOStatus::kError;
  char* buffer = ep.getBuffer(rest);
  if (buffer == nullptr) return QBIOStatus::kError;
  uint32_t count = static_cast<uint32_t>(rest);
  // A file that shrank since its size was taken gives what it still holds.
  if (os_read_file(buffer, 1, count, stream) == QBIOStatus::kError) return QBIOStatus::kError;
  // The value is filled in after the read has worked, with the count really read and not the size
  // asked for. No NUL is added here, so the length marks the end.
  ep.text = buffer;
  ep.length = count;
  ep.kind = QB_VALUE_STRING;
  return QBIOStatus::kNormal;
}

// Not every byte survives a round trip: Mac 0x16 and 0xBA both become 0x16, which io_iso_to_mac
// turns into 0xBA.
void io_mac_to_iso(char* bytes, uint32_t count) { translate(bytes, count, kMacToIso); }

void io_iso_to_mac(char* bytes, uint32_t count) { translate(bytes, count, kIsoToMac); }
