/*
 * Builds a text from a printf-like template in one pass: plain bytes are copied, backslash escapes
 * become bytes, and each "%" directive appends one padded field. DirectiveReader and the
 * evaluation loop share one parameter cursor, so a "*" width or precision uses up a parameter
 * ahead of the value. Output collects in a local builder and reaches the exec point only after the
 * whole template has worked. Every failure of evaluation, a lack of memory included, ends in the
 * same execution error. Parameters left over are not evaluated.
 */
#include "expressions/functions/format.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/base/bytebuilder.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "expressions/base/operands.h"

namespace {

// The most one conversion gives, as for printf, whose count is an int.
constexpr uint64_t kMostPerConversion = INT_MAX;

int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte a backslash escape stands for; `at` is past the backslash and moves past
// the escape.
char escape(const char*& at, const char* end) {
  // The caller makes sure that a byte is left here.
  const unsigned char c = static_cast<unsigned char>(*at++);
  switch (c) {
    case '"': case '\'': case '?': case '\\': return static_cast<char>(c);
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    // Takes one or two hex digits, so "\x41" gives 4 * 16 + 1 = 65, an "A", and a third digit
    // would be plain text. Without a first digit the result is a zero byte.
    case 'x': {
      if (at == end) return 0;
      int value = hex_digit(static_cast<unsigned char>(*at));
      ++at;  // the digit, or the character that should have been one
      if (value < 0) return 0;
      if (at < end && hex_digit(static_cast<unsigned char>(*at)) >= 0) {
        value = value * 16 + hex_digit(static_cast<unsigned char>(*at++));
      }
      return static_cast<char>(value);
    }
    default:
      if (c >= '0' && c <= '9') {
        unsigned value = c - '0';
        // Up to three digits are read in base 8: "\101" gives 64 + 0 + 1 = 65. Values past a byte
        // wrap, so "\777" is 511 and gives 255.
        for (int i = 0; i < 2 && at < end && *at >= '0' && *at <= '9'; ++i) value = value * 8 + static_cast<unsigned>(*at++ - '0');
        return static_cast<char>(value % 256);
      }
      return 0;
  }
}

// One directive as read from the template. The precision counts only with hasPrecision, which
// tells "%.0d" from "%d".
struct Directive {
  bool minus = false;
  bool plus = false;
  bool space = false;
  bool hash = false;
  bool zero = false;
  uint64_t width = 0;
  bool hasPrecision = false;
  uint64_t precision = 0;
  bool half = false;  // "h": a 16-bit integer
  char conversion = 0;
};


// The number rounded half away from zero, when it lies in [low, high].
bool rounded_integer(double number, int64_t low, int64_t high, int64_t& result) {
  // 2.5 gives floor(3.0) = 3, and -2.5 gives ceil(-3.0) = -3.
  const double rounded = number < 0 ? std::ceil(number - 0.5) : std::floor(number + 0.5);
  // The test is negated as a whole so that a NaN, which fails both comparisons, is turned down
  // before the cast.
  if (!(rounded >= static_cast<double>(low) && rounded <= static_cast<double>(high))) return false;
  result = static_cast<int64_t>(rounded);
  return true;
}

// One conversion's pieces: a prefix (sign, "0x"), zeros, the body, and the blanks
// of the width, left or right.
bool append_field(QBByteBuilder& out, const Directive& d, const char* prefix, uint64_t prefix_length,
                  uint64_t zeros, const char* body, uint64_t body_length, bool zero_pad) {
  uint64_t total = prefix_length + zeros + body_length;
  // Padding zeros go between the prefix and the body: -42 with "%06d" has a total of 3, gets 3
  // zeros and becomes "-00042". The "-" flag wins over them and pads with blanks on the right.
  if (zero_pad && !d.minus && total < d.width) {
    zeros += d.width - total;
    total = d.width;
  }
  const uint64_t blanks = total < d.width ? d.width - total : 0;
  // Checked before the first append, so a field that is too long adds nothing.
  if (total + blanks > kMostPerConversion) return false;
  bool too_long;
  // A null for zero blanks is not a failure, hence the test of the count.
  if (!d.minus && out.append(blanks, ' ', too_long) == nullptr && blanks > 0) return false;
  if (!out.appendBytes(prefix, prefix_length, too_long)) return false;
  if (out.append(zeros, '0', too_long) == nullptr && zeros > 0) return false;
  if (!out.appendBytes(body, body_length, too_long)) return false;
  if (d.minus && out.append(blanks, ' ', too_long) == nullptr && blanks > 0) return false;
  return true;
}

bool format_integer(QBByteBuilder& out, const Directive& d, int32_t value) {
  const char c = d.conversion;
  const bool is_signed = c == 'd';
  bool negative = false;
  uint64_t magnitude;
  if (is_signed) {
    // With "h" only the low 16 bits count: 40000 becomes 40000 - 65536 = -25536. The 64-bit v lets
    // even -2147483648 be negated below.
    const int64_t v = d.half ? static_cast<int16_t>(value) : value;
    negative = v < 0;
    magnitude = static_cast<uint64_t>(negative ? -v : v);
  } else {
    // A negative value shows as its two's complement: -1 with "%x" gives "ffffffff", and "ffff"
    // with "h".
    magnitude = d.half ? static_cast<uint16_t>(value) : static_cast<uint32_t>(value);
  }
  const unsigned base = c == 'o' ? 8 : c == 'x' || c == 'X' ? 16 : 10;
  const char* digits = c == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // The longest body is the 11 octal digits of a 32-bit value.
  char body[24];
  uint32_t n = 0;
  // A zero with precision 0 has no digits, as in C, and n stays 0.
  if (!(d.hasPrecision && d.precision == 0 && magnitude == 0)) {
    char reversed[24];
    do {
      // Digits come out lowest first and are turned round below: 26 in base 16 gives "a", then
      // "1", for a body of "1a".
      reversed[n++] = digits[magnitude % base];
      magnitude /= base;
    } while (magnitude != 0);
    for (uint32_t i = 0; i < n; ++i) body[i] = reversed[n - 1 - i];
  }
  // Covers a zero with and without digits; neither gets the "0x" prefix.
  const bool zero_value = n == 0 || (n == 1 && body[0] == '0');
  // The precision is a least count of digits: 42 with "%.5d" has n = 2, so 3 zeros make "00042".
  uint64_t zeros = d.hasPrecision && d.precision > n ? d.precision - n : 0;
  // "#" asks for a leading octal zero, added only when the precision or the body has not given
  // one: 8 becomes "010", while 0 stays "0".
  if (c == 'o' && d.hash && zeros == 0 && (n == 0 || body[0] != '0')) zeros = 1;
  char prefix[2];
  uint64_t prefix_length = 0;
  if (is_signed) {
    if (negative) prefix[prefix_length++] = '-';
    else if (d.plus) prefix[prefix_length++] = '+';
    else if (d.space) prefix[prefix_length++] = ' ';
  } else if ((c == 'x' || c == 'X') && d.hash && !zero_value) {
    prefix[prefix_length++] = '0';
    prefix[prefix_length++] = c;
  }
  // A precision switches the "0" flag off, as in C: 5 with "%08.3d" gives five blanks and "005".
  return append_field(out, d, prefix, prefix_length, zeros, body, n, d.zero && !d.hasPrecision);
}

// The fraction's trailing zeros go, and the point when nothing follows it.
uint64_t strip_zeros(char* text, uint64_t length) {
  const char* point = static_cast<const char*>(memchr(text, '.', static_cast<size_t>(length)));
  // Without a point the zeros belong to the integer, as in "100", and stay.
  if (point == nullptr) return length;
  const char* e = static_cast<const char*>(memchr(text, 'e', static_cast<size_t>(length)));
  const uint64_t mantissa_end = e != nullptr ? static_cast<uint64_t>(e - text) : length;
  uint64_t keep = mantissa_end;
  while (keep > 0 && text[keep - 1] == '0') --keep;
  if (keep > 0 && text[keep - 1] == '.') --keep;
  // The exponent moves down over the removed zeros: "1.500e+10" has its mantissa end at 5 and keep
  // at 3, which gives "1.5e+10".
  memmove(text + keep, text + mantissa_end, static_cast<size_t>(length - mantissa_end));
  return keep + length - mantissa_end;
}

// A point after the first digit run when there is none (the "#" flag).
uint64_t ensure_point(char* text, uint64_t length) {
  if (memchr(text, '.', static_cast<size_t>(length)) != nullptr) return length;
  const char* e = static_cast<const char*>(memchr(text, 'e', static_cast<size_t>(length)));
  const uint64_t at = e != nullptr ? static_cast<uint64_t>(e - text) : length;
  // Makes the text one byte longer in place, so the buffer must have room for it: "1e+20" becomes
  // "1.e+20", and "3" becomes "3.".
  memmove(text + at + 1, text + at, static_cast<size_t>(length - at));
  text[at] = '.';
  return length + 1;
}

bool format_real(QBByteBuilder& out, const Directive& d, double value) {
  const char c = d.conversion;
  const bool upper = c == 'E' || c == 'G';
  // signbit also sees the sign of a negative zero, which a comparison with 0 would miss. The
  // digits are made from the magnitude, and append_field puts the sign ahead of any padding zeros.
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  const uint64_t precision = d.hasPrecision ? d.precision : 6;
  // Room for the longest text: every integer digit of a double, the point, the
  // precision's digits, an exponent and the point "#" may add.
  const uint64_t size = precision + 340;
  // This also keeps the precision within int for the casts below.
  if (size > kMostPerConversion) return false;
  char small[512];
  char* body = small;
  // A precision up to 172 fits the stack buffer (172 + 340 = 512); a larger one takes an engine
  // block.
  if (size > sizeof small) {
    body = static_cast<char*>(engine_malloc(static_cast<size_t>(size)));
    if (body == nullptr) return false;
  }
  // Frees an engine block on every return below and leaves the stack buffer alone.
  struct Release {
    char* block;
    char* small;
    ~Release() {
      if (block != small) engine_delete(block);
    }
  } release{body, small};

  uint64_t n = 0;
  const bool finite = std::isfinite(magnitude);
  if (!finite) {
    const char* word = std::isnan(magnitude) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    memcpy(body, word, 3);
    n = 3;
  } else {
    std::to_chars_result r;
    char* end = body + size;
    const int p = static_cast<int>(precision);
    if (c == 'f') {
      r = std::to_chars(body, end, magnitude, std::chars_format::fixed, p);
    } else if (c == 'e' || c == 'E') {
      r = std::to_chars(body, end, magnitude, std::chars_format::scientific, p);
    } else {
      // The style of printf's %g: scientific when the exponent is below -4 or not
      // below the precision, else fixed, with the precision counting all digits.
      const int64_t digits = precision == 0 ? 1 : static_cast<int64_t>(precision);
      int64_t exponent = 0;
      if (magnitude != 0) {
        // A trial run finds the exponent after rounding, which can differ from the value's own:
        // 9.99 with "%.2g" rounds to "1.0e+01", so the exponent is 1 and the result is "10".
        r = std::to_chars(body, end, magnitude, std::chars_format::scientific, static_cast<int>(digits - 1));
        if (r.ec != std::errc()) return false;
        const char* e = static_cast<const char*>(memchr(body, 'e', static_cast<size_t>(r.ptr - body)));
        // from_chars accepts a minus sign but no plus, so a "+" is stepped over.
        std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
      }
      if (digits > exponent && exponent >= -4) {
        // The digits ahead of the point use up part of the precision: 1234.5 with six digits has
        // exponent 3, so 6 - 1 - 3 = 2 decimals give "1234.50", later stripped to "1234.5". At
        // 1234567 the exponent 6 reaches the precision, and the other branch gives "1.23457e+06".
        r = std::to_chars(body, end, magnitude, std::chars_format::fixed, static_cast<int>(digits - 1 - exponent));
      } else {
        r = std::to_chars(body, end, magnitude, std::chars_format::scientific, static_cast<int>(digits - 1));
      }
    }
    if (r.ec != std::errc()) return false;
    n = static_cast<uint64_t>(r.ptr - body);
    if (c == 'g' || c == 'G') {
      if (!d.hash) n = strip_zeros(body, n);
    }
    if (d.hash) n = ensure_point(body, n);
    // The letter is raised last, because strip_zeros and ensure_point look for a small "e".
    if (upper) {
      for (uint64_t i = 0; i < n; ++i) {
        if (body[i] == 'e') body[i] = 'E';
      }
    }
  }
  char sign[1];
  uint64_t sign_length = 0;
  if (negative) sign[sign_length++] = '-';
  else if (d.plus) sign[sign_length++] = '+';
  else if (d.space) sign[sign_length++] = ' ';
  // Infinities and NaNs are padded with blanks even under the "0" flag.
  return append_field(out, d, sign, sign_length, 0, body, n, d.zero && finite);
}

// Reads a directive's flags, width, precision and length from `at` (past the "%")
// up to its conversion character; a "*" takes the next parameter. False at a
// parameter that is missing or no number, or a count past what one conversion holds.
class DirectiveReader {
 public:
  DirectiveReader(QBParameter*& next, QBExecPoint& value) : next_(next), value_(value) {}

