/*
 * Turns one script value into another: texts are encoded, decoded, recased, measured or tested,
 * numbers become characters, and numerals change base. For the one-parameter text functions a
 * QBTextRule pairs two error codes with a transform, and QBTextFunction supplies the shared parse
 * and eval. A transform reads the evaluated value from the exec point and leaves its answer there;
 * it returns false on failure, and eval then adds the rule's error. QBNumtochar and QBBaseconvert
 * check numbers by their own rules and so have their own parse and eval.
 */
#include "expressions/functions/textconversion.h"

#include <cmath>
#include <cstring>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/scrambler.h"
#include "core/values/encoding.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "expressions/base/operands.h"

namespace {

// The value's text at the start of the exec point's own buffer, where it may be
// changed in place.
bool own_text(QBExecPoint& ep) {
  // The value needs a text form before grabString can bring it into ep.buffer, which callers write
  // through. An empty text skips the grab, so callers must not touch the buffer when the length is
  // 0.
  if (!operand_text(ep)) return false;
  if (ep.length > 0 && !ep.grabString()) return false;
  ep.kind = QB_VALUE_STRING;
  return true;
}

bool base64_decode(QBExecPoint& ep) { return operand_text(ep) && util_base64_decode(ep); }
bool base64_encode(QBExecPoint& ep) { return operand_text(ep) && util_base64_encode(ep); }
bool url_decode(QBExecPoint& ep) { return operand_text(ep) && util_url_decode(ep); }
bool url_encode(QBExecPoint& ep) { return operand_text(ep) && util_url_encode(ep); }
bool to_lower(QBExecPoint& ep) { return operand_text(ep) && ep.toLower(); }
bool to_upper(QBExecPoint& ep) { return operand_text(ep) && ep.toUpper(); }

bool char_to_num(QBExecPoint& ep) {
  if (!operand_text(ep)) return false;
  // No first character gives an empty answer and not 0, which is the code of a zero byte.
  if (ep.length == 0) {
    ep.clear();
    return true;
  }
  // The cast keeps bytes above 127 positive where char is signed: byte 233 gives 233, not -23.
  set_number_result(ep, static_cast<unsigned char>(ep.text[0]));
  return true;
}

bool length_of(QBExecPoint& ep) {
  if (!operand_text(ep)) return false;
  set_number_result(ep, ep.length);
  return true;
}

bool is_number(QBExecPoint& ep) {
  if (!operand_text(ep)) return false;
  double value;
  // The length test settles that an empty text is not a number. A text that is no number is still
  // a successful call, so the function returns true either way.
  set_boolean_result(ep, ep.length > 0 && util_strtonum(ep.getString(), value, false));
  return true;
}

bool iso_to_mac(QBExecPoint& ep) {
  if (!own_text(ep)) return false;
  if (ep.length > 0) io_iso_to_mac(ep.buffer, ep.length);
  return true;
}

bool mac_to_iso(QBExecPoint& ep) {
  if (!own_text(ep)) return false;
  if (ep.length > 0) io_mac_to_iso(ep.buffer, ep.length);
  return true;
}

// Bytes 0, 2, 4 ...: the low bytes of 16-bit characters.
bool uni_decode(QBExecPoint& ep) {
  if (!own_text(ep)) return false;
  const uint32_t n = ep.length / 2;
  // Works in place because the read position 2 * i is ahead of the write position i, and byte 0 is
  // already where it belongs. The bytes a 0 b 0 c 0 become abc; a last odd byte is dropped, as 5 /
  // 2 is 2.
  for (uint32_t i = 1; i < n; ++i) ep.buffer[i] = ep.buffer[2 * i];
  ep.length = n;
  return true;
}

// Each byte followed by a zero byte.
bool uni_encode(QBExecPoint& ep) {
  if (!operand_text(ep)) return false;
  const uint64_t n = static_cast<uint64_t>(ep.length) * 2;
  if (n == 0) {
    ep.clear();
    return true;
  }
  // The length was doubled in 64 bits, so a text over 2147483647 bytes is refused here before the
  // casts to 32 bits.
  if (n > UINT32_MAX) return false;
  // A separate block is needed because the source is still being read while the output, twice as
  // long, is written.
  char* wide = static_cast<char*>(engine_malloc(static_cast<size_t>(n)));
  if (wide == nullptr) return false;
  for (uint32_t i = 0; i < ep.length; ++i) {
    wide[2 * i] = ep.text[i];
    wide[2 * i + 1] = '\0';
  }
  const bool ok = ep.copyString(wide, static_cast<uint32_t>(n));
  engine_delete(wide);
  if (ok) ep.kind = QB_VALUE_STRING;
  return ok;
}

// The text up to its first zero byte, scrambled without a key.
bool scramble(QBExecPoint& ep) {
  if (!operand_text(ep)) return false;
  const void* zero = ep.length > 0 ? memchr(ep.text, '\0', ep.length) : nullptr;
  const uint32_t n = zero != nullptr ? static_cast<uint32_t>(static_cast<const char*>(zero) - ep.text)
                                     : ep.length;
  if (n == 0) {
    ep.clear();
    return true;
  }
  char* scrambled = scramble_encode(ep.text, n, nullptr);
  if (scrambled == nullptr) return false;
  const bool ok = ep.copyString(scrambled, static_cast<uint32_t>(strlen(scrambled)));
  engine_delete(scrambled);
  if (ok) ep.kind = QB_VALUE_STRING;
  return ok;
}

// Each rule holds the parse error, the execution error and the transform, in that order. Being
// constexpr, the rules are ready before any constructor below uses them. A new text function needs
// a rule here and a constructor that passes it on.
constexpr QBTextRule kBase64decode{QB_PE_BASE64DECODE_PARAMS, QB_EE_BASE64DECODE_PARAM, base64_decode};
constexpr QBTextRule kBase64encode{QB_PE_BASE64ENCODE_PARAMS, QB_EE_BASE64ENCODE_PARAM, base64_encode};
constexpr QBTextRule kChartonum{QB_PE_CHARTONUM_PARAMS, QB_EE_CHARTONUM_PARAM, char_to_num};
constexpr QBTextRule kQbencrypt{QB_PE_QBENCRYPT_PARAMS, QB_EE_QBENCRYPT_PARAM, scramble};
constexpr QBTextRule kIsotomac{QB_PE_ISOTOMAC_PARAMS, QB_EE_ISOTOMAC_PARAM, iso_to_mac};
constexpr QBTextRule kMactoiso{QB_PE_MACTOISO_PARAMS, QB_EE_MACTOISO_PARAM, mac_to_iso};
constexpr QBTextRule kUnidecode{QB_PE_UNIDECODE_PARAMS, QB_EE_UNIDECODE_PARAM, uni_decode};
constexpr QBTextRule kUniencode{QB_PE_UNIENCODE_PARAMS, QB_EE_UNIENCODE_PARAM, uni_encode};
constexpr QBTextRule kUrldecode{QB_PE_URLDECODE_PARAMS, QB_EE_URLDECODE_PARAM, url_decode};
constexpr QBTextRule kUrlencode{QB_PE_URLENCODE_PARAMS, QB_EE_URLENCODE_PARAM, url_encode};
constexpr QBTextRule kLower{QB_PE_TOLOWER_PARAMS, QB_EE_TOLOWER_PARAM, to_lower};
constexpr QBTextRule kToupper{QB_PE_TOUPPER_PARAMS, QB_EE_TOUPPER_PARAM, to_upper};
constexpr QBTextRule kLen{QB_PE_LENGTH_PARAMS, QB_EE_LENGTH_PARAM, length_of};
constexpr QBTextRule kIsnumber{QB_PE_ISNUMBER_PARAMS, QB_EE_ISNUMBER_PARAM, is_number};

}  // namespace

