/*
 * Packs values into a byte string and unpacks them again, both steered by a format text of letters
 * with an optional count or '*'. Both directions read the format through binary_format_item and
 * share number_width, which keeps their field sizes in step. Encoding takes one parameter after
 * another into a byte builder and touches the caller's QBExecPoint only after all items have
 * worked. Decoding moves a position through the data, stores into the variables given as
 * parameters and returns how many values it stored. Parsing must have succeeded first, as
 * evaluation follows params_ unchecked.
 */
#include "expressions/functions/binary.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/base/bytebuilder.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "expressions/base/operands.h"

namespace {


int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes of a number field: 0 for letters that are no number.
uint32_t number_width(char letter) {
  switch (letter) {
    case 'c': case 'C': return 1;
    case 's': case 'S': case 'n': return 2;
    case 'i': case 'I': case 'N': case 'f': return 4;
    case 'd': return 8;
    default: return 0;
  }
}


// The number rounded half away from zero, as its low 32 bits.
uint32_t integer_bits(double number) {
  // 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3. The number must be finite, since fmod
  // of an infinity is NaN; encode refuses such values for integer fields.
  const double rounded = number < 0 ? std::ceil(number - 0.5) : std::floor(number + 0.5);
  // Large numbers wrap instead of being clamped, and this happens before the cast because casting
  // an out-of-range double to uint32_t is undefined. -1 stays -1 through fmod, then becomes
  // 4294967295.
  double low = std::fmod(rounded, 4294967296.0);
  if (low < 0) low += 4294967296.0;
  return static_cast<uint32_t>(low);
}

// Needs room for number_width(letter) bytes at the target. Bytes go out lowest first except for
// 'n' and 'N': 258 is written as 2, 1 for 's' and as 1, 2 for 'n'. A narrow integer field keeps
// just the low bytes, so 65537 in an 's' field is stored as 1.
void put_number(unsigned char* at, char letter, double number) {
  uint64_t bits;
  uint32_t width = number_width(letter);
  bool big_endian = letter == 'n' || letter == 'N';
  if (letter == 'f') {
    // Beyond the float range the field holds an infinity of the sign.
    const float single = number > FLT_MAX ? INFINITY : number < -FLT_MAX ? -INFINITY : static_cast<float>(number);
    uint32_t b;
    memcpy(&b, &single, sizeof b);
    bits = b;
  } else if (letter == 'd') {
    memcpy(&bits, &number, sizeof bits);
  } else {
    bits = integer_bits(number);
  }
  for (uint32_t i = 0; i < width; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bits >> (8 * i));
    at[big_endian ? width - 1 - i : i] = byte;
  }
}

// Reverses put_number's byte order. The casts give 'c', 's' and 'i' their sign, while the other
// integer letters fall to the default and read as unsigned: the byte 0xFF is -1 for 'c' and 255
// for 'C'.
double get_number(const unsigned char* at, char letter) {
  const uint32_t width = number_width(letter);
  const bool big_endian = letter == 'n' || letter == 'N';
  uint64_t bits = 0;
  for (uint32_t i = 0; i < width; ++i) {
    bits |= static_cast<uint64_t>(at[big_endian ? width - 1 - i : i]) << (8 * i);
  }
  switch (letter) {
    case 'c': return static_cast<int8_t>(bits);
    case 's': return static_cast<int16_t>(bits);
    case 'i': return static_cast<int32_t>(bits);
    case 'f': {
      float single;
      const uint32_t b = static_cast<uint32_t>(bits);
      memcpy(&single, &b, sizeof single);
      return single;
    }
    case 'd': {
      double value;
      memcpy(&value, &bits, sizeof value);
      return value;
    }
    default: return static_cast<double>(bits);
  }
}

// The format's text up to its first zero byte.
QBString format_text(const QBExecPoint& format) {
  // The length test keeps memchr away from an empty value, whose text pointer may not be usable.
  const void* zero = format.length > 0 ? memchr(format.text, 0, format.length) : nullptr;
  const uint32_t n = zero != nullptr ? static_cast<uint32_t>(static_cast<const char*>(zero) - format.text)
                                     : format.length;
  return QBString(format.text, n);
}

}  // namespace

