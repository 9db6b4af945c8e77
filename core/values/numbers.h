// Conversions between script text and numbers: the integer field scanner behind
// property values, the general text-to-number conversion, the number formatter of
// the exec point and the numberFormat pattern. Nothing here depends on the C
// library's locale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/qbstring.h"

class QBExecPoint;

// Scans one integer field at cursor and leaves cursor and remaining after it (and
// after the white space that follows), so the next field can be scanned by another
// call. White space may stand in place of the delimiter (0 = none). After a point,
// dropFraction skips all digits; otherwise only zeros may follow it. "0x" starts a
// hexadecimal field; with convertOctals a leading "0" an octal one. A field whose
// value does not fit a signed 32-bit integer fails. On failure ok is clear and the
// result is the value read so far.
int32_t util_strtol(const char*& cursor, uint32_t& remaining, char delimiter, bool& ok,
                    bool dropFraction, bool convertOctals);

// Whole-text wrappers: each succeeds only when every field scanned, the value fits
// the target and no character is left. Each output is written as soon as its field
// has been read, so on failure the outputs hold partial values.
bool util_parse_uint16(const QBString& text, uint16_t& value);
bool util_parse_int16(const QBString& text, int16_t& value);
bool util_parse_int32(const QBString& text, int32_t& value);
bool util_parse_uint32(const QBString& text, uint32_t& value);
bool util_parse_point(const QBString& text, int16_t& x, int16_t& y);
bool util_parse_rect(const QBString& text, int16_t& left, int16_t& top, int16_t& right,
                     int16_t& bottom);

// Text to number. Texts shorter than 10 characters are first tried as integers (so
// "0x1F" and, with convertOctals, "017" are numbers there); otherwise decimal only:
// sign, digits, point and exponent, with white space around. A magnitude past the
// double range gives an infinity, one below it zero. On failure value may still have
// been written.
bool util_strtonum(const QBString& text, double& value, bool convertOctals);

// Formats value as "%0*.*f" with width and decimals, then trims trailing zeros down
// to the forced decimals. The buffer is replaced when it is smaller than 384 bytes
// or than the text needs; the text is NUL-terminated. Returns its length, or 0 when
// memory ran out (a formatted number is never empty); the old buffer then stays.
uint32_t util_format_real(char*& buffer, uint32_t& size, double value, uint16_t width,
                          uint16_t decimals, uint16_t forced);

// The text util_format_real gives a whole number of magnitude up to 2^53, written to
// out (room for QB_WHOLE_TEXT_MAX bytes) with a NUL after it, without the general
// steps; 0 when the value is no such number or its text (leading zeros of a wide
// format, forced decimals) does not fit, so that the caller takes the general way.
inline constexpr uint32_t QB_WHOLE_TEXT_MAX = 32;
uint32_t util_format_whole(char* out, double value, uint16_t width, uint16_t decimals, uint16_t forced);

// Removes trailing zeros after the point of a NUL-terminated text, keeping the first
// forced digits; a point left without digits goes too. Returns the new length.
size_t util_trim_zeros(char* text, uint16_t decimals, uint16_t forced);

// Reads a numberFormat pattern ("0" characters, an optional ".", forced "0"
// characters, then "#" characters) into width, decimals and forced. False, and the
// outputs untouched, when a count does not fit 16 bits.
bool util_parse_number_format(const QBString& pattern, uint16_t& width, uint16_t& decimals,
                              uint16_t& forced);
// Writes the pattern that reads back to the same three numbers as the exec point's
// value (kind string). False when memory ran out.
bool util_format_number_format(QBExecPoint& ep, uint16_t width, uint16_t decimals,
                               uint16_t forced);

// An 80-bit IEEE extended number, big-endian (sample rates in AIFF headers).
double util_ieee_extended_to_double(const unsigned char bytes[10]);

// Fixed-point scale factors of object records: 65,535 stands for 1.0.
double util_color_to_double(int32_t value);
// Truncates toward zero; values past the 32-bit range are clamped, NaN gives 0.
int32_t util_double_to_color(double value);
