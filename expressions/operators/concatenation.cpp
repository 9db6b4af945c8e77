#include "expressions/operators/concatenation.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "expressions/base/operands.h"

namespace {

// A whole number of the operand as its text in digits (its length), without a text
// of the exec point's own; 0 for any other value.
uint32_t whole_text(const QBExecPoint& value, char* digits) {
  if (value.kind != QB_VALUE_NUMBER) return 0;
  return util_format_whole(digits, value.number, value.numberFormatWidth, value.numberFormatDecimals,
                           value.numberFormatForced);
}

}  // namespace

QBEvalStatus QBConcatenation::eval(QBExecPoint& ep) {
  // The left text becomes the exec point's own before the right operand runs: a
  // handler that operand calls could change the variable the text lies in. A text
  // written in the script is copied there at once.
  QBString written;
  if (left_ != nullptr && left_->constantText(written)) {
    if (ep.ownsArray) ep.clear();
    if (!ep.copyString(written.sptr, written.length)) {
      QBexecerrors.addExec(left_error_, line_, column_);
      return QBEvalStatus::kError;
    }
  } else if (left_ == nullptr || left_->eval(ep) == QBEvalStatus::kError || !operand_own_text(ep)) {
    QBexecerrors.addExec(left_error_, line_, column_);
    return QBEvalStatus::kError;
  }
  QBString piece = QBemptystring;
  // A text written in the script is joined as it stands, without an exec point.
  if (right_ != nullptr && !right_->constantText(piece)) {
    QBScratchLease right(scratch_, ep);
    QBExecPoint& rightValue = right.point();
    if (right_->eval(rightValue) == QBEvalStatus::kError) {
      QBexecerrors.addExec(right_error_, line_, column_);
      return QBEvalStatus::kError;
    }
    return joinValue(ep, rightValue);
  }
  return joinTo(ep, piece);
}

bool QBConcatenation::writtenLeft(QBString& text, bool& spaced) const {
  if (separator_ == QB_SEPARATOR_COMMA || left_ == nullptr || right_ == nullptr) return false;
  spaced = separator_ == QB_SEPARATOR_SPACE;
  return left_->constantText(text);
}

