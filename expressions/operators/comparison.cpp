#include "expressions/operators/comparison.h"

#include <cmath>

#include "core/graphics/color.h"
#include "core/base/error.h"
#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/varref.h"
#include "expressions/base/functionids.h"
#include "core/base/memory.h"
#include "core/values/numbers.h"
#include "core/script/scriptpoint.h"
#include "core/values/textutil.h"
#include "expressions/base/operands.h"

namespace {

// Execution errors of "is".
// Parse errors of "is".

constexpr uint16_t kIsAArticle = 0;   // "a" and "an" in the "is a" table
// Chunk kinds of "is among" with a meaning of their own.
constexpr int32_t kAmongTokens = 60;
constexpr int32_t kAmongChars = 61;

// Evaluates the left operand into ep as its own text; kError after leftError.
QBEvalStatus eval_left_text(QBExpression* left, QBExecPoint& ep, uint32_t line, uint32_t column,
                            QBExecError leftError) {
  // The left text is copied before the right operand runs, which could change the
  // variable it lies in.
  if (left == nullptr || left->eval(ep) == QBEvalStatus::kError || !operand_own_text(ep)) {
    QBexecerrors.addExec(leftError, line, column);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

// Evaluates the right operand as text into value, made from ep after the left one;
// kError after rightError.
QBEvalStatus eval_right_text(QBExpression* right, QBExecPoint& value, uint32_t line, uint32_t column,
                             QBExecError rightError) {
  if (right == nullptr || right->eval(value) == QBEvalStatus::kError || !operand_text(value)) {
    QBexecerrors.addExec(rightError, line, column);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

// A variable holding a text compared with the empty text needs no exec point: the
// comparison is of texts and only the length counts. kDone with the result, or
// kNotDone for other operands (nothing done). right_empty keeps, for the node,
// whether the right operand is the empty text: unknown (-1) until first asked.
QBFastPath compare_with_empty(QBExpression* left, QBExpression* right, int8_t& right_empty, int16_t& result) {
  uint32_t length;
  if (left == nullptr || right == nullptr || right_empty == 0 ||
      left->evalTextLength(length) == QBFastPath::kNotDone) return QBFastPath::kNotDone;
  if (right_empty < 0) right_empty = right->givesEmptyText() ? 1 : 0;
  if (right_empty == 0) return QBFastPath::kNotDone;
  result = length != 0 ? 1 : 0;
  return QBFastPath::kDone;
}

}  // namespace

QBEvalStatus QBComparison::eval(QBExecPoint& ep) {
  int16_t comparison;
  if (!compareValues(ep, scratch_, comparison)) {
    QBexecerrors.addExec(error_, line_, column_);
    return QBEvalStatus::kError;
  }
  set_boolean_result(ep, holds(comparison));
  return QBEvalStatus::kOk;
}

QBCondition QBComparison::evalCondition() {
  // "n < 2": a variable's number outside the band around the written one, or equal
  // to it, is decided here without the operand checks; any other goes the full way.
  if (variable_written_) {
    double left_number;
    if (static_cast<const QBVarRef*>(left_)->numberInPlace(left_number) == QBFastPath::kDone) {
      if (left_number <= below_) return when_less_;
      if (left_number >= above_) return when_greater_;
      if (left_number == written_) return when_equal_;
    }
  }
  return conditionOfOperands();
}

QBCondition QBComparison::conditionOfOperands() {
  double left_number, right_number;
  const QBFastPath left = evalLeftNumber(left_number);
  if (left == QBFastPath::kNotDone) return emptyCondition();
  if (left == QBFastPath::kError) return conditionError(QB_EE_COMPARE_LEFT);
  if (right_written_) {
    if (left_number <= below_) return when_less_;
    if (left_number >= above_) return when_greater_;
    return qb_condition(holds(compareNumbers(left_number, written_)));
  }
  // The left operand had no effects: when the right one is no plain number the
  // caller's usual evaluation starts again from the left.
  const QBFastPath right = evalRightNumber(right_number);
  if (right == QBFastPath::kNotDone) return QBCondition::kNotDone;
  if (right == QBFastPath::kError) return conditionError(QB_EE_COMPARE_RIGHT);
  return qb_condition(holds(compareNumbers(left_number, right_number)));
}

void QBComparison::operandsChanged() {
  below_ = above_ = std::numeric_limits<double>::quiet_NaN();
  variable_written_ = false;
  if (!right_written_ || !right_->writtenNumber(written_)) return;
  variable_written_ = left_ != nullptr && left_->isPlainVarRef();
  // A whole number this small has its neighbours a unit away exactly, and numbers a
  // unit or more apart are never equal within the epsilon at this size.
  if (std::fabs(written_) <= 1e14 && written_ == std::trunc(written_)) {
    below_ = written_ - 1;
    above_ = written_ + 1;
  }
}

QBCondition QBComparison::emptyCondition() {
  int16_t comparison;
  if (compare_with_empty(left_, right_, right_empty_, comparison) == QBFastPath::kNotDone) return QBCondition::kNotDone;
  return qb_condition(holds(comparison));
}

QBCondition QBComparison::conditionError(QBExecError operand) {
  QBexecerrors.addExec(operand, line_, column_);
  QBexecerrors.addExec(error_, line_, column_);
  return QBCondition::kError;
}

QBEvalStatus QBContains::eval(QBExecPoint& ep) {
  if (eval_left_text(left_, ep, line_, column_, QB_EE_CONTAINS_LEFT) == QBEvalStatus::kError) return QBEvalStatus::kError;
  QBScratchLease right(scratch_, ep);
  QBExecPoint& value = right.point();
  if (eval_right_text(right_, value, line_, column_, QB_EE_CONTAINS_RIGHT) == QBEvalStatus::kError) return QBEvalStatus::kError;
  uint32_t offset;
  set_boolean_result(ep, util_find_substring(value.getString(), ep.getString(), offset,
                                             ep.caseSensitive));
  return QBEvalStatus::kOk;
}

QBParseResult QBIs::parse(QBScriptPoint& sp, bool) {
  initPoint(sp);
  const bool negated = sp.skip(QB_TABLE_MAIN, QB_KT_UNARY, QB_OP_NOT) == QBScanResult::kOk;
  if (negated) form_ = QB_IS_NOT;
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_IS_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row;
  if (sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk) {
    if (row->type == QB_KT_IN) {
      form_ = negated ? QB_IS_NOT_IN : QB_IS_IN;
      setRank(QB_RANK_RELATION);
      return QBParseResult::kOk;
    }
    if (row->type == QB_KT_FUNCTION && row->code == QB_FN_WITHIN) {
      form_ = negated ? QB_IS_NOT_WITHIN : QB_IS_WITHIN;
      return QBParseResult::kOk;
    }
    sp.backup();
    return QBParseResult::kOk;
  }
  if (sp.lookup(QB_TABLE_IS, row) != QBScanResult::kOk) {
    sp.backup();
    return QBParseResult::kOk;
  }
  if (row->code == QB_IS_TYPE_AMONG) {
    if (sp.skip(QB_TABLE_MAIN, QB_KT_THE) == QBScanResult::kError || sp.next(cls) != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_IS_A_NOTHING, sp);
      return QBParseResult::kFailed;
    }
    if (sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk || row->type != QB_KT_PLURAL) {
      QBparseerrors.addParse(QB_PE_IS_BAD_WORD, sp);
      return QBParseResult::kFailed;
    }
    kind_ = row->code;
    if (kind_ == kAmongChars) {
      form_ = negated ? QB_IS_NOT_IN : QB_IS_IN;
    } else {
      form_ = negated ? QB_IS_NOT_AMONG : QB_IS_AMONG;
    }
    if (sp.skip(QB_TABLE_MAIN, QB_KT_OF) == QBScanResult::kError) return QBParseResult::kFailed;
    return QBParseResult::kOk;
  }
  if (row->code != kIsAArticle) {
    QBparseerrors.addParse(QB_PE_IS_A_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_IS_A_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  // Dates are not read yet, so "is a date" has no test to run.
  if (sp.lookup(QB_TABLE_IS, row) != QBScanResult::kOk || row->code == kIsAArticle ||
      row->code == QB_IS_TYPE_AMONG) {
    QBparseerrors.addParse(QB_PE_IS_A_BAD_TYPE, sp);
    return QBParseResult::kFailed;
  }
  type_ = row->code;
  return QBParseResult::kNoOperand;
}

bool QBIs::testType(QBExecPoint& ep) const {
  // An unset value holds number and text at once, the text empty: empty is no number.
  if (type_ == QB_IS_TYPE_NUMBER && (ep.kind == QB_VALUE_NUMBER || (ep.kind == QB_VALUE_BOTH && ep.length != 0))) {
    return true;
  }
  if (!operand_text(ep)) return false;
  const QBString text = ep.getString();
  switch (type_) {
    case QB_IS_TYPE_INTEGER: {
      int32_t value;
      return util_parse_int32(text, value);
    }
    case QB_IS_TYPE_BOOLEAN: {
      bool value;
      return util_parse_boolean(text, value);
    }
    case QB_IS_TYPE_NUMBER: {
      double value;
      return util_strtonum(text, value, ep.convertOctals);
    }
    case QB_IS_TYPE_POINT: {
      int16_t x, y;
      return util_parse_point(text, x, y);
    }
    case QB_IS_TYPE_RECT: {
      int16_t left, top, right, bottom;
      return util_parse_rect(text, left, top, right, bottom);
    }
    case QB_IS_TYPE_COLOR: {
      QBColor color;
      char* name = nullptr;
      const bool parsed = color_parse(text, color, name);
      engine_delete(name);
      return parsed;
    }
    case QB_IS_TYPE_DATE: {
      int64_t moment;
      return QBDate::toMoment(ep, text, moment);
    }
    default:
      return false;
  }
}

QBEvalStatus QBIs::eval(QBExecPoint& ep) {
  if (type_ != QB_IS_TYPE_NONE) {
    if (right_ == nullptr || right_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_IS_LEFT, line_, column_);
      return QBEvalStatus::kError;
    }
    const bool holds = testType(ep);
    set_boolean_result(ep, form_ == QB_IS_NOT ? !holds : holds);
    return QBEvalStatus::kOk;
  }
  if (form_ == QB_IS || form_ == QB_IS_NOT) {
    int16_t comparison;
    if (!compareValues(ep, scratch_, comparison)) {
      QBexecerrors.addExec(QB_EE_IS_COMPARE, line_, column_);
      return QBEvalStatus::kError;
    }
    set_boolean_result(ep, (comparison == 0) == (form_ == QB_IS));
    return QBEvalStatus::kOk;
  }
  if (eval_left_text(left_, ep, line_, column_, QB_EE_IS_LEFT) == QBEvalStatus::kError) return QBEvalStatus::kError;
  QBScratchLease right(scratch_, ep);
  QBExecPoint& value = right.point();
  if (eval_right_text(right_, value, line_, column_, QB_EE_IS_RIGHT) == QBEvalStatus::kError) return QBEvalStatus::kError;
  bool holds = false;
  switch (form_) {
    case QB_IS_AMONG:
    case QB_IS_NOT_AMONG: {
      // Tokens are scanned as script: a scan that memory cut short has no answer.
      const uint64_t failed = engine_failed_allocations();
      holds = isAmong(ep, value);
      if (engine_failed_allocations() != failed) {
        QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
        return QBEvalStatus::kError;
      }
      break;
    }
    case QB_IS_IN:
    case QB_IS_NOT_IN: {
      // The left text occurs in the right one.
      uint32_t offset;
      holds = util_find_substring(ep.getString(), value.getString(), offset, ep.caseSensitive);
      break;
    }
    case QB_IS_WITHIN:
    case QB_IS_NOT_WITHIN:
      if (!isWithin(ep, value, holds)) return QBEvalStatus::kError;
      break;
    default:
      break;
  }
  const bool negated = form_ == QB_IS_NOT_AMONG || form_ == QB_IS_NOT_IN || form_ == QB_IS_NOT_WITHIN;
  set_boolean_result(ep, negated ? !holds : holds);
  return QBEvalStatus::kOk;
}

QBCondition QBIs::evalCondition() {
  if (type_ != QB_IS_TYPE_NONE || (form_ != QB_IS && form_ != QB_IS_NOT)) return QBCondition::kNotDone;
  int16_t comparison;
  if (compare_with_empty(left_, right_, right_empty_, comparison) == QBFastPath::kNotDone) return QBCondition::kNotDone;
  return qb_condition((comparison == 0) == (form_ == QB_IS));
}

bool QBIs::isAmong(QBExecPoint& ep, const QBExecPoint& value) const {
  const QBString needle = ep.getString();
  const QBString haystack = value.getString();
  if (kind_ == kAmongTokens) {
    // The right text is read as script: a text the scanner refuses ends the search
    // without recording an error.
    QBErrorSuppressor quiet;
    QBScriptPoint sp(haystack);
    QBTokenClass cls;
    while (sp.valid() && sp.nextSkipEol(cls) == QBScanResult::kOk) {
      if (util_equal_nocase(sp.getToken(), needle)) return true;
    }
    return false;
  }
  if (needle.length == 0 && haystack.length != 0 &&
      (kind_ == QB_CHUNK_LINE || kind_ == QB_CHUNK_ITEM)) {
    // The empty text is a line (item) when the right one has an empty line (item).
    const char delimiter = kind_ == QB_CHUNK_LINE ? ep.lineDelimiter : ep.itemDelimiter;
    if (haystack.sptr[0] == delimiter || haystack.sptr[haystack.length - 1] == delimiter) return true;
    const char pair[2] = {delimiter, delimiter};
    uint32_t offset;
    return util_find_substring(QBString(pair, 2), haystack, offset, true);
  }
  // The needle is text already: the offset cannot fail for want of its text.
  return util_chunk_offset(ep, haystack, true, static_cast<uint16_t>(kind_)) && ep.number != 0;
}

bool QBIs::isWithin(QBExecPoint& ep, const QBExecPoint& value, bool& holds) const {
  int16_t x, y;
  if (!util_parse_point(ep.getString(), x, y)) {
    QBexecerrors.add(QB_EE_IS_WITHIN_NOT_A_POINT, line_, column_, ep.getString());
    return false;
  }
  int16_t left, top, right, bottom;
  if (!util_parse_rect(value.getString(), left, top, right, bottom)) {
    QBexecerrors.add(QB_EE_IS_WITHIN_NOT_A_RECT, line_, column_, value.getString());
    return false;
  }
  holds = x >= left && x <= right && y >= top && y <= bottom;
  return true;
}
