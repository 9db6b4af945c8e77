/*
 * Turns text into numbers and numbers back into text. Integers, points and rectangles are read by
 * one bounded field scanner, which moves a cursor so that its caller can tell whether anything was
 * left over. General numbers try that scanner first when the text is short and otherwise go to
 * floating-point parsing. In the other direction, exact whole values take a hand-written digit
 * writer and the rest std::to_chars; both pad to a width and drop needless decimals. Number-format
 * patterns, 80-bit floats and color fractions have converters of their own.
 */
#include "core/values/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/byte_order.h"
#include "core/base/chartable.h"
#include "core/values/execpoint.h"
#include "core/base/memory.h"

namespace {

// Negative values this close to zero print as 0 rather than "-0": ten times the
// double epsilon.
constexpr double kNearZero = 2.220446049250313e-15;
// The formatting buffer always holds the ordinary formats without growing.
constexpr uint64_t kMinFormatBuffer = 384;
// Digits before the point of the largest double.
constexpr uint64_t kMaxIntegerDigits = 309;

// The cast keeps bytes from 128 up from turning negative where char is signed.
bool is_space(char c) { return qb_isspace(static_cast<unsigned char>(c)); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One integer field; the value must lie in low..high.
int64_t scan_field(const char*& cursor, uint32_t& remaining, char delimiter, bool& ok,
                   bool dropFraction, bool convertOctals, int64_t low, int64_t high) {
  ok = false;
  if (remaining == 0) return 0;
  const char* p = cursor;
  const char* end = cursor + remaining;
  bool negative = false;
  uint64_t magnitude = 0;
  // Every exit below goes through here, so the cursor moves on failure too and then stands where
  // scanning stopped. The empty input above returns with the cursor untouched.
  auto finish = [&](bool scanned) {
    cursor = p;
    remaining = static_cast<uint32_t>(end - p);
    ok = scanned;
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  };
  auto skip_space = [&] {
    while (p < end && is_space(*p)) ++p;
  };
  // White space may stand in place of the delimiter.
  auto end_field_at_space = [&] {
    skip_space();
    if (delimiter != 0 && p < end && *p == delimiter) ++p;
  };

  skip_space();
  if (p == end) return finish(false);
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
    if (p == end) return finish(false);
  }
  const char* after_sign = p;
  // The magnitude is gathered without its sign, so the limit depends on it: for 16 bits 32768
  // after a minus, 32767 otherwise. An unsigned target has low 0, so "-1" fails while "-0" passes.
  const uint64_t bound = negative ? static_cast<uint64_t>(-low) : static_cast<uint64_t>(high);
  unsigned base = 10;
  // At least one character must follow the x; a bare "0x" stays decimal and then fails at the x.
  if (*p == '0' && end - p > 2 && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (*p == '0' && convertOctals) {
    // The leading zero selects the base and is skipped, so "017" gives 1 * 8 + 7 = 15, and "0"
    // alone still gives 0.
    base = 8;
    ++p;
  }
  while (p < end) {
    char c = *p;
    unsigned digit;
    if (is_digit(c)) {
      digit = static_cast<unsigned>(c - '0');  // 8 and 9 pass in octal too
    } else if (is_space(c)) {
      end_field_at_space();
      break;
    } else if (delimiter != 0 && c == delimiter) {
      ++p;
      break;
    } else if (c == '.') {
      // A lone point, with or without a sign, is no number.
      if (p == after_sign && end - p == 1) return finish(false);
      ++p;
      // With dropFraction "12.7" reads as 12. Without it just zeros may follow the point: "12.0"
      // is 12, but "12.7" stops at the 7 and fails, which lets util_strtonum go on to the
      // floating-point parser.
      if (dropFraction) {
        while (p < end && is_digit(*p)) ++p;
      } else {
        while (p < end && *p == '0') ++p;
      }
      if (p < end) {
        if (is_space(*p)) {
          end_field_at_space();
        } else if (delimiter != 0 && *p == delimiter) {
          ++p;
        } else {
          return finish(false);
        }
      }
      break;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return finish(false);
    }
    // The magnitude never passes bound, at most 4294967295 for the callers here, so this product
    // cannot overflow 64 bits. Testing next before storing it keeps that true.
    uint64_t next = magnitude * base + digit;
    if (next > bound) return finish(false);
    magnitude = next;
    ++p;
  }
  // Also skips blanks after a delimiter, so trailing white space leaves remaining at 0, which the
  // callers test.
  skip_space();
  return finish(true);
}

// Reads a text that must be one integer and nothing else: with no delimiter, "1 2" scans as 1 but
// leaves the 2 over and fails. The value is written even when the result is false.
template <class T>
bool parse_single(const QBString& text, T& value, bool dropFraction) {
  const char* cursor = text.sptr;
  uint32_t remaining = text.length;
  bool ok;
  int64_t v = scan_field(cursor, remaining, 0, ok, dropFraction, false,
                         std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  value = static_cast<T>(v);
  return ok && remaining == 0;
}

// Comma-separated 16-bit fields; the last takes no delimiter.
bool parse_fields(const QBString& text, int16_t* const* fields, int count) {
  // Fields may be parted by a comma, by white space or by both, so "10,20", "10 20" and "10 , 20"
  // read alike. An empty field before a comma counts as 0, but a missing last field fails.
  const char* cursor = text.sptr;
  uint32_t remaining = text.length;
  for (int i = 0; i < count; ++i) {
    bool ok;
    int64_t v = scan_field(cursor, remaining, i + 1 < count ? ',' : 0, ok, true, false,
                           INT16_MIN, INT16_MAX);
    *fields[i] = static_cast<int16_t>(v);
    // The field is already stored at this point, so after a failure the outputs hold a mixture of
    // new and old values.
    if (!ok) return false;
  }
  return remaining == 0;
}

// The decimal exponent of a number text (digits, point, exponent), enough to tell a
// value too large for a double from one too small.
int64_t decimal_magnitude(const char* p, const char* end) {
  // Counts digits before the point from the first nonzero one, or counts down for zeros right
  // after it, then adds the exponent. "1e400" gives 401 and "0.001e-400" gives -402; the caller
  // needs just the sign of the result.
  int64_t magnitude = 0;
  bool significant = false;
  while (p < end && is_digit(*p)) {
    if (*p != '0') significant = true;
    if (significant) ++magnitude;
    ++p;
  }
  if (p < end && *p == '.') {
    ++p;
    if (!significant) {
      while (p < end && *p == '0') {
        --magnitude;
        ++p;
      }
    }
    while (p < end && is_digit(*p)) ++p;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t exponent = 0;
    while (p < end && is_digit(*p)) {
      // Once the exponent reaches a million further digits are ignored, so a very long one cannot
      // overflow.
      if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

// Sign, digits, point and exponent, converted without the C library's locale; only
// white space may follow.
bool parse_decimal(const char* p, const char* end, double& value) {
  // The text must not be empty, since the first character is read without a check. The sign is
  // taken here because from_chars accepts no plus.
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Keeps out a second sign as well as the words "inf" and "nan", which from_chars would accept.
  if (p == end || !(is_digit(*p) || *p == '.')) return false;
  double v = 0;
  std::from_chars_result r = std::from_chars(p, end, v, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return false;
  // from_chars leaves v unchanged when the result is out of range, so the choice between infinity
  // and zero is made from the text itself.
  if (r.ec == std::errc::result_out_of_range)
    v = decimal_magnitude(p, r.ptr) > 0 ? HUGE_VAL : 0.0;
  value = negative ? -v : v;
  const char* rest = r.ptr;
  while (rest < end && is_space(*rest)) ++rest;
  return rest == end;
}

// Whole numbers up to 2^53 are exact in a double, and so is every integer below.
constexpr double kExactWhole = 9007199254740992.0;

// The range tests come first because casting a double that does not fit int64_t is undefined. NaN
// fails them, and so do the infinities.
bool is_exact_whole(double value) {
  return value >= -kExactWhole && value <= kExactWhole && value == static_cast<double>(static_cast<int64_t>(value));
}

// The number of decimal digits of magnitude (below 10^16).
uint32_t digit_count(uint64_t magnitude) {
  static const uint64_t kPowers[] = {10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u,
                                     1000000000u, 10000000000u, 100000000000u, 1000000000000u,
                                     10000000000000u, 100000000000000u, 1000000000000000u};
  // Zero counts as one digit. The limit of 15 keeps the index inside the table and lets the count
  // end at 16, enough for 2^53.
  uint32_t count = 1;
  while (count <= 15 && magnitude >= kPowers[count - 1]) ++count;
  return count;
}

// The digits of magnitude, written backward so that the last ends before `end`.
void digits_before(char* end, uint64_t magnitude) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Two digits are taken per division: 12345 writes 45, then 23, then the single 1. The caller
  // must have left exactly digit_count bytes before end.
  char* p = end;
  while (magnitude >= 100) {
    const size_t pair = static_cast<size_t>(magnitude % 100) * 2;
    magnitude /= 100;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  }
  if (magnitude >= 10) {
    *--p = kPairs[magnitude * 2 + 1];
    *--p = kPairs[magnitude * 2];
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
}

// The digits of a whole number (an exact one), with the zeros the width pads and the
// forced decimals, as "%0*.*f" and the trimming of zeros give them, NUL-terminated;
// -0 is 0. Its length, or 0 without writing when the text and its NUL need more than
// room bytes.
inline uint32_t write_whole(char* out, uint64_t room, double value, uint16_t width, uint16_t decimals,
                            uint16_t forced) {
  const bool negative = value < 0;
  const uint64_t magnitude = static_cast<uint64_t>(negative ? -value : value);
  const uint64_t count = digit_count(magnitude);
  const uint64_t sign = negative ? 1 : 0;
  // The width is measured against the text with all its decimals, before trimming. For -5 with
  // width 6, decimals 2 and forced 0, full is 5 and pad is 1, so the result is "-05", shorter than
  // the width.
  const uint64_t full = sign + count + (decimals != 0 ? 1 + uint64_t{decimals} : 0);
  const uint64_t pad = width > full ? width - full : 0;
  const uint64_t zeros = decimals != 0 ? std::min(decimals, forced) : 0;
  const uint64_t length = sign + pad + count + (zeros != 0 ? 1 + zeros : 0);
  if (length >= room) return 0;
  char* p = out;
  if (negative) *p++ = '-';
  if (pad != 0) {
    memset(p, '0', static_cast<size_t>(pad));
    p += pad;
  }
  // Steps over the digits first, because digits_before fills them in backward from this end.
  p += count;
  digits_before(p, magnitude);
  if (zeros != 0) {
    *p++ = '.';
    memset(p, '0', static_cast<size_t>(zeros));
    p += zeros;
  }
  *p = '\0';
  return static_cast<uint32_t>(length);
}

// Cuts trailing zeros but keeps `forced` digits after the point. With forced 1, "1.500" becomes
// "1.5"; with forced 0, "2.000" loses its zeros and then the point too, leaving "2". A text
// without a point, such as an infinity, is unchanged.
size_t trim_zeros(char* text, size_t length, uint16_t decimals, uint16_t forced) {
  if (decimals == 0 || length == 0) return length;
  const char* point = static_cast<const char*>(memchr(text, '.', length));
  if (point == nullptr) return length;
  size_t point_at = static_cast<size_t>(point - text);
  size_t keep = point_at + 1 + forced;
  size_t end = length;
  bool removed = false;
  while (end > keep && text[end - 1] == '0') {
    --end;
    removed = true;
  }
  if (removed && end == point_at + 1) end = point_at;
  text[end] = '\0';
  return end;
}

}  // namespace

// After a success the cursor stands past the field and its delimiter, so repeated calls walk
// through a list. The narrowing cast loses nothing because the scan is bounded to the 32-bit
// range.
int32_t util_strtol(const char*& cursor, uint32_t& remaining, char delimiter, bool& ok,
                    bool dropFraction, bool convertOctals) {
  return static_cast<int32_t>(scan_field(cursor, remaining, delimiter, ok, dropFraction,
                                         convertOctals, INT32_MIN, INT32_MAX));
}

// The 16-bit readers drop a fraction, so "12.7" gives 12.
bool util_parse_uint16(const QBString& text, uint16_t& value) {
  return parse_single(text, value, true);
}

bool util_parse_int16(const QBString& text, int16_t& value) {
  return parse_single(text, value, true);
}

// The 32-bit readers refuse a fraction unless it is all zeros: "12.0" gives 12, "12.7" fails.
bool util_parse_int32(const QBString& text, int32_t& value) {
  return parse_single(text, value, false);
}

bool util_parse_uint32(const QBString& text, uint32_t& value) {
  return parse_single(text, value, false);
}

// Exactly two fields are needed; a third is left over and makes the result false.
bool util_parse_point(const QBString& text, int16_t& x, int16_t& y) {
  int16_t* fields[] = {&x, &y};
  return parse_fields(text, fields, 2);
}

bool util_parse_rect(const QBString& text, int16_t& left, int16_t& top, int16_t& right,
                     int16_t& bottom) {
  int16_t* fields[] = {&left, &top, &right, &bottom};
  return parse_fields(text, fields, 4);
}

bool util_strtonum(const QBString& text, double& value, bool convertOctals) {
  // The cheap integer scan first; only short texts may be hexadecimal or octal.
  if (text.length < 10) {
    const char* cursor = text.sptr;
    uint32_t remaining = text.length;
    bool ok;
    // At most nine characters get here, so the 32-bit range is never exceeded: the largest values
    // are 999999999 and 0xFFFFFFF, which is 268435455.
    int32_t v = util_strtol(cursor, remaining, 0, ok, false, convertOctals);
    if (ok) {
      value = v;
      // Leftover text is final here: "1 2" returns false without trying the decimal parser, though
      // value has already been set to 1.
      return remaining == 0;
    }
  }
  if (text.length == 0) return false;
  const char* p = text.sptr;
  const char* end = p + text.length;
  while (p < end && is_space(*p)) ++p;
  if (p == end) return false;
  if (end - p >= 2 && (p[1] == '+' || p[1] == '-')) return false;
  return parse_decimal(p, end, value);
}

// Returns the text's length, or 0 when memory ran out or the conversion failed. The buffer belongs
// to the caller and may be replaced, so pointers into the old one must not be used afterwards.
uint32_t util_format_real(char*& buffer, uint32_t& size, double value, uint16_t width,
                          uint16_t decimals, uint16_t forced) {
  if (value <= 0 && value >= -kNearZero) value = 0.0;  // also turns -0 into 0
  const bool finite = std::isfinite(value);
  // Sized from the longest text the value can give, so no width or decimals overrun.
  uint64_t longest = finite ? 1 + kMaxIntegerDigits + (decimals != 0 ? 1 + uint64_t{decimals} : 0)
                            : 4;
  uint64_t needed = std::max<uint64_t>(width, longest) + 1;
  needed = std::max(needed, kMinFormatBuffer);
  if (buffer == nullptr || size < needed) {
    // The new block is obtained before the old one is freed, so a failed allocation leaves buffer
    // and size as they were. Old contents are not carried over.
    char* fresh = static_cast<char*>(engine_malloc(static_cast<size_t>(needed)));
    if (fresh == nullptr) return 0;
    engine_delete(buffer);
    buffer = fresh;
    size = static_cast<uint32_t>(needed);
  }
  // The buffer holds every text of the value (sized above).
  if (finite && is_exact_whole(value)) return write_whole(buffer, UINT64_MAX, value, width, decimals, forced);
  std::to_chars_result r =
      std::to_chars(buffer, buffer + size - 1, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) {
    buffer[0] = '\0';
    return 0;
  }
  uint32_t n = static_cast<uint32_t>(r.ptr - buffer);
  if (n < width) {
    // Zeros go after the sign; like printf, infinities and NaN are padded with blanks.
    uint32_t pad = width - n;
    // The sign stays in front of the padding: -1.25 with width 8 and decimals 2 is first "-1.25",
    // then "-0001.25".
    uint32_t sign = finite && buffer[0] == '-' ? 1 : 0;
    memmove(buffer + sign + pad, buffer + sign, n - sign);
    memset(buffer + sign, finite ? '0' : ' ', pad);
    n = width;
  }
  buffer[n] = '\0';
  // Never longer than the buffer, which is 32-bit sized.
  return static_cast<uint32_t>(trim_zeros(buffer, n, decimals, forced));
}

// Writes into the caller's array, which must have room for QB_WHOLE_TEXT_MAX bytes. A result of 0
// means nothing was written, because the value is not an exact whole number or its text is too
// long; a written text has at least one digit.
uint32_t util_format_whole(char* out, double value, uint16_t width, uint16_t decimals, uint16_t forced) {
  return is_exact_whole(value) ? write_whole(out, QB_WHOLE_TEXT_MAX, value, width, decimals, forced) : 0;
}

// The text must be NUL-terminated and writable; it is shortened in place.
size_t util_trim_zeros(char* text, uint16_t decimals, uint16_t forced) {
  return trim_zeros(text, strlen(text), decimals, forced);
}

bool util_parse_number_format(const QBString& pattern, uint16_t& width, uint16_t& decimals,
                              uint16_t& forced) {
  // The width is the whole pattern's length, point included. "0.00##" gives width 6, forced 2 and
  // decimals 4, since decimals counts the forced places as well. The outputs are set only on
  // success.
  uint64_t length = pattern.length;
  const char* point =
      length != 0 ? static_cast<const char*>(memchr(pattern.sptr, '.', length)) : nullptr;
  uint64_t w = length;
  uint64_t d = 0;
  uint64_t f = 0;
  if (point != nullptr && point == pattern.sptr + length - 1) {
    w = length - 1;  // a final point does not count
  } else if (point != nullptr) {
    const char* p = point + 1;
    const char* end = pattern.sptr + length;
    // Any character other than # counts as a forced place, not just 0.
    while (p < end && *p != '#') {
      ++f;
      ++p;
    }
    d = f;
    while (p < end && *p == '#') {
      ++d;
      ++p;
    }
  }
  if (w > UINT16_MAX) return false;  // decimals and forced never exceed the width
  width = static_cast<uint16_t>(w);
  decimals = static_cast<uint16_t>(d);
  forced = static_cast<uint16_t>(f);
  return true;
}

// Builds the pattern that util_parse_number_format reads: width 8, decimals 6 and forced 0 give
// "0.######". When the width has no room for the decimals there are no leading zeros, and the
// pattern comes out longer than the width.
bool util_format_number_format(QBExecPoint& ep, uint16_t width, uint16_t decimals,
                               uint16_t forced) {
  if (forced > decimals) forced = decimals;
  uint64_t zeros;
  if (decimals == 0)
    zeros = width;
  else
    zeros = width > decimals + 1 ? uint64_t{width} - decimals - 1 : 0;
  uint64_t total = zeros + (decimals != 0 ? 1 + uint64_t{decimals} : 0);
  // Clearing first means that a zero total, or a buffer that cannot be had, leaves the exec point
  // with empty text.
  ep.clear();
  if (total == 0) return true;
  char* out = ep.getBuffer(total);
  if (out == nullptr) return false;
  char* p = out;
  memset(p, '0', static_cast<size_t>(zeros));
  p += zeros;
  if (decimals != 0) {
    *p++ = '.';
    memset(p, '0', forced);
    p += forced;
    memset(p, '#', decimals - forced);
  }
  ep.text = out;
  ep.length = static_cast<uint32_t>(total);
  ep.kind = QB_VALUE_STRING;
  return true;
}

// Reads a big-endian 80-bit float: a sign bit, a 15-bit exponent with bias 16383, and a 64-bit
// mantissa whose top bit is the integer part.
double util_ieee_extended_to_double(const unsigned char bytes[10]) {
  int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
  uint32_t high = read_be32(bytes + 2);
  uint32_t low = read_be32(bytes + 6);
  double v;
  if (exponent == 0 && high == 0 && low == 0) {
    v = 0.0;
  } else if (exponent == 0x7FFF) {
    // An exponent of all ones gives infinity whatever the mantissa holds.
    v = HUGE_VAL;
  } else {
    int e = exponent - 16383;
    // The mantissa is added in two halves, each scaled by its place. For 1.0, e is 0 and high is
    // 2^31, so the first term is 2^31 * 2^-31 = 1.
    v = std::ldexp(static_cast<double>(high), e - 31) + std::ldexp(static_cast<double>(low), e - 63);
  }
  return (bytes[0] & 0x80) ? -v : v;
}

double util_color_to_double(int32_t value) { return value * (1.0 / 65535.0); }

// Truncates toward zero, so 0.5 scales to 32767.5 and gives 32767.
int32_t util_double_to_color(double value) {
  double scaled = value * 65535.0;
  // NaN fails both comparisons below and would reach the cast, which is undefined for it. The
  // limits are tested before the cast for the same reason.
  if (std::isnan(scaled)) return 0;
  if (scaled >= 2147483647.0) return INT32_MAX;
  if (scaled <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(scaled);
}
