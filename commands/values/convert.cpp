/*
 * Turns a date or time value from one form into another and stores it back in its container, or in
 * "it" when the source was an expression. parse tries the source as a container first, then as an
 * expression, and reads an optional "from" form and a required "to" form through parseForm, which
 * yields a pair of codes per form. exec evaluates the source into the exec point, lets
 * QBDate::convert work on it there with the four codes, and stores the outcome. It relies on parse
 * having set either container_ or both value_ and it_.
 */
#include "commands/values/convert.h"

#include "commands/values/destination.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

namespace {

const char kInvalidDate[] = "invalid date";

bool is_and(const QBString& token) { return util_equal_nocase(token, "and"_qb); }

}  // namespace

// Takes one token per turn; complete is true only while the tokens so far could end the form. In
// "short date and long time", "short" sets primary, "date" adds its code to it, "and" demands
// another part, and "long" and "time" build secondary likewise.
QBParseResult QBConvert::parseForm(QBScriptPoint& sp, int32_t& primary, int32_t& secondary) {
  primary = 0;
  secondary = 0;
  int32_t offset = 0;
  bool complete = false;
  for (;;) {
    QBTokenClass cls;
    const QBScanResult read = sp.next(cls);
    if (read == QBScanResult::kError) return QBParseResult::kFailed;
    if (read != QBScanResult::kOk) {
      if (complete) return QBParseResult::kOk;
      QBparseerrors.addParse(QB_PE_CONVERT_FORMAT_END, sp);
      return QBParseResult::kFailed;
    }
    const QBKeyword* row = nullptr;
    if (cls != QB_TOKEN_IDENTIFIER || sp.lookup(QB_TABLE_CONVERT, row) != QBScanResult::kOk) {
      if (cls == QB_TOKEN_IDENTIFIER && is_and(sp.getToken())) {
        if (!complete) {
          QBparseerrors.addParse(QB_PE_CONVERT_AND, sp);
          return QBParseResult::kFailed;
        }
        complete = false;  // a secondary part follows
        continue;
      }
      // The token belongs to what follows the form, such as "to" after a "from" form, so it goes
      // back to the scanner for parse to read.
      sp.backup();
      if (complete) return QBParseResult::kOk;
      QBparseerrors.addParse(QB_PE_CONVERT_NOT_A_FORMAT, sp);
      return QBParseResult::kFailed;
    }
    const int32_t code = static_cast<int32_t>(row->code);
    switch (code) {
      case QB_DATE_SHORT: case QB_DATE_ABBREVIATED: case QB_DATE_LONG: case QB_DATE_INTERNET:
        if (primary == 0) {
          primary = code;
        } else {
          secondary = code;
        }
        complete = false;
        break;
      case QB_DATE_ENGLISH: case QB_DATE_SYSTEM:
        offset = code;
        break;
      case QB_DATE_DATE_WORD: case QB_DATE_TIME_WORD: {
        // A primary of at least QB_DATE_SECONDS counts as finished, so the word then goes to
        // secondary. Without a length word the target is still 0 and 2 is added in its place:
        // plain "date" gives code + offset + 2.
        int32_t& target = primary != 0 && primary >= QB_DATE_SECONDS ? secondary : primary;
        target = code + offset + (target != 0 ? target : 2);
        offset = 0;
        complete = true;
        break;
      }
      default:  // seconds, dateItems: a whole form of their own
        if (primary == 0 || primary < QB_DATE_SECONDS) {
          primary = code;
        } else {
          secondary = code;
        }
        return QBParseResult::kOk;
    }
  }
}

QBParseResult QBConvert::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // parse_destination can fail after reading several tokens, for example at a bad index, so the
  // expression must start again from this place.
  const QBScriptPoint saved(sp);
  bool parsed;
  {
    // Failure here just means that the source is no container, so its errors stay quiet; the block
    // ends before the expression is parsed, whose errors do count.
    QBErrorSuppressor quiet;
    parsed = parse_destination(sp, container_);
  }
  if (!parsed) {
    container_.reset();
    if (!sp.restore(saved)) return QBParseResult::kFailed;
    if (sp.parseExpression(false, true, value_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_CONVERT_VALUE, sp);
      return QBParseResult::kFailed;
    }
    itVariable(sp, it_);
    if (it_ == nullptr) {
      QBparseerrors.addParse(QB_PE_CONVERT_VALUE, sp);
      return QBParseResult::kFailed;
    }
  }
  const QBScanResult from = sp.skip(QB_TABLE_MAIN, QB_KT_FROM);
  if (from == QBScanResult::kError) return QBParseResult::kFailed;
  if (from == QBScanResult::kOk &&
      parseForm(sp, from_, fromSecond_) == QBParseResult::kFailed) return QBParseResult::kFailed;
  const QBScanResult to = sp.skip(QB_TABLE_MAIN, QB_KT_TO);
  if (to == QBScanResult::kError) return QBParseResult::kFailed;
  if (to != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_CONVERT_TO_FORMAT, sp);
    return QBParseResult::kFailed;
  }
  return parseForm(sp, to_, toSecond_);
}

QBExecStatus QBConvert::exec(QBExecPoint& ep) {
  // An "invalid date" left by an earlier statement must not pass for the outcome of this one.
  if (QBresult != nullptr) QBresult->clear(false);
  const QBEvalStatus evaluated = container_ != nullptr ? container_->eval(ep) : value_->eval(ep);
  if (evaluated == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CONVERT_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  const QBConvertStatus converted = QBDate::convert(ep, from_, fromSecond_, to_, toSecond_);
  if (converted == QB_CONVERT_NO_DATE) {
    if (QBresult != nullptr && !QBresult->setString(QBString(kInvalidDate, sizeof(kInvalidDate) - 1))) {
      QBexecerrors.addExec(QB_EE_CONVERT_NOT_A_DATE, line_, column_);
      return QBExecStatus::kError;
    }
    return QBExecStatus::kNormal;
  }
  if (converted == QB_CONVERT_FAILED) {
    QBexecerrors.addExec(QB_EE_CONVERT_NOT_A_DATE, line_, column_);
    return QBExecStatus::kError;
  }
  QBVarRef& target = container_ != nullptr ? *container_ : *it_;
  if (target.store(ep, false) == 0) {
    QBexecerrors.add(QB_EE_CONVERT_NOT_A_DATE, line_, column_, ep.getString());
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
