// The numeric functions of one or two numbers: absolute value, trigonometry,
// exponentials and logarithms, truncation, the financial annuity and compound, the
// two roundings and random. Each leaves a number in the exec point.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "expressions/functions/function.h"

// What a one-number function computes and the errors it gives.
struct QBMathRule {
  QBParseError parseError;
  QBExecError paramError;
  QBExecError domainError;  // 0: the result is given whatever it is
  bool checksErrno;      // the C library's range report also gives the domain error
  double (*compute)(double);
};

// W "(" x ")" or "the" W "of" x.
class QBMathFunction : public QBFunction {
 public:
  explicit QBMathFunction(const QBMathRule& rule) : rule_(rule) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  const QBMathRule& rule_;
  Param param_;
};

class QBAbs final : public QBMathFunction { public: QBAbs(); };
class QBAcos final : public QBMathFunction { public: QBAcos(); };
class QBAsin final : public QBMathFunction { public: QBAsin(); };
class QBAtan final : public QBMathFunction { public: QBAtan(); };
class QBCos final : public QBMathFunction { public: QBCos(); };
class QBExp final : public QBMathFunction { public: QBExp(); };
class QBExp1 final : public QBMathFunction { public: QBExp1(); };
class QBExp10 final : public QBMathFunction { public: QBExp10(); };
class QBExp2 final : public QBMathFunction { public: QBExp2(); };
class QBLn final : public QBMathFunction { public: QBLn(); };
class QBLn1 final : public QBMathFunction { public: QBLn1(); };
class QBLog10 final : public QBMathFunction { public: QBLog10(); };
class QBLog2 final : public QBMathFunction { public: QBLog2(); };
class QBSin final : public QBMathFunction { public: QBSin(); };
class QBSqrt final : public QBMathFunction { public: QBSqrt(); };
class QBTan final : public QBMathFunction { public: QBTan(); };
class QBTrunc final : public QBMathFunction { public: QBTrunc(); };

// What a two-number function computes and the errors it gives.
struct QBMath2Rule {
  QBParseError parseError;
  QBExecError firstError;
  QBExecError secondError;
  QBExecError domainError;  // 0: the result is given whatever it is
  double (*compute)(double, double);
};

// W "(" a "," b ")".
class QBMath2Function : public QBFunction {
 public:
  explicit QBMath2Function(const QBMath2Rule& rule) : rule_(rule) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  const QBMath2Rule& rule_;
  Param first_;
  Param second_;
};

class QBAtan2 final : public QBMath2Function { public: QBAtan2(); };
class QBAnnuity final : public QBMath2Function { public: QBAnnuity(); };
class QBCompound final : public QBMath2Function { public: QBCompound(); };

// round(x [, places]) rounds half away from zero; statround(x [, places]) half to
// even. Parse error 353, execution error 515 for either parameter.
class QBRounding : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 protected:
  explicit QBRounding(bool toEven) : to_even_(toEven) {}

 private:
  bool to_even_;
  Param value_;
  Param places_;  // null when not given
};

class QBRound final : public QBRounding { public: QBRound() : QBRounding(false) {} };
class QBStatround final : public QBRounding { public: QBStatround() : QBRounding(true) {} };

// random(n): a whole number from 1 to n rounded; below 1 is error 468.
class QBRandom final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param limit_;
};