QBEvalStatus QBConcatenation::evalRight(QBExecPoint& value) const {
  if (right_->eval(value) == QBEvalStatus::kError) {
    QBexecerrors.addExec(right_error_, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBFastPath QBConcatenation::rightNumber(double& number) const {
  if (const QBVariable* variable = right_->getVariable(); variable != nullptr) {
    // A variable that holds a text as well gives that text, and nothing reads as empty.
    if (variable->getKind() != QB_VALUE_NUMBER) return QBFastPath::kNotDone;
    number = variable->getValue().number;
    return QBFastPath::kDone;
  }
  if (!right_->numberIsValue()) return QBFastPath::kNotDone;
  const QBFastPath got = right_->evalNumber(number);
  if (got == QBFastPath::kError) QBexecerrors.addExec(right_error_, line_, column_);
  return got;
}

QBEvalStatus QBConcatenation::joinWritten(QBExecPoint& ep, const QBString& left, QBExecPoint& value) const {
  if (ep.ownsArray) ep.clear();
  if (!ep.copyString(left.sptr, left.length)) {
    QBexecerrors.addExec(left_error_, line_, column_);
    return QBEvalStatus::kError;
  }
  return joinValue(ep, value);
}

QBEvalStatus QBConcatenation::joinValue(QBExecPoint& ep, QBExecPoint& value) const {
  const QBFastPath whole = joinWhole(ep, value);
  if (whole != QBFastPath::kNotDone) return whole == QBFastPath::kDone ? QBEvalStatus::kOk : QBEvalStatus::kError;
  if (!operand_text(value)) {
    QBexecerrors.addExec(right_error_, line_, column_);
    return QBEvalStatus::kError;
  }
  return joinTo(ep, value.getString());
}

QBEvalStatus QBConcatenation::joinTo(QBExecPoint& ep, const QBString& piece) const {
  if (!ep.appendWithSeparator(piece, separator_, false)) {
    QBexecerrors.addExec(right_error_, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBFastPath QBConcatenation::joinWhole(QBExecPoint& ep, const QBExecPoint& value) const {
  if (value.kind != QB_VALUE_NUMBER) return QBFastPath::kNotDone;
  const uint32_t separator = separator_ != QB_SEPARATOR_NONE ? 1 : 0;
  // The left text at the start of the buffer with room after it: the digits are
  // written right behind it.
  if (ep.buffer != nullptr && ep.text == ep.buffer &&
      uint64_t{ep.length} + separator + QB_WHOLE_TEXT_MAX <= ep.bufferSize) {
    char* out = ep.buffer + ep.length;
    const uint32_t count = util_format_whole(out + separator, value.number, value.numberFormatWidth,
                                             value.numberFormatDecimals, value.numberFormatForced);
    if (count == 0) return QBFastPath::kNotDone;
    if (separator != 0) *out = separator_ == QB_SEPARATOR_SPACE ? ' ' : ',';
    ep.length += separator + count;
    ep.kind = QB_VALUE_STRING;
    return QBFastPath::kDone;
  }
  char digits[QB_WHOLE_TEXT_MAX];
  const uint32_t count = whole_text(value, digits);
  if (count == 0) return QBFastPath::kNotDone;
  return joinTo(ep, QBString(digits, count)) == QBEvalStatus::kOk ? QBFastPath::kDone : QBFastPath::kError;
}

QBFastPath QBConcatenation::appendTo(QBExecPoint& ep, QBVariable& variable) {
  // A right operand that could change the variable (a handler call, say) must see it
  // as it was: such joins take the usual way.
  if (left_ == nullptr || (right_ != nullptr && !right_->hasNoEffects()) ||
      variable.isEnvironmentName()) {
    return QBFastPath::kNotDone;
  }
  // The variable itself on the left, or a join that appends to it first.
  const bool innermost = left_->hasNoEffects() && left_->getVariable() == &variable;
  if (!innermost) {
    // Joined after the inner appends, the variable itself would read changed.
    if (right_ != nullptr && right_->getVariable() == &variable) return QBFastPath::kNotDone;
    const QBFastPath inner = left_->appendTo(ep, variable);
    if (inner != QBFastPath::kDone) {
      if (inner == QBFastPath::kError) QBexecerrors.addExec(left_error_, line_, column_);
      return inner;
    }
  }
  QBString piece = QBemptystring;
  // A text written in the script is appended as it stands, without an exec point;
  // ep then gives the number format, as the scratch point made from it would.
  if (right_ != nullptr && !right_->constantText(piece)) {
    QBScratchLease right(scratch_, ep);
    QBExecPoint& rightValue = right.point();
    if (right_->eval(rightValue) == QBEvalStatus::kError) {
      QBexecerrors.addExec(right_error_, line_, column_);
      return QBFastPath::kError;
    }
    char digits[QB_WHOLE_TEXT_MAX];
    const uint32_t whole = whole_text(rightValue, digits);
    if (whole != 0) return appendPiece(variable, QBString(digits, whole), rightValue, innermost);
    if (!operand_text(rightValue)) {
      QBexecerrors.addExec(right_error_, line_, column_);
      return QBFastPath::kError;
    }
    return appendPiece(variable, rightValue.getString(), rightValue, innermost);
  }
  return appendPiece(variable, piece, ep, innermost);
}

QBFastPath QBConcatenation::appendPiece(QBVariable& variable, const QBString& piece, const QBExecPoint& format,
                                 bool innermost) const {
  const char separator = separator_ == QB_SEPARATOR_SPACE ? ' ' : ',';
  if (!variable.appendText(piece, separator, separator_ != QB_SEPARATOR_NONE, format)) {
    // Nothing changed yet when the variable stood right on the left: the usual way
    // then gives the usual error.
    if (innermost) return QBFastPath::kNotDone;
    QBexecerrors.addExec(right_error_, line_, column_);
    return QBFastPath::kError;
  }
  return QBFastPath::kDone;
}
