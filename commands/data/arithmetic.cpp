/*
 * Parses and runs the four statements that change a number held in a container, with one class
 * driven by a mode and a table of per-mode rules. Parsing leaves an amount expression and a
 * destination, held either as a variable reference or as a chunk. Execution takes the amount
 * first, hands array destinations to the variable itself, and otherwise computes in doubles and
 * writes the result back. Failures are detected before the final store, so a refused amount or
 * result never reaches the destination.
 */
#include "commands/data/arithmetic.h"

#include <cmath>

#include "commands/values/put.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/debug.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "platform/os.h"

namespace {

struct ModeRule {
  uint16_t operatorId;
  QBKeywordType link;  // the optional word between the operands
  // Parse errors.
  QBParseError amountParse;
  QBParseError linkParse;
  QBParseError destinationParse;
  // Execution errors.
  QBExecError amount;
  QBExecError arrayOperation;
  QBExecError arrayAmount;
  QBExecError destination;
  QBExecError store;
  QBExecError overflow;
  QBExecError divisionByZero;
};

// Indexed directly by mode_, so the rows must stay in the order of the Mode enum: kDivide is 3 and
// takes the fourth row. QB_EE_NONE marks an error that exec cannot raise for that mode.
constexpr ModeRule kRules[] = {
    {QB_OP_PLUS, QB_KT_TO, QB_PE_ADD_AMOUNT, QB_PE_ADD_NO_TO, QB_PE_ADD_DESTINATION, QB_EE_ADD_AMOUNT, QB_EE_ADD_ARRAYS, QB_EE_ADD_ARRAY_AMOUNT, QB_EE_ADD_DESTINATION, QB_EE_ADD_STORE, QB_EE_NONE, QB_EE_NONE},
    {QB_OP_MINUS, QB_KT_FROM, QB_PE_SUBTRACT_AMOUNT, QB_PE_SUBTRACT_NO_FROM, QB_PE_SUBTRACT_DESTINATION, QB_EE_SUBTRACT_AMOUNT, QB_EE_SUBTRACT_ARRAYS, QB_EE_SUBTRACT_ARRAY_AMOUNT, QB_EE_SUBTRACT_DESTINATION, QB_EE_SUBTRACT_STORE, QB_EE_NONE, QB_EE_NONE},
    {QB_OP_TIMES, QB_KT_PREPOSITION, QB_PE_MULTIPLY_AMOUNT, QB_PE_MULTIPLY_NO_BY, QB_PE_MULTIPLY_DESTINATION, QB_EE_MULTIPLY_AMOUNT, QB_EE_MULTIPLY_ARRAYS, QB_EE_MULTIPLY_ARRAY_AMOUNT, QB_EE_MULTIPLY_DESTINATION, QB_EE_MULTIPLY_STORE, QB_EE_MULTIPLY_OVERFLOW, QB_EE_NONE},
    {QB_OP_OVER, QB_KT_PREPOSITION, QB_PE_DIVIDE_AMOUNT, QB_PE_DIVIDE_NO_BY, QB_PE_DIVIDE_DESTINATION, QB_EE_DIVIDE_AMOUNT, QB_EE_DIVIDE_ARRAYS, QB_EE_DIVIDE_ARRAY_AMOUNT, QB_EE_DIVIDE_DESTINATION, QB_EE_DIVIDE_STORE, QB_EE_DIVIDE_OVERFLOW, QB_EE_DIVISION_BY_ZERO},
};

// A number, or a text that reads as one; the empty text is none.
bool as_number(QBExecPoint& ep, double& value) {
  switch (ep.kind) {
    case QB_VALUE_NUMBER:
    case QB_VALUE_BOTH:
      value = ep.number;
      return true;
    case QB_VALUE_STRING:
      return ep.length != 0 && util_strtonum(ep.getString(), value, ep.convertOctals);
    // Arrays and unset values end here; callers that accept them test for them separately.
    default:
      return false;
  }
}

}  // namespace

QBParseResult QBArithmeticCommand::parse(QBScriptPoint& sp) {
  initPoint(sp);
  const ModeRule& rule = kRules[mode_];
  // Add and subtract name the amount first, multiply and divide the destination; the two halves
  // are parsed in that order around the linking word.
  const bool amount_first = mode_ == kAdd || mode_ == kSubtract;
  if (amount_first ? parseAmount(sp) == QBParseResult::kFailed : parseDestination(sp) == QBParseResult::kFailed) return QBParseResult::kFailed;
  if (sp.skip(QB_TABLE_MAIN, rule.link) == QBScanResult::kError) {
    QBparseerrors.addParse(rule.linkParse, sp);
    return QBParseResult::kFailed;
  }
  return amount_first ? parseDestination(sp) : parseAmount(sp);
}