QBBase64decode::QBBase64decode() : QBTextFunction(kBase64decode) {}
QBBase64encode::QBBase64encode() : QBTextFunction(kBase64encode) {}
QBChartonum::QBChartonum() : QBTextFunction(kChartonum) {}
QBQbencrypt::QBQbencrypt() : QBTextFunction(kQbencrypt) {}
QBIsotomac::QBIsotomac() : QBTextFunction(kIsotomac) {}
QBMactoiso::QBMactoiso() : QBTextFunction(kMactoiso) {}
QBUnidecode::QBUnidecode() : QBTextFunction(kUnidecode) {}
QBUniencode::QBUniencode() : QBTextFunction(kUniencode) {}
QBUrldecode::QBUrldecode() : QBTextFunction(kUrldecode) {}
QBUrlencode::QBUrlencode() : QBTextFunction(kUrlencode) {}
QBLower::QBLower() : QBTextFunction(kLower) {}
QBToupper::QBToupper() : QBTextFunction(kToupper) {}
QBLen::QBLen() : QBTextFunction(kLen) {}
QBIsnumber::QBIsnumber() : QBTextFunction(kIsnumber) {}

QBParseResult QBTextFunction::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, param_, the) == QBParseResult::kFailed) return parseFailed(sp, rule_.parseError);
  return QBParseResult::kOk;
}

