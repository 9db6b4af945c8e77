/*
 * Gives the numeric functions their computations and runs them for a script. For most of them a
 * constant rule pairs a small compute function with its error codes, and one shared eval per
 * number of parameters reads the operands, calls the rule's function, stores the number in the
 * exec point and then decides whether it was a domain error. Rounding and random have no rule and
 * do their own arithmetic. Parsing must have filled the parameters before eval uses them, and a
 * failed operand ends the evaluation at once.
 */
#include "expressions/functions/math.h"

#include <cmath>
#include <cstdint>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/random.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"
#include "platform/os.h"

namespace {

// The most places round takes either way: ten to that power is still a finite double.
constexpr double kMostRoundingPlaces = 308;

// These work in extended precision; only a result that is no number is an error.
double abs_of(double x) { return std::fabs(x); }
double atan_of(double x) { return static_cast<double>(std::atan2(static_cast<long double>(x), 1.0L)); }
double cos_of(double x) { return static_cast<double>(std::cos(static_cast<long double>(x))); }
double exp_of(double x) { return static_cast<double>(std::exp(static_cast<long double>(x))); }
// expm1 keeps the digits that exp(x) - 1 would lose near 0: for x = 1e-20, exp(x) in double rounds
// to 1 and the difference to 0, while expm1 gives 1e-20. ln1_of uses log1p for the same reason.
double exp1_of(double x) { return static_cast<double>(std::expm1(static_cast<long double>(x))); }
double ln_of(double x) { return static_cast<double>(std::log(static_cast<long double>(x))); }
double ln1_of(double x) { return static_cast<double>(std::log1p(static_cast<long double>(x))); }
double log10_of(double x) {
  // In plain double the quotient for 1000 comes to 2.9999999999999996. Where long double is wider,
  // the division has digits to spare and the cast rounds to 3.
  return static_cast<double>(std::log(static_cast<long double>(x)) / std::log(10.0L));
}
double log2_of(double x) {
  return static_cast<double>(std::log(static_cast<long double>(x)) / std::log(2.0L));
}
double sin_of(double x) { return static_cast<double>(std::sin(static_cast<long double>(x))); }
double sqrt_of(double x) { return static_cast<double>(std::sqrt(static_cast<long double>(x))); }
double tan_of(double x) { return static_cast<double>(std::tan(static_cast<long double>(x))); }
double trunc_of(double x) { return x < 0 ? std::ceil(x) : std::floor(x); }
// These are the C library's own, whose range report counts too.
double acos_of(double x) { return std::acos(x); }
double asin_of(double x) { return std::asin(x); }
// 10 to the 400th overflows to infinity, which is not NaN, so only the error report of pow, read
// through checksErrno, can turn it into a domain error.
double exp10_of(double x) { return std::pow(10.0, x); }
double exp2_of(double x) { return std::pow(2.0, x); }

double atan2_of(double y, double x) {
  return static_cast<double>(std::atan2(static_cast<long double>(y), static_cast<long double>(x)));
}
// The value today of one unit paid at the end of each period: rate 0.1 over 2 periods gives (1 - 1
// / 1.21) / 0.1, about 1.736.
double annuity_of(double rate, double periods) {
  return (1 - std::pow(1 + rate, -periods)) / rate;
}
double compound_of(double rate, double periods) { return std::pow(1 + rate, periods); }

// Parse, parameter and domain errors.
constexpr QBMathRule kAbs{QB_PE_ABS_PARAMS, QB_EE_ABS_PARAM, QB_EE_NONE, false, abs_of};
constexpr QBMathRule kAcos{QB_PE_ACOS_PARAMS, QB_EE_ACOS_PARAM, QB_EE_ACOS_DOMAIN, true, acos_of};
constexpr QBMathRule kAsin{QB_PE_ASIN_PARAMS, QB_EE_ASIN_PARAM, QB_EE_ASIN_DOMAIN, true, asin_of};
constexpr QBMathRule kAtan{QB_PE_ATAN_PARAMS, QB_EE_ATAN_PARAM, QB_EE_ATAN_DOMAIN, false, atan_of};
constexpr QBMathRule kCos{QB_PE_COS_PARAMS, QB_EE_COS_PARAM, QB_EE_COS_DOMAIN, false, cos_of};
constexpr QBMathRule kExp{QB_PE_EXP_PARAMS, QB_EE_EXP_PARAM, QB_EE_EXP_DOMAIN, false, exp_of};
constexpr QBMathRule kExp1{QB_PE_EXP1_PARAMS, QB_EE_EXP1_PARAM, QB_EE_EXP1_DOMAIN, false, exp1_of};
constexpr QBMathRule kExp10{QB_PE_EXP10_PARAMS, QB_EE_EXP10_PARAM, QB_EE_EXP10_DOMAIN, true, exp10_of};
constexpr QBMathRule kExp2{QB_PE_EXP2_PARAMS, QB_EE_EXP2_PARAM, QB_EE_EXP2_DOMAIN, true, exp2_of};
constexpr QBMathRule kLn{QB_PE_LN_PARAMS, QB_EE_LN_PARAM, QB_EE_LN_DOMAIN, false, ln_of};
constexpr QBMathRule kLn1{QB_PE_LN1_PARAMS, QB_EE_LN1_PARAM, QB_EE_LN1_DOMAIN, false, ln1_of};
constexpr QBMathRule kLog10{QB_PE_LOG10_PARAMS, QB_EE_LOG10_PARAM, QB_EE_LOG10_DOMAIN, false, log10_of};
constexpr QBMathRule kLog2{QB_PE_LOG2_PARAMS, QB_EE_LOG2_PARAM, QB_EE_LOG2_DOMAIN, false, log2_of};
constexpr QBMathRule kSin{QB_PE_SIN_PARAMS, QB_EE_SIN_PARAM, QB_EE_SIN_DOMAIN, false, sin_of};
constexpr QBMathRule kSqrt{QB_PE_SQRT_PARAMS, QB_EE_SQRT_PARAM, QB_EE_SQRT_DOMAIN, false, sqrt_of};
constexpr QBMathRule kTan{QB_PE_TAN_PARAMS, QB_EE_TAN_PARAM, QB_EE_TAN_DOMAIN, false, tan_of};
constexpr QBMathRule kTrunc{QB_PE_TRUNC_PARAMS, QB_EE_TRUNC_PARAM, QB_EE_NONE, false, trunc_of};

// Parse error, errors of the first and the second parameter, domain error.
constexpr QBMath2Rule kAtan2{QB_PE_ATAN2_PARAMS, QB_EE_ATAN2_Y, QB_EE_ATAN2_X, QB_EE_ATAN2_DOMAIN, atan2_of};
constexpr QBMath2Rule kAnnuity{QB_PE_ANNUITY_PARAMS, QB_EE_ANNUITY_RATE, QB_EE_ANNUITY_PERIODS, QB_EE_NONE, annuity_of};
constexpr QBMath2Rule kCompound{QB_PE_COMPOUND_PARAMS, QB_EE_COMPOUND_RATE, QB_EE_COMPOUND_PERIODS, QB_EE_NONE, compound_of};

}  // namespace