  bool read(const char*& at, const char* end, Directive& d) {
    // Flags may come in any order and repeat. A zero is a flag only here, ahead of the width: in
    // "%010d" the first 0 sets the flag and the width is 10.
    for (; at < end; ++at) {
      if (*at == ' ') d.space = true;
      else if (*at == '#') d.hash = true;
      else if (*at == '+') d.plus = true;
      else if (*at == '-') d.minus = true;
      else if (*at == '0') d.zero = true;
      else break;
    }
    if (at < end && *at == '*') {
      ++at;
      int64_t width;
      if (!nextInteger(INT32_MIN, INT32_MAX, width)) return false;
      // A negative width from a parameter means left alignment, as in C: -8 gives the "-" flag and
      // width 8.
      if (width < 0) {
        d.minus = true;
        width = -width;
      }
      d.width = static_cast<uint64_t>(width);
    } else if (!digits(at, end, d.width)) {
      return false;
    }
    if (at < end && *at == '.') {
      ++at;
      d.hasPrecision = true;
      if (at < end && *at == '*') {
        ++at;
        int64_t precision;
        if (!nextInteger(INT32_MIN, UINT32_MAX, precision)) return false;
        // A negative precision wraps to a number above the limit, so the check below turns it
        // down: -1 becomes 4294967295.
        d.precision = static_cast<uint32_t>(precision);
      } else if (!digits(at, end, d.precision)) {
        return false;
      }
    }
    if (d.width > kMostPerConversion || d.precision > kMostPerConversion) return false;
    // "l" is skipped without effect, since integers are formatted from 32 bits anyway.
    for (; at < end && (*at == 'l' || *at == 'h'); ++at) {
      if (*at == 'h') d.half = true;
    }
    // A template that ends inside a directive, such as "50%", fails; a percent sign itself is
    // written "%%".
    if (at == end) return false;
    d.conversion = *at++;
    if (d.conversion == 'i') d.conversion = 'd';
    return true;
  }

