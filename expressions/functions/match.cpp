#include "expressions/functions/match.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/memory.h"
#include "core/base/globals.h"
#include "core/base/regex.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/base/regexcache.h"
#include "expressions/functions/textbuilder.h"
#include "expressions/base/globals.h"
#include "expressions/base/operands.h"

namespace {

// The last slot; the slot after it is the whole match again.
constexpr uint32_t kLastSlot = QB_REGEX_SLOTS - 1;

bool store_text(QBVariable& variable, const QBString& text) {
  QBExecPoint value;
  value.text = text.sptr;
  value.length = text.length;
  value.kind = QB_VALUE_STRING;
  return variable.store(value, QBString(), false, false);
}

bool store_position(QBVariable& variable, int32_t position) {
  char digits[12];
  char* first = digits + sizeof digits;
  auto value = static_cast<uint32_t>(position);
  do {
    *--first = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return store_text(variable, QBString(first, static_cast<uint32_t>(digits + sizeof digits - first)));
}

// The compiled pattern, or null after error `code` with the compiler's message.
QBRegex* compiled_pattern(const QBString& pattern, bool caseSensitive, QBExecError code, uint32_t line,
                          uint32_t column) {
  QBRegexError error;
  QBRegex* regex = QBregexcache.find(pattern, !caseSensitive, error);
  if (regex == nullptr) QBexecerrors.add(code, line, column, QBString::fromCString(error.text));
  return regex;
}

// A search that ended in a matcher error (a pattern that backtracks without end)
// is the pattern's error `code`, with the matcher's message.
bool search_failed(const QBRegex* regex, QBExecError code, uint32_t line, uint32_t column) {
  if (!regex_failed(regex)) return false;
  QBexecerrors.add(code, line, column, QBString::fromCString(regex_error_text(regex)));
  return true;
}

}  // namespace

QBMatch::~QBMatch() { QBParameter::deleteList(params_); }

QBParseResult QBMatch::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  // A backslash in a quoted pattern escapes the quote after it.
  struct Escapes {
    QBScriptPoint& sp;
    bool saved;
    ~Escapes() { sp.setEscapes(saved); }
  } escapes{sp, sp.getEscapes()};
  sp.setEscapes(true);
  if (getParamList(sp, params_) == QBParseResult::kFailed || params_ == nullptr || params_->next == nullptr) {
    return parseFailed(sp, QB_PE_MATCH_PARAMS);
  }
  return QBParseResult::kOk;
}

