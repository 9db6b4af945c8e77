// The stack-file primitives: fixed-width integers stored big-endian, reals in host
// order, and strings with a length prefix of 1, 2 or 4 bytes that counts their
// terminating NUL (0: no string). Strings pass through the scrambler while a
// protected stack is read or written (QBfilekey) and are translated from Mac Roman
// while a stack written on a Macintosh is read (QBmacfile).
//
// Statuses: kEof only from io_read and io_read_line, which say how much was read. A
// typed read that cannot be completed is kError: a field cut short means a damaged
// record. Every length read from a stream is checked against what
// the stream still holds before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory.h"
#include "platform/stream.h"

class QBExecPoint;

QBIOStatus io_read(void* buffer, size_t size, uint32_t& count, QBStream* stream);
QBIOStatus io_write(const void* buffer, size_t size, uint32_t count, QBStream* stream);

// Whether the stream still holds at least `length` bytes after its position.
bool io_stream_holds(QBStream* stream, uint64_t length);

// On failure the value is left as it was.
QBIOStatus io_read_u8(uint8_t& value, QBStream* stream);
QBIOStatus io_read_i8(int8_t& value, QBStream* stream);
QBIOStatus io_read_u16(uint16_t& value, QBStream* stream);
QBIOStatus io_read_i16(int16_t& value, QBStream* stream);
QBIOStatus io_read_u32(uint32_t& value, QBStream* stream);
QBIOStatus io_read_i32(int32_t& value, QBStream* stream);
QBIOStatus io_read_real4(float& value, QBStream* stream);
QBIOStatus io_read_real8(double& value, QBStream* stream);

QBIOStatus io_write_u8(uint8_t value, QBStream* stream);
QBIOStatus io_write_i8(int8_t value, QBStream* stream);
QBIOStatus io_write_u16(uint16_t value, QBStream* stream);
QBIOStatus io_write_i16(int16_t value, QBStream* stream);
QBIOStatus io_write_u32(uint32_t value, QBStream* stream);
QBIOStatus io_write_i32(int32_t value, QBStream* stream);
QBIOStatus io_write_real4(float value, QBStream* stream);
QBIOStatus io_write_real8(double value, QBStream* stream);

// `text` becomes a new NUL-terminated buffer (engine allocator, owned by the caller)
// or null for no string; it is null after every failure. A width other than 1, 2 or
// 4 reads nothing and gives no string.
QBIOStatus io_read_string(char*& text, QBStream* stream, int width);
// As above into an owned text, which gives back the text it held.
QBIOStatus io_read_string(QBOwnedText& text, QBStream* stream, int width);
// Writes `text` (null: no string). Widths 1 and 2 hold at most 254 and 65,534
// characters: a longer text is written cut to that many and a NUL. A width other
// than 1, 2 or 4 writes nothing and fails.
QBIOStatus io_write_string(const char* text, QBStream* stream, int width);

// Reads a line of at most n - 1 bytes into `buffer`, NUL-terminated and without its
// line feed, and leaves the stream just after the line feed (or the bytes taken).
// kEof when the stream had no byte left, kError on a read or positioning error.
QBIOStatus io_read_line(char* buffer, uint32_t n, QBStream* stream);

// The exec point's value becomes the bytes from the stream's position to its end
// (a string). kError on a read error or when memory runs out.
QBIOStatus io_read_rest(QBStream* stream, QBExecPoint& ep);

// In-place translation between Mac Roman and Windows code page 1252.
void io_mac_to_iso(char* bytes, uint32_t count);
void io_iso_to_mac(char* bytes, uint32_t count);