QBParseResult QBArithmeticCommand::parseAmount(QBScriptPoint& sp) {
  if (sp.parseExpression(false, true, amount_) == QBScanResult::kError) {
    QBparseerrors.addParse(kRules[mode_].amountParse, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBParseResult QBArithmeticCommand::parseDestination(QBScriptPoint& sp) {
  container_.reset(new QBChunk(true));
  if (container_ == nullptr || container_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(kRules[mode_].destinationParse, sp);
    return QBParseResult::kFailed;
  }
  // After a successful parse just one of variable_ and container_ is set. The later methods choose
  // their path by testing variable_ for null, so both must not be kept.
  variable_ = container_->takeWholeVariable();
  if (variable_ != nullptr) container_.reset();
  return QBParseResult::kOk;
}

QBExecStatus QBArithmeticCommand::fail(QBExecError code) {
  QBexecerrors.addExec(code, line_, column_);
  return QBExecStatus::kError;
}

bool QBArithmeticCommand::destinationNumber(QBExecPoint& ep, double& value) {
  if (variable_ != nullptr) {
    // Three outcomes: done and failed are both final, while kNotDone means the value needs the
    // full evaluation below.
    const QBFastPath plain = variable_->evalNumber(value);
    if (plain != QBFastPath::kNotDone) return plain == QBFastPath::kDone;
  }
  // A separate point leaves ep alone; it takes over ep's settings because as_number reads
  // convertOctals from the point it is given.
  QBExecPoint old;
  old.settingsFrom(ep);
  const QBEvalStatus read = variable_ != nullptr ? variable_->eval(old) : container_->eval(old);
  if (read == QBEvalStatus::kError) return false;
  // An empty destination counts as 0, as one never set does.
  if (old.kind == QB_VALUE_STRING && old.length == 0) {
    // Only a destination gets this leniency: adding 5 to an empty text gives 5, but an empty text
    // as the amount is refused by as_number.
    value = 0;
    return true;
  }
  return as_number(old, value);
}

QBExecStatus QBArithmeticCommand::exec(QBExecPoint& ep) {
  const ModeRule& rule = kRules[mode_];
  double amount = 0;
  // A number written in the script or a variable holding one needs no exec point.
  const QBFastPath plain = amount_->evalNumber(amount);
  if (plain == QBFastPath::kError) return fail(rule.amount);
  bool array_amount = false;
  if (plain == QBFastPath::kNotDone) {
    if (amount_->eval(ep) == QBEvalStatus::kError) return fail(rule.amount);
    // An array amount stays in ep, where applyOperator picks it up; it is valid only if the
    // destination turns out to be an array too.
    array_amount = ep.kind == QB_VALUE_ARRAY;
    if (!array_amount && !as_number(ep, amount)) return fail(rule.amount);
  }

  QBVariable* whole = variable_ != nullptr ? variable_->getVariable() : nullptr;
  if (whole != nullptr && whole->isArray()) {
    // The quick path never touched ep, and a text amount left its text there, so the converted
    // number is loaded before ep is passed on as the operand.
    if (!array_amount) {
      ep.number = amount;
      ep.kind = QB_VALUE_NUMBER;
    }
    if (!whole->applyOperator(ep, rule.operatorId)) return fail(rule.arrayOperation);
    return QBExecStatus::kNormal;
  }
  if (array_amount) return fail(rule.arrayAmount);

  // A plain variable holding a number (or nothing, read as 0) is read and stored in
  // place: no exec point, and the variable is looked up once.
  double value;
  // Null when the destination is not a whole variable known by reference, or has no variable
  // behind it; such destinations, and variables holding text, go through destinationNumber.
  const QBElement* held = whole != nullptr ? &whole->getValue() : nullptr;
  const bool in_place = held != nullptr && (held->kind == QB_VALUE_NUMBER || held->kind == QB_VALUE_BOTH ||
                                            held->kind == QB_VALUE_UNDEFINED);
  if (in_place) {
    value = held->kind == QB_VALUE_UNDEFINED ? 0 : held->number;
  } else if (!destinationNumber(ep, value)) {
    return fail(rule.destination);
  }
  double result = 0;
  switch (mode_) {
    case kAdd:
      result = value + amount;
      break;
    case kSubtract:
      result = value - amount;
      break;
    case kMultiply:
    case kDivide:
      // Cleared first, since an error code left by earlier work would make a good result look like
      // a failure.
      os_set_error(0);
      result = mode_ == kMultiply ? value * amount : value / amount;
      // 1e308 times 10 gives infinity and reports overflow; 5 / 0 also gives infinity, and 0 / 0 a
      // NaN, but the zero amount turns both into the division by zero error.
      if (!std::isfinite(result) || os_get_error() != 0) {
        os_set_error(0);
        return fail(mode_ == kDivide && amount == 0 ? rule.divisionByZero : rule.overflow);
      }
      break;
  }
  // From here ep carries the result in place of the amount, and each of the store paths below
  // takes it from there.
  ep.number = result;
  ep.kind = QB_VALUE_NUMBER;
  if (in_place) {
    if (!whole->store(ep, QBString(), false, false)) return fail(rule.store);
    debug_trace_store(ep, *whole);
    return QBExecStatus::kNormal;
  }
  const bool stored = variable_ != nullptr ? variable_->store(ep, false)
                                           : container_->setText(ep, QBPut::kInto) == QBEvalStatus::kOk;
  return stored ? QBExecStatus::kNormal : fail(rule.store);
}
