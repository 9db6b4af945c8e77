#include "core/script/switch.h"

#include <cstring>

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/base/globals.h"
#include "core/script/debug.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/base/memory.h"
#include "core/script/scriptpoint.h"
#include "core/values/numbers.h"

namespace {

// The value as text: a number is formatted with the exec point's number format; an
// array or no value is the empty text. False when memory ran out.
bool value_text(QBExecPoint& ep, QBString& text) {
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED) {
    text = ""_qb;
  } else {
    text = ep.getString();
  }
  return true;
}

// A whole number below 10^15 that every number format writes as its plain digits
// (no padding zeros, no forced decimals): true with it as an integer.
bool plain_whole(const QBExecPoint& ep, double number, int64_t& whole) {
  if (ep.numberFormatForced != 0) return false;
  const uint32_t shortest = ep.numberFormatDecimals != 0 ? 2u + ep.numberFormatDecimals : 1u;
  if (ep.numberFormatWidth > shortest) return false;
  if (!(number > -1e15 && number < 1e15)) return false;  // NaN too
  whole = static_cast<int64_t>(number);
  return static_cast<double>(whole) == number;
}

// The text is the plain digits of a whole number below 10^15, as a number is written
// ("-" only before a digit other than a lone zero, no leading zeros): true with it.
bool written_whole(const QBString& text, int64_t& whole) {
  uint32_t at = text.length != 0 && text.sptr[0] == '-' ? 1 : 0;
  const uint32_t digits = text.length - at;
  if (digits == 0 || digits > 15) return false;
  if (text.sptr[at] == '0' && (digits != 1 || at != 0)) return false;
  int64_t value = 0;
  for (; at < text.length; ++at) {
    const char c = text.sptr[at];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  whole = text.sptr[0] == '-' ? -value : value;
  return true;
}

// Equal texts, folded unless the exec point is case sensitive; folded texts that match
// include texts that match byte for byte.
bool same_text(const QBExecPoint& ep, const QBString& a, const QBString& b) {
  if (a.length != b.length) return false;
  return a.length == 0 || (ep.caseSensitive ? memcmp(a.sptr, b.sptr, a.length)
                                            : util_compare_nocase(a.sptr, b.sptr, a.length)) == 0;
}

}  // namespace

QBSwitch::~QBSwitch() {
  for (uint16_t i = 0; i < case_count_; ++i) delete cases_[i];
  engine_delete(cases_);
  engine_delete(case_starts_);
}

bool QBSwitch::addCase(std::unique_ptr<QBExpression>& exp, uint16_t start) {
  if (case_count_ == UINT16_MAX) return false;
  if (case_count_ == case_capacity_) {
    uint64_t capacity = case_capacity_ == 0 ? 8 : static_cast<uint64_t>(case_capacity_) * 2;
    if (capacity > UINT16_MAX) capacity = UINT16_MAX;
    void* cases = engine_realloc(cases_, static_cast<size_t>(capacity * sizeof(QBExpression*)));
    if (cases == nullptr) return false;
    cases_ = static_cast<QBExpression**>(cases);
    void* starts = engine_realloc(case_starts_, static_cast<size_t>(capacity * sizeof(CaseStart)));
    if (starts == nullptr) return false;
    case_starts_ = static_cast<CaseStart*>(starts);
    case_capacity_ = static_cast<uint32_t>(capacity);
  }
  CaseStart& info = case_starts_[case_count_];
  QBString text;
  info.whole = 0;
  info.start = start;
  info.written = exp->constantText(text);
  info.plain = info.written && written_whole(text, info.whole);
  cases_[case_count_] = exp.release();
  ++case_count_;
  return true;
}

QBParseResult QBSwitch::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  QBScanResult result = sp.next(cls);
  if (result == QBScanResult::kOk) {
    sp.backup();
    if (sp.parseExpression(false, true, expression_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_SWITCH_VALUE, sp);
      return QBParseResult::kFailed;
    }
  }
  // Statement indexes are 16-bit, and the default's is signed.
  uint32_t index = 0;
  for (;;) {
    result = sp.next(cls);
    if (result == QBScanResult::kEol) {
      sp.skipLine();
      continue;
    }
    if (result == QBScanResult::kEof) return QBParseResult::kOk;
    if (result != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_SWITCH_SCANNER, sp);
      return QBParseResult::kFailed;
    }
    if (cls != QB_TOKEN_IDENTIFIER) {
      QBparseerrors.addParse(QB_PE_SWITCH_BAD_TOKEN, sp);
      return QBParseResult::kFailed;
    }
    const QBKeyword* row;
    if (sp.lookup(QB_TABLE_COMMAND, row) != QBScanResult::kOk) row = nullptr;
    if (row != nullptr && row->type == QB_KT_CASE) {
      std::unique_ptr<QBExpression> exp;
      if (sp.parseExpression(false, true, exp) == QBScanResult::kError) {
        QBparseerrors.addParse(QB_PE_SWITCH_CASE, sp);
        return QBParseResult::kFailed;
      }
      if (!addCase(exp, static_cast<uint16_t>(index))) {
        QBparseerrors.addParse(QB_PE_SWITCH_CASE, sp);
        return QBParseResult::kFailed;
      }
      continue;
    }
    if (row != nullptr && row->type == QB_KT_DEFAULT) {
      default_ = static_cast<int16_t>(index);
      continue;
    }
    if (row != nullptr && row->type == QB_KT_END) {
      const QBKeyword* what;
      if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_COMMAND, what) != QBScanResult::kOk ||
          what->type != QB_KT_COMMAND || what->code != 102) {
        QBparseerrors.addParse(QB_PE_SWITCH_LINE_END, sp);
        return QBParseResult::kFailed;
      }
      return QBParseResult::kOk;
    }
    if (row != nullptr && row->type != QB_KT_COMMAND) {
      QBparseerrors.addParse(QB_PE_SWITCH_CASE, sp);
      return QBParseResult::kFailed;
    }
    if (index >= static_cast<uint32_t>(INT16_MAX)) {
      QBparseerrors.addParse(QB_PE_SWITCH_STATEMENT, sp);
      return QBParseResult::kFailed;
    }
    std::unique_ptr<QBStatement> statement = parseStatement(sp, row);
    if (statement == nullptr) {
      QBparseerrors.addParse(QB_PE_SWITCH_STATEMENT, sp);
      return QBParseResult::kFailed;
    }
    statements_.append(std::move(statement));
    ++index;
  }
}