QBEvalStatus QBMatch::eval(QBExecPoint& ep) {
  QBParameter* text_param = params_;
  QBParameter* pattern_param = params_->next;
  QBParameter* variables = pattern_param->next;
  // The pattern is kept in the exec point's own buffer when evaluating the text could
  // change where it lies.
  const bool text_is_plain = text_param->expression != nullptr && text_param->expression->hasNoEffects();
  if (pattern_param->eval(ep) == QBEvalStatus::kError || !(text_is_plain ? operand_text(ep) : operand_own_text(ep))) {
    QBexecerrors.addExec(QB_EE_MATCH_PATTERN, line_, column_);
    return QBEvalStatus::kError;
  }
  QBScratchLease lease(scratch_, ep);
  QBExecPoint& searched = lease.point();
  // Storing a group may change the variable the text came from: the text is then
  // matched in a copy of its own.
  if (text_param->eval(searched) == QBEvalStatus::kError || !(variables == nullptr ? operand_text(searched) : operand_own_text(searched))) {
    QBexecerrors.addExec(QB_EE_MATCH_STORE, line_, column_);
    return QBEvalStatus::kError;
  }
  // The pattern is looked up only now: evaluating the text may run handlers that
  // fill the cache with other patterns.
  QBRegex* regex = compiled_pattern(ep.getString(), ep.caseSensitive, QB_EE_MATCH_PATTERN, line_, column_);
  if (regex == nullptr) return QBEvalStatus::kError;
  const QBString text = searched.getString();
  const bool matched = regex_exec(regex, text.sptr, text.length);
  if (!matched && search_failed(regex, QB_EE_MATCH_PATTERN, line_, column_)) return QBEvalStatus::kError;
  if (assign(variables, text, matched, regex) == QBEvalStatus::kError) return QBEvalStatus::kError;
  set_boolean_result(ep, matched);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBMatch::assign(QBParameter* first, const QBString& text, bool matched, const QBRegex* regex) {
  uint32_t slot_index = 1;
  for (QBParameter* param = first; param != nullptr; param = param->next) {
    QBVariable* start_variable = param->getVariable();
    QBVariable* end_variable = nullptr;
    if (chunk_) {
      // Positions come in pairs; a last variable without its partner is left alone.
      if (param->next == nullptr) break;
      param = param->next;
      end_variable = param->getVariable();
    }
    if (start_variable == nullptr || (chunk_ && end_variable == nullptr)) {
      QBexecerrors.addExec(QB_EE_MATCH_SOURCE, line_, column_);
      return QBEvalStatus::kError;
    }
    const QBRegexSlot slot = regex_slot(regex, slot_index);
    const bool set = matched && slot.start >= 0 && slot.start <= slot.end &&
                     static_cast<uint32_t>(slot.end) <= text.length;
    bool stored;
    if (chunk_) {
      stored = set ? store_position(*start_variable, slot.start + 1) && store_position(*end_variable, slot.end)
                   : store_text(*start_variable, QBString()) && store_text(*end_variable, QBString());
    } else {
      stored = store_text(*start_variable,
                          set ? QBString(text.sptr + slot.start, static_cast<uint32_t>(slot.end - slot.start))
                              : QBString());
    }
    if (!stored) {
      QBexecerrors.addExec(QB_EE_MATCH_STORE, line_, column_);
      return QBEvalStatus::kError;
    }
    slot_index = slot_index == kLastSlot ? 0 : slot_index + 1;
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBReplacetext::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  if (get3Params(sp, text_, pattern_, replacement_) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_REPLACETEXT_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBReplacetext::eval(QBExecPoint& ep) {
  QBScratchLease replacement_lease(replacement_point_, ep);
  QBExecPoint& replacement = replacement_lease.point();
  if (replacement_->eval(replacement) == QBEvalStatus::kError || !operand_own_text(replacement)) {
    QBexecerrors.addExec(QB_EE_REPLACETEXT_PATTERN, line_, column_);
    return QBEvalStatus::kError;
  }
  QBScratchLease pattern_lease(pattern_point_, ep);
  QBExecPoint& pattern = pattern_lease.point();
  if (pattern_->eval(pattern) == QBEvalStatus::kError || !(text_->hasNoEffects() ? operand_text(pattern) : operand_own_text(pattern))) {
    QBexecerrors.addExec(QB_EE_REPLACETEXT_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  if (text_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(QB_EE_REPLACETEXT_PATTERN, line_, column_);
    return QBEvalStatus::kError;
  }
  // Looked up once the texts are in: evaluating them may run handlers that fill the
  // cache with other patterns.
  QBRegex* regex = compiled_pattern(pattern.getString(), ep.caseSensitive, QB_EE_REPLACETEXT_PARAM, line_, column_);
  if (regex == nullptr) return QBEvalStatus::kError;
  ep.kind = QB_VALUE_STRING;
  const QBString text = ep.getString();
  const QBString with = replacement.getString();
  QBTextBuilder result;
  // Each search runs on the whole text from where the last match ended, so "^" and
  // word boundaries keep their meaning past a replacement.
  uint32_t next = 0;
  uint32_t copied = 0;  // the text before this is in the result
  bool replaced = false;
  while (next < text.length) {
    if (!regex_exec(regex, text.sptr, text.length, next)) {
      if (search_failed(regex, QB_EE_REPLACETEXT_PARAM, line_, column_)) return QBEvalStatus::kError;
      break;
    }
    const QBRegexSlot whole = regex_slot(regex, 0);
    const auto start = static_cast<uint32_t>(whole.start);
    const auto end = static_cast<uint32_t>(whole.end);
    if (end <= start || start < next) {
      // An empty match replaces nothing; the search goes on one byte further.
      next = std::max(start, next) + 1;
      continue;
    }
    if (!result.append(text.sptr + copied, start - copied) || !result.append(with.sptr, with.length)) {
      QBexecerrors.addExec(QB_EE_REPLACETEXT_PATTERN, line_, column_);
      return QBEvalStatus::kError;
    }
    replaced = true;
    copied = end;
    next = end;
  }
  if (!replaced) return QBEvalStatus::kOk;
  if (!result.append(text.sptr + copied, text.length - copied) || !ep.copyString(result.data(), result.length())) {
    QBexecerrors.addExec(QB_EE_REPLACETEXT_PATTERN, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.kind = QB_VALUE_STRING;
  return QBEvalStatus::kOk;
}
