// The functions that turn one text into another or measure it: base64 and URL
// encoding, character codes, case, the 8-bit and 16-bit character sets, the keyless
// scrambling, length, isNumber, and number bases (baseConvert).
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "expressions/functions/function.h"

// How a one-parameter text function replaces the exec point's value: false on
// failure (the function's error is added then).
using QBTextTransform = bool (*)(QBExecPoint& ep);

struct QBTextRule {
  QBParseError parseError;
  QBExecError error;  // the parameter fails, or the conversion does
  QBTextTransform transform;
};

// W "(" text ")" or "the" W "of" text.
class QBTextFunction : public QBFunction {
 public:
  explicit QBTextFunction(const QBTextRule& rule) : rule_(rule) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  const QBTextRule& rule_;
  Param param_;
};

class QBBase64decode final : public QBTextFunction { public: QBBase64decode(); };
class QBBase64encode final : public QBTextFunction { public: QBBase64encode(); };
class QBChartonum final : public QBTextFunction { public: QBChartonum(); };
class QBQbencrypt final : public QBTextFunction { public: QBQbencrypt(); };
class QBIsotomac final : public QBTextFunction { public: QBIsotomac(); };
class QBMactoiso final : public QBTextFunction { public: QBMactoiso(); };
class QBUnidecode final : public QBTextFunction { public: QBUnidecode(); };
class QBUniencode final : public QBTextFunction { public: QBUniencode(); };
class QBUrldecode final : public QBTextFunction { public: QBUrldecode(); };
class QBUrlencode final : public QBTextFunction { public: QBUrlencode(); };
class QBLower final : public QBTextFunction { public: QBLower(); };
class QBToupper final : public QBTextFunction { public: QBToupper(); };
class QBLen final : public QBTextFunction { public: QBLen(); };
class QBIsnumber final : public QBTextFunction { public: QBIsnumber(); };

// numToChar(n): the character whose code is n rounded, modulo 256.
class QBNumtochar final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param code_;
};

// baseConvert(number, source base, target base), bases 2 to 36; the number is an
// unsigned 32-bit value written in the source base's digits, with an optional sign.
class QBBaseconvert final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  // A base parameter rounded, or false after error code.
  bool evalBase(QBExpression& param, QBExecPoint& ep, uint32_t& base, QBExecError code);

  Param number_;
  Param source_;
  Param target_;
};