QBEvalStatus QBTextFunction::eval(QBExecPoint& ep) {
  // The transform runs only on a value that was evaluated without error; both failures add the
  // same code.
  if (param_->eval(ep) == QBEvalStatus::kError || !rule_.transform(ep)) {
    QBexecerrors.addExec(rule_.error, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBNumtochar::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, code_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_NUMTOCHAR_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBNumtochar::eval(QBExecPoint& ep) {
  double n;
  if (!evalReal(*code_, ep, n, QB_EE_NUMTOCHAR_PARAM)) return QBEvalStatus::kError;
  // Halves round away from zero: 64.5 gives 65 and -0.5 gives -1.
  const double rounded = n < 0 ? std::ceil(n - 0.5) : std::floor(n + 0.5);
  // fmod of an infinity is NaN, which has no defined conversion to a character, so it must be
  // stopped here.
  if (!std::isfinite(rounded)) {
    QBexecerrors.addExec(QB_EE_NUMTOCHAR_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  // Codes wrap at 256 in both directions: 321 gives 65, and -1 leaves the remainder -1, which
  // becomes 255.
  double code = std::fmod(rounded, 256);
  if (code < 0) code += 256;
  const char c = static_cast<char>(static_cast<unsigned char>(code));
  if (ep.ownsArray) ep.clear();
  if (!ep.copyString(&c, 1)) {
    QBexecerrors.addExec(QB_EE_NUMTOCHAR_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.kind = QB_VALUE_STRING;
  return QBEvalStatus::kOk;
}

QBParseResult QBBaseconvert::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  // The helper also accepts two parameters, so a null target_ has to be tested for; the resets
  // drop whatever was parsed before the failure.
  if (get2or3Params(sp, number_, source_, target_) == QBParseResult::kFailed || target_ == nullptr) {
    number_.reset();
    source_.reset();
    target_.reset();
    return parseFailed(sp, QB_PE_BASECONVERT_PARAMS);
  }
  return QBParseResult::kOk;
}

// Rounds the base to a whole number and accepts 2 to 36, as far as the digits 0 to 9 and A to Z
// reach: 1.5 becomes 2 and passes, 36.5 becomes 37 and fails.
bool QBBaseconvert::evalBase(QBExpression& param, QBExecPoint& ep, uint32_t& base, QBExecError code) {
  double value;
  if (!evalReal(param, ep, value, code)) return false;
  const double rounded = value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5);
  // The negated range also refuses NaN, for which both comparisons are false.
  if (!(rounded >= 2 && rounded <= 36)) {
    QBexecerrors.addExec(code, line_, column_);
    return false;
  }
  base = static_cast<uint32_t>(rounded);
  return true;
}

QBEvalStatus QBBaseconvert::eval(QBExecPoint& ep) {
  uint32_t target;
  uint32_t source;
  // ep holds one value at a time, so the number is evaluated after both bases and its text is
  // still there to be read.
  if (!evalBase(*target_, ep, target, QB_EE_BASECONVERT_VALUE)) return QBEvalStatus::kError;
  if (!evalBase(*source_, ep, source, QB_EE_BASECONVERT_TARGET_BASE)) return QBEvalStatus::kError;
  if (number_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(QB_EE_BASECONVERT_SOURCE_BASE, line_, column_);
    return QBEvalStatus::kError;
  }
  // Digits of the source base only, after an optional sign; a value past 32 bits
  // unsigned is refused rather than wrapped.
  const QBString text = ep.getString();
  uint64_t value = 0;
  bool negative = false;
  bool bad = false;
  for (uint32_t i = 0; i < text.length && !bad; ++i) {
    const unsigned char c = static_cast<unsigned char>(text.sptr[i]);
    if (i == 0 && (c == '-' || c == '+')) {
      negative = c == '-';
      continue;
    }
    // 36 is above the digits of any accepted base, so a character that is no digit fails the test
    // against source.
    uint32_t digit = 36;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
    // value is at most UINT32_MAX before each step, so the product and sum fit in 64 bits and can
    // be checked afterwards. "ff" in base 16 gives 15, then 15 * 16 + 15 = 255.
    value = value * source + digit;
    bad = digit >= source || value > UINT32_MAX;
  }
  if (bad) {
    QBexecerrors.add(QB_EE_BASECONVERT_NOT_A_NUMBER, line_, column_, text);
    return QBEvalStatus::kError;
  }
  // Digits come out lowest first and are written backwards from the end. The longest text is 32
  // binary digits and a sign, 33 of the 40 places. The loop body runs once even for 0, which gives
  // "0"; 255 in base 2 gives eight ones.
  char digits[40];
  uint32_t at = sizeof digits;
  do {
    const uint32_t d = static_cast<uint32_t>(value % target);
    digits[--at] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    value /= target;
  } while (value != 0);
  // A lone 0 gets no minus sign, so "-0" gives "0".
  if (negative && !(at == sizeof digits - 1 && digits[at] == '0')) digits[--at] = '-';
  if (ep.ownsArray) ep.clear();
  if (!ep.copyString(digits + at, static_cast<uint32_t>(sizeof digits - at))) {
    QBexecerrors.addExec(QB_EE_BASECONVERT_SOURCE_BASE, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.kind = QB_VALUE_STRING;
  return QBEvalStatus::kOk;
}