// The base class keeps only a reference to the rule, so a rule has to outlive the functions made
// from it; the constants above last for the whole run.
QBAbs::QBAbs() : QBMathFunction(kAbs) {}
QBAcos::QBAcos() : QBMathFunction(kAcos) {}
QBAsin::QBAsin() : QBMathFunction(kAsin) {}
QBAtan::QBAtan() : QBMathFunction(kAtan) {}
QBCos::QBCos() : QBMathFunction(kCos) {}
QBExp::QBExp() : QBMathFunction(kExp) {}
QBExp1::QBExp1() : QBMathFunction(kExp1) {}
QBExp10::QBExp10() : QBMathFunction(kExp10) {}
QBExp2::QBExp2() : QBMathFunction(kExp2) {}
QBLn::QBLn() : QBMathFunction(kLn) {}
QBLn1::QBLn1() : QBMathFunction(kLn1) {}
QBLog10::QBLog10() : QBMathFunction(kLog10) {}
QBLog2::QBLog2() : QBMathFunction(kLog2) {}
QBSin::QBSin() : QBMathFunction(kSin) {}
QBSqrt::QBSqrt() : QBMathFunction(kSqrt) {}
QBTan::QBTan() : QBMathFunction(kTan) {}
QBTrunc::QBTrunc() : QBMathFunction(kTrunc) {}
QBAtan2::QBAtan2() : QBMath2Function(kAtan2) {}
QBAnnuity::QBAnnuity() : QBMath2Function(kAnnuity) {}
QBCompound::QBCompound() : QBMath2Function(kCompound) {}

QBParseResult QBMathFunction::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, param_, the) == QBParseResult::kFailed) return parseFailed(sp, rule_.parseError);
  return QBParseResult::kOk;
}