  // The next parameter's value in `value`.
  bool nextValue() {
    // Running out of parameters fails just as a bad one does.
    if (next_ == nullptr || next_->eval(value_) == QBEvalStatus::kError) return false;
    next_ = next_->next;
    return true;
  }

  bool nextInteger(int64_t low, int64_t high, int64_t& result) {
    double number;
    return nextValue() && operand_number_or_zero(value_, number) && rounded_integer(number, low, high, result);
  }

 private:
  static bool digits(const char*& at, const char* end, uint64_t& count) {
    // No digits give a count of 0 and succeed, as a width or precision may be left out.
    count = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) {
      count = count * 10 + static_cast<uint64_t>(*at - '0');
      // Testing after each digit keeps the count far from overflowing 64 bits, however long the
      // run of digits.
      if (count > kMostPerConversion) return false;
    }
    return true;
  }

  // A reference to the caller's cursor, so that each value taken here moves it there too; the
  // caller's variable must outlive the reader.
  QBParameter*& next_;
  // Overwritten by each parameter, so a text in it must be used before the next one is read.
  QBExecPoint& value_;
};

}  // namespace

QBFormat::~QBFormat() { QBParameter::deleteList(params_); }

QBParseResult QBFormat::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  // A backslash in a quoted literal escapes the next character, so that a template
  // may hold a backslash and a quote.
  sp.setEscapes(true);
  const QBParseResult read = getParamList(sp, params_);
  // Switched off before the result is looked at, so a failed parse does not leave escapes on for
  // the rest of the script.
  sp.setEscapes(false);
  // At least the template must be there; the evaluation uses params_ without a null test.
  if (read == QBParseResult::kFailed || params_ == nullptr) return parseFailed(sp, QB_PE_FORMAT_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBFormat::eval(QBExecPoint& ep) {
  auto fail = [&] {
    QBexecerrors.addExec(QB_EE_FORMAT_NOT_A_NUMBER, line_, column_);
    return QBEvalStatus::kError;
  };
  // The template has its own exec point, because at and end point into its text while the
  // parameters are evaluated into another.
  QBExecPoint format;
  format.settingsFrom(ep);
  if (params_->eval(format) == QBEvalStatus::kError || !operand_own_text(format)) return fail();
  const char* at = format.text;
  const char* end = format.text + format.length;
  QBByteBuilder out;
  QBExecPoint value;
  value.settingsFrom(ep);
  // The first parameter is the template, so the values start at the second.
  QBParameter* next = params_->next;
  DirectiveReader reader(next, value);
  bool too_long;
  while (at < end) {
    const char* plain = at;
    while (at < end && *at != '%' && *at != '\\') ++at;
    if (!out.appendBytes(plain, static_cast<uint64_t>(at - plain), too_long)) return fail();
    if (at == end) break;
    if (*at == '\\') {
      ++at;
      // A backslash that ends the template stands for itself.
      const char byte = at == end ? '\\' : escape(at, end);
      if (out.append(1, byte, too_long) == nullptr) return fail();
      continue;
    }
    // Past the "%": a second one is a plain percent sign and takes no parameter.
    ++at;
    if (at < end && *at == '%') {
      ++at;
      if (out.append(1, '%', too_long) == nullptr) return fail();
      continue;
    }
    Directive d;
    if (!reader.read(at, end, d)) return fail();
    bool done;
    switch (d.conversion) {
      case 'd':
      case 'o':
      case 'u':
      case 'x':
      case 'X': {
        int64_t integer;
        done = reader.nextInteger(INT32_MIN, INT32_MAX, integer) &&
               format_integer(out, d, static_cast<int32_t>(integer));
        break;
      }
      case 'c': {
        int64_t integer;
        done = reader.nextInteger(INT32_MIN, INT32_MAX, integer);
        if (done) {
          // Only the low byte counts: 321 gives 321 - 256 = 65, an "A".
          const char byte = static_cast<char>(integer & 0xFF);
          done = append_field(out, d, nullptr, 0, 0, &byte, 1, false);
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        double number;
        done = reader.nextValue() && operand_number_or_zero(value, number) && format_real(out, d, number);
        break;
      }
      case 's': {
        done = reader.nextValue() && operand_text(value);
        if (done) {
          uint64_t n = value.length;
          // The precision cuts a text and is counted in bytes: "abcdef" with "%.3s" gives "abc".
          if (d.hasPrecision && d.precision < n) n = d.precision;
          done = append_field(out, d, nullptr, 0, 0, value.text, n, false);
        }
        break;
      }
      // An unknown conversion letter fails the whole call.
      default: done = false; break;
    }
    if (!done) return fail();
  }
  if (ep.ownsArray) ep.clear();
  // An empty result is the cleared value, with no copy made.
  if (out.length() == 0) {
    ep.clear();
    return QBEvalStatus::kOk;
  }
  if (!ep.copyString(out.text(), out.length())) return fail();
  return QBEvalStatus::kOk;
}