bool QBSwitch::findStart(QBExecPoint& ep, int32_t& start) {
  if (expression_ == nullptr) return matchCase(ep, "true"_qb, start);
  // A number operator's value is its number alone: a whole one is formatted on the
  // stack, and the switch value then needs no exec point of its own.
  double number = 0;
  const QBFastPath got = expression_->numberIsValue() ? expression_->evalNumber(number) : QBFastPath::kNotDone;
  if (got == QBFastPath::kError) {
    QBexecerrors.addExec(QB_EE_SWITCH_VALUE, line_, column_);
    return false;
  }
  int64_t whole;
  if (got == QBFastPath::kDone && plain_whole(ep, number, whole)) return matchWhole(ep, whole, start);
  if (got == QBFastPath::kDone) {
    char digits[QB_WHOLE_TEXT_MAX];
    const uint32_t n = util_format_whole(digits, number, ep.numberFormatWidth,
                                         ep.numberFormatDecimals, ep.numberFormatForced);
    if (n != 0) return matchCase(ep, QBString(digits, n), start);
  }
  // The switch value lives in its own exec point, so that evaluating the cases
  // cannot change it.
  QBScratchLease lease(scratch_, ep);
  QBExecPoint& value = lease.point();
  QBString wanted;
  if (got == QBFastPath::kDone) {
    value.clear();
    value.number = number;
    value.kind = QB_VALUE_NUMBER;
  } else if (expression_->eval(value) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_SWITCH_VALUE, line_, column_);
    return false;
  }
  if (!value_text(value, wanted) || (wanted.length != 0 && !value.grabString())) {
    QBexecerrors.addExec(QB_EE_SWITCH_VALUE, line_, column_);
    return false;
  }
  return matchCase(ep, value.getString(), start);
}

bool QBSwitch::matchCase(QBExecPoint& ep, const QBString& wanted, int32_t& start) {
  start = default_;
  for (uint16_t i = 0; i < case_count_; ++i) {
    // A literal or constant case is its own text, with nothing to evaluate.
    QBString text;
    if (!cases_[i]->constantText(text) && (cases_[i]->eval(ep) == QBEvalStatus::kError || !value_text(ep, text))) {
      QBexecerrors.addExec(QB_EE_SWITCH_CASE, line_, column_);
      return false;
    }
    if (same_text(ep, text, wanted)) {
      start = case_starts_[i].start;
      return true;
    }
  }
  return true;
}

bool QBSwitch::matchWhole(QBExecPoint& ep, int64_t whole, int32_t& start) {
  start = default_;
  char digits[QB_WHOLE_TEXT_MAX];
  QBString wanted;
  bool written = false;
  for (uint16_t i = 0; i < case_count_; ++i) {
    // The value's text is its plain digits, which only such a text matches; digits and
    // "-" have no case to fold.
    const CaseStart& info = case_starts_[i];
    if (info.written) {
      if (info.plain && info.whole == whole) {
        start = info.start;
        return true;
      }
      continue;
    }
    QBString text;
    if (cases_[i]->eval(ep) == QBEvalStatus::kError || !value_text(ep, text)) {
      QBexecerrors.addExec(QB_EE_SWITCH_CASE, line_, column_);
      return false;
    }
    if (!written) {
      wanted = QBString(digits, util_format_whole(digits, static_cast<double>(whole), 0, 0, 0));
      written = true;
    }
    if (same_text(ep, text, wanted)) {
      start = case_starts_[i].start;
      return true;
    }
  }
  return true;
}

QBExecStatus QBSwitch::exec(QBExecPoint& ep) {
  int32_t start;
  if (!findStart(ep, start)) return QBExecStatus::kError;
  if (start < 0) return QBExecStatus::kNormal;
  QBStatement* statement = statements_.first();
  for (int32_t i = 0; i < start && statement != nullptr; ++i) statement = statement->getNext();
  for (; statement != nullptr; statement = statement->getNext()) {
    debug_trace(ep, statement->getLine(), statement->getColumn());
    QBExecStatus status = statement->exec(ep);
    if (status == QBExecStatus::kError) [[unlikely]] status = debug_rerun(*statement, ep, QB_EE_SWITCH_STATEMENT);
    if (status == QBExecStatus::kNormal) {
      if (QBabortall) return QBExecStatus::kNormal;
      continue;
    }
    if (status == QBExecStatus::kError) {
      QBexecerrors.addExec(QB_EE_SWITCH_STATEMENT, line_, column_);
      return QBExecStatus::kError;
    }
    if (status == QBExecStatus::kExitSwitch) return QBExecStatus::kNormal;
    return status;
  }
  return QBExecStatus::kNormal;
}