QBEvalStatus QBMathFunction::eval(QBExecPoint& ep) {
  double x;
  if (!evalReal(*param_, ep, x, rule_.paramError)) return QBEvalStatus::kError;
  // The platform's error also holds the floating-point flags: not every C library sets
  // errno when a power overflows.
  os_set_error(0);
  const double result = rule_.compute(x);
  // Read straight after the computation, before another call can change the platform's error, and
  // cleared again so that later code does not take it for its own.
  const bool range_error = rule_.checksErrno && os_get_error() != 0;
  if (range_error) os_set_error(0);
  set_number_result(ep, result);
  // The number is already stored, so even a failing call leaves it in the exec point. Only NaN or
  // a range report fails: sqrt of -1 does, while ln of 0 gives negative infinity and passes.
  if (rule_.domainError != 0 && (range_error || std::isnan(result))) {
    QBexecerrors.addExec(rule_.domainError, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBMath2Function::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  if (get2Params(sp, first_, second_) == QBParseResult::kFailed) return parseFailed(sp, rule_.parseError);
  return QBParseResult::kOk;
}

QBEvalStatus QBMath2Function::eval(QBExecPoint& ep) {
  double a;
  double b;
  // The first number goes into a local because the second parameter is evaluated with the same
  // exec point.
  if (!evalReal(*first_, ep, a, rule_.firstError)) return QBEvalStatus::kError;
  if (!evalReal(*second_, ep, b, rule_.secondError)) return QBEvalStatus::kError;
  const double result = rule_.compute(a, b);
  set_number_result(ep, result);
  if (rule_.domainError != 0 && std::isnan(result)) {
    QBexecerrors.addExec(rule_.domainError, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBRounding::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1or2Params(sp, value_, places_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_ROUND_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBRounding::eval(QBExecPoint& ep) {
  double multiplier = 1;
  if (places_ != nullptr) {
    double places;
    if (!evalReal(*places_, ep, places, QB_EE_ROUND_PARAM)) return QBEvalStatus::kError;
    // Past 308 places the multiplier is no finite number and the result none.
    if (!(std::fabs(places) <= kMostRoundingPlaces)) {
      QBexecerrors.addExec(QB_EE_ROUND_PARAM, line_, column_);
      return QBEvalStatus::kError;
    }
    // The double just above 10: with exactly 10, round(1.005, 2) would give 1.
    multiplier = std::pow(10.000000000000002, places);
  }
  double x;
  if (!evalReal(*value_, ep, x, QB_EE_ROUND_PARAM)) return QBEvalStatus::kError;
  // The bias shows here: 1.005 times about 100.00000000000004 is just above 100.5, so rounding
  // gives 101 and dividing by the same multiplier about 1.01. Negative places work too: 1234 with
  // -2 becomes 12.34, then 12, then about 1200.
  const double c = x * multiplier;
  double rounded;
  if (!to_even_) {
    rounded = c >= 0 ? std::floor(c + 0.5) : std::ceil(c - 0.5);
  } else if (c >= 0) {
    // Only an exact half makes e an odd whole number: 2.5 gives 3, which steps back to 2, while
    // 3.5 gives 4 and stays. 2.4 gives 2.9 and is floored to 2.
    const double e = c + 0.5;
    rounded = std::fmod(e, 2) == 1 ? e - 1 : std::floor(e);
  } else {
    // The mirror image: -2.5 gives -3, and fmod keeps the sign of e, so the test is against -1 and
    // the step goes up to -2.
    const double e = c - 0.5;
    rounded = std::fmod(e, 2) == -1 ? e + 1 : std::ceil(e);
  }
  set_number_result(ep, rounded / multiplier);
  return QBEvalStatus::kOk;
}

QBParseResult QBRandom::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, limit_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_RANDOM_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBRandom::eval(QBExecPoint& ep) {
  double n;
  if (!evalReal(*limit_, ep, n, QB_EE_RANDOM_PARAM)) return QBEvalStatus::kError;
  // Rounds half away from zero, so 0.5 becomes a limit of 1 while 0.4 becomes 0 and is refused.
  // NaN fails both comparisons below, and the cast to 32 bits is reached only by a limit that
  // fits.
  const double k = n < 0 ? std::ceil(n - 0.5) : std::floor(n + 0.5);
  // No whole number lies between 1 and a limit below 1 (nor one past 32 bits).
  if (!(k >= 1 && k <= INT32_MAX)) {
    QBexecerrors.addExec(QB_EE_RANDOM_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  set_number_result(ep, util_random(static_cast<int32_t>(k)) + 1.0);
  return QBEvalStatus::kOk;
}