// Reads one item and leaves the position just behind it: "a12n" gives letter a with count 12, then
// letter n. Any character passes as a letter, so callers must refuse unknown ones. False means
// only that the format has ended; an oversized count returns true with overflow set.
bool binary_format_item(const char*& at, const char* end, QBBinaryItem& item, bool& overflow) {
  overflow = false;
  if (at >= end) return false;
  item = QBBinaryItem();
  item.letter = *at++;
  if (at < end && *at == '*') {
    item.all = true;
    ++at;
  } else if (at < end && *at >= '0' && *at <= '9') {
    item.count = 0;
    while (at < end && *at >= '0' && *at <= '9') {
      item.count = item.count * 10 + static_cast<uint64_t>(*at++ - '0');
      // 4294967296 is the first count to trip this. Pinning the count keeps the next
      // multiplication by ten within 64 bits, and the flag stays set for the remaining digits.
      if (item.count > UINT32_MAX) overflow = true;
      if (overflow) item.count = UINT32_MAX;  // stays bounded while the digits are read
    }
  }
  return true;
}

QBBinaryencode::~QBBinaryencode() { QBParameter::deleteList(params_); }

QBParseResult QBBinaryencode::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  // The format parameter is required here because encode uses params_ without a test. Too few
  // values for the format only show during evaluation.
  if (getParamList(sp, params_) == QBParseResult::kFailed || params_ == nullptr) return parseFailed(sp, QB_PE_BINARYENCODE_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBBinaryencode::eval(QBExecPoint& ep) { return encode(ep) ? QBEvalStatus::kOk : QBEvalStatus::kError; }

bool QBBinaryencode::encode(QBExecPoint& ep) {
  QBExecPoint format;
  format.settingsFrom(ep);
  if (params_->eval(format) == QBEvalStatus::kError || !operand_own_text(format)) {
    QBexecerrors.addExec(QB_EE_BINARYENCODE_FORMAT, line_, column_);
    return false;
  }
  const QBString text = format_text(format);
  const char* at = text.sptr;
  const char* end = text.sptr + text.length;
  QBByteBuilder out;
  QBExecPoint value;
  value.settingsFrom(ep);
  QBParameter* next = params_->next;
  // The error of an item, with the value's text where the value is at fault.
  auto fail = [&](QBExecError code, bool with_text) {
    QBexecerrors.add(code, line_, column_, with_text ? value.getString() : QBString());
    return false;
  };
  QBBinaryItem item;
  bool overflow;
  while (binary_format_item(at, end, item, overflow)) {
    if (overflow) return fail(QB_EE_BINARYENCODE_BAD_HEX, false);
    // A zero count writes nothing and steps over its value without evaluating it. '@' is exempt
    // and goes on to the error for unknown letters.
    if (!item.all && item.count == 0 && item.letter != '@') {
      if (next != nullptr) next = next->next;
      continue;
    }
    if (next == nullptr || next->eval(value) == QBEvalStatus::kError) return fail(QB_EE_BINARYENCODE_MISSING, false);
    next = next->next;
    const char letter = item.letter;
    bool too_long = false;
    unsigned char* field = nullptr;
    switch (letter) {
      case 'a':
      case 'A':
      case 'b':
      case 'B':
      case 'h':
      case 'H':
      case 'x': {
        if (!operand_text(value)) return fail(QB_EE_OUT_OF_MEMORY, false);
        const uint64_t n = item.all ? value.length : item.count;
        // Rounds up to whole bytes: 10 binary digits take (10 + 7) / 8 = 2 bytes and 3 hex digits
        // take (3 + 1) / 2 = 2. The digits are or-ed in below, so the new bytes have to start as
        // zeros.
        const uint64_t bytes = letter == 'b' || letter == 'B' ? (n + 7) / 8
                               : letter == 'h' || letter == 'H' ? (n + 1) / 2
                                                                : n;
        field = reinterpret_cast<unsigned char*>(out.append(bytes, 0, too_long));
        if (field == nullptr) return fail(too_long ? QB_EE_BINARYENCODE_BAD_HEX : QB_EE_OUT_OF_MEMORY, false);
        // Longer text is cut and shorter text leaves the rest of the field as padding: "abc"
        // becomes "ab" under A2 and "abc" with two spaces under A5.
        const uint64_t used = n < value.length ? n : value.length;
        const unsigned char* source = reinterpret_cast<const unsigned char*>(value.text);
        if (letter == 'a' || letter == 'A') {
          if (used > 0) memcpy(field, source, static_cast<size_t>(used));
          if (letter == 'A') memset(field + used, ' ', static_cast<size_t>(n - used));
        } else if (letter == 'b' || letter == 'B') {
          for (uint64_t i = 0; i < used; ++i) {
            if (source[i] != '0' && source[i] != '1') return fail(QB_EE_BINARYENCODE_BAD_HEX, true);
            if (source[i] == '1') {
              // 'b' fills a byte from its lowest bit and 'B' from its highest, so "101" gives 0x05
              // or 0xA0.
              field[i / 8] |= static_cast<unsigned char>(letter == 'b' ? 1u << (i % 8) : 0x80u >> (i % 8));
            }
          }
        } else if (letter == 'h' || letter == 'H') {
          for (uint64_t i = 0; i < used; ++i) {
            const int digit = hex_value(source[i]);
            if (digit < 0) return fail(QB_EE_BINARYENCODE_BAD_HEX, true);
            // 'H' puts the first digit of a pair in the high half and 'h' in the low half: "1f"
            // gives 0x1F or 0xF1.
            const bool high = (i % 2 == 0) == (letter == 'H');
            field[i / 2] |= static_cast<unsigned char>(high ? digit << 4 : digit);
          }
        }
        break;
      }
      default: {
        const uint32_t width = number_width(letter);
        if (width == 0) return fail(QB_EE_BINARYENCODE_BAD_HEX, false);
        // For numbers '*' means a single value. The first value was evaluated before the switch,
        // so only later rounds fetch another parameter.
        const uint64_t total = item.all ? 1 : item.count;
        for (uint64_t k = 0; k < total; ++k) {
          if (k > 0) {
            if (next == nullptr || next->eval(value) == QBEvalStatus::kError) return fail(QB_EE_BINARYENCODE_MISSING, false);
            next = next->next;
          }
          double number;
          // An integer field has no room for an infinity.
          const bool floating = letter == 'f' || letter == 'd';
          if (!operand_number_or_zero(value, number) || (!floating && !std::isfinite(number))) {
            if (value.kind == QB_VALUE_NUMBER) value.numberToString();
            return fail(QB_EE_BINARYENCODE_BAD_HEX, value.kind == QB_VALUE_STRING || value.kind == QB_VALUE_BOTH);
          }
          field = reinterpret_cast<unsigned char*>(out.append(width, 0, too_long));
          if (field == nullptr) return fail(too_long ? QB_EE_BINARYENCODE_BAD_HEX : QB_EE_OUT_OF_MEMORY, false);
          put_number(field, letter, number);
        }
        break;
      }
    }
  }
  if (ep.ownsArray) ep.clear();
  if (out.length() == 0) {
    ep.clear();
    return true;
  }
  if (!ep.copyString(out.text(), out.length())) return fail(QB_EE_OUT_OF_MEMORY, false);
  return true;
}

QBBinarydecode::~QBBinarydecode() { QBParameter::deleteList(params_); }

QBParseResult QBBinarydecode::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  if (getParamList(sp, params_) == QBParseResult::kFailed || params_ == nullptr) return parseFailed(sp, QB_PE_BINARYDECODE_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBBinarydecode::eval(QBExecPoint& ep) {
  auto fail = [&](QBExecError code) {
    QBexecerrors.addExec(code, line_, column_);
    return QBEvalStatus::kError;
  };
  // The format and the data are copies of their own: storing into a variable may
  // change the text either came from.
  QBExecPoint format;
  format.settingsFrom(ep);
  if (params_->eval(format) == QBEvalStatus::kError || !operand_own_text(format)) return fail(QB_EE_BINARYENCODE_NOT_A_NUMBER);
  QBExecPoint data;
  data.settingsFrom(ep);
  QBParameter* source = params_->next;
  if (source == nullptr || source->eval(data) == QBEvalStatus::kError || !operand_own_text(data)) return fail(QB_EE_BINARYDECODE_DATA);
  const QBString text = format_text(format);
  const char* at = text.sptr;
  const char* end = text.sptr + text.length;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.text);
  const uint64_t size = data.length;
  uint64_t pos = 0;
  uint32_t stored = 0;
  QBParameter* next = source->next;
  QBBinaryItem item;
  bool overflow;
  // Stops as soon as the data is used up, so later format items are not even checked. Empty data
  // therefore stores nothing and returns 0.
  while (pos < size && binary_format_item(at, end, item, overflow)) {
    if (overflow) return fail(QB_EE_BINARYENCODE_BAD_LETTER);
    const char letter = item.letter;
    // Unlike in encode, an item with a zero count leaves the parameter position where it is.
    if (!item.all && item.count == 0 && letter != '@') continue;
    QBVariable* variable = nullptr;
    // 'x' needs no variable, yet the step at the end of the loop still passes over one parameter
    // for it.
    if (letter != 'x' && (next == nullptr || (variable = next->getVariable()) == nullptr)) return fail(QB_EE_BINARYDECODE_NOT_A_VARIABLE);
    const uint64_t remaining = size - pos;
    switch (letter) {
      case 'a':
      case 'A': {
        const uint64_t n = item.all ? remaining : item.count;
        // An item too long for the remaining data changes neither its variable nor the position.
        // With 3 bytes and "a5a2", the second variable gets the first two bytes.
        if (n > remaining) break;
        uint64_t kept = n;
        // Trimming shortens only what is stored. The position still moves by n, so the next field
        // starts in the right place.
        if (letter == 'A') {
          while (kept > 0 && (bytes[pos + kept - 1] == ' ' || bytes[pos + kept - 1] == 0)) --kept;
        }
        if (!variable->setString(QBString(data.text + pos, static_cast<uint32_t>(kept)))) return fail(QB_EE_OUT_OF_MEMORY);
        pos += n;
        ++stored;
        break;
      }
      case 'b':
      case 'B':
      case 'h':
      case 'H': {
        const bool bits = letter == 'b' || letter == 'B';
        const uint64_t per_byte = bits ? 8 : 2;
        const uint64_t n = item.all ? remaining * per_byte : item.count;
        if (n > remaining * per_byte) break;
        if (n > QB_MAX_ALLOCATION) return fail(QB_EE_BINARYENCODE_BAD_LETTER);
        QBByteBuilder digits;
        bool too_long;
        char* out = digits.append(n, 0, too_long);
        if (n > 0 && out == nullptr) return fail(too_long ? QB_EE_BINARYENCODE_BAD_LETTER : QB_EE_OUT_OF_MEMORY);
        for (uint64_t i = 0; i < n; ++i) {
          if (bits) {
            const unsigned char byte = bytes[pos + i / 8];
            const unsigned shift = letter == 'b' ? i % 8 : 7 - i % 8;
            out[i] = static_cast<char>('0' + ((byte >> shift) & 1));
          } else {
            const unsigned char byte = bytes[pos + i / 2];
            const bool high = (i % 2 == 0) == (letter == 'H');
            out[i] = "0123456789abcdef"[high ? byte >> 4 : byte & 0xF];
          }
        }
        if (!variable->setString(QBString(digits.text(), digits.length()))) return fail(QB_EE_OUT_OF_MEMORY);
        // A partly used last byte counts as consumed: 10 binary digits move the position by 2
        // bytes.
        pos += bits ? (n + 7) / 8 : (n + 1) / 2;
        ++stored;
        break;
      }
      case 'x':
        pos += item.all || item.count > remaining ? remaining : item.count;
        break;
      default: {
        const uint32_t width = number_width(letter);
        if (width == 0) return fail(QB_EE_BINARYENCODE_BAD_LETTER);
        const uint64_t total = item.all ? 1 : item.count;
        for (uint64_t k = 0; k < total; ++k) {
          // A number cut off by the end of the data clears its variable and ends the decoding.
          // With 6 bytes and "i2", the first variable is stored, the second is cleared and the
          // result is 1.
          if (size - pos < width) {
            variable->clear(false);
            pos = size;
            break;
          }
          variable->setNumber(get_number(bytes + pos, letter));
          ++stored;
          pos += width;
          // Moves on only when another number follows, because the end of the outer loop steps
          // past the last variable used.
          if (k + 1 < total) {
            next = next->next;
            if (next == nullptr || (variable = next->getVariable()) == nullptr) return fail(QB_EE_BINARYDECODE_DATA);
          }
        }
        break;
      }
    }
    if (next != nullptr) next = next->next;
  }
  // Variables the data did not reach are cleared so that they do not keep old values, and they
  // must be real variables too.
  for (; next != nullptr; next = next->next) {
    QBVariable* variable = next->getVariable();
    if (variable == nullptr) return fail(QB_EE_BINARYDECODE_DATA);
    variable->clear(false);
  }
  set_number_result(ep, stored);
  return QBEvalStatus::kOk;
}
