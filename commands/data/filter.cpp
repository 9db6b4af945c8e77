#include "commands/data/filter.h"

#include <cstring>

#include "commands/values/put.h"
#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"

namespace {

constexpr uint16_t kWith = 7;  // "with" of the repeat table

// One "[set]" at `p` (just after the "["), tried on byte c. True when it holds c,
// with p after its "]"; a set without its "]" holds nothing. A "]" first is a
// member; a "-" between two members makes a range, bytes compared as signed.
bool match_set(const char*& p, const char* end, char c) {
  bool negated = false;
  if (p < end && *p == '!') {
    negated = true;
    ++p;
  }
  bool found = false;
  bool first = true;
  bool has_previous = false;
  signed char previous = 0;
  const auto byte = static_cast<signed char>(c);
  while (p < end) {
    const char member = *p;
    if (member == ']' && !first) {
      ++p;
      return negated ? !found : found;
    }
    if (member == '-' && has_previous && p + 1 < end && p[1] != ']') {
      const auto high = static_cast<signed char>(p[1]);
      if (previous <= byte && byte <= high) found = true;
      previous = high;
      p += 2;
      continue;
    }
    if (member == c) found = true;
    previous = static_cast<signed char>(member);
    has_previous = true;
    first = false;
    ++p;
  }
  return false;
}

bool same_char(char a, char b, bool caseSensitive) {
  if (a == b) return true;
  return !caseSensitive && qb_fold(static_cast<unsigned char>(a)) == qb_fold(static_cast<unsigned char>(b));
}

}  // namespace

bool util_wildcard_match(const QBString& line, const QBString& pattern, bool caseSensitive) {
  // A star takes one more byte of the line each time what follows it fails; only the
  // last star needs trying again, so the work stays bounded by line times pattern.
  const char* const pattern_end = pattern.sptr + pattern.length;
  uint32_t at = 0;
  uint32_t pi = 0;
  bool have_star = false;
  uint32_t star_pattern = 0;
  uint32_t star_line = 0;
  while (at < line.length) {
    if (pi < pattern.length) {
      const char pc = pattern.sptr[pi];
      if (pc == '*') {
        while (pi < pattern.length && pattern.sptr[pi] == '*') ++pi;
        if (pi == pattern.length) return true;
        have_star = true;
        star_pattern = pi;
        star_line = at;
        continue;
      }
      if (pc == '?') {
        ++pi;
        ++at;
        continue;
      }
      if (pc == '[') {
        const char* after = pattern.sptr + pi + 1;
        if (match_set(after, pattern_end, line.sptr[at])) {
          pi = static_cast<uint32_t>(after - pattern.sptr);
          ++at;
          continue;
        }
      } else if (same_char(pc, line.sptr[at], caseSensitive)) {
        ++pi;
        ++at;
        continue;
      }
    }
    if (!have_star) return false;
    pi = star_pattern;
    at = ++star_line;
  }
  while (pi < pattern.length && pattern.sptr[pi] == '*') ++pi;
  return pi == pattern.length;
}

QBParseResult QBFilter::parse(QBScriptPoint& sp) {
  initPoint(sp);
  container_.reset(new QBChunk(true));
  if (container_ == nullptr || container_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_FILTER_CONTAINER, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) != QB_SCAN_OK) {
    QBparseerrors.addParse(QB_PE_FILTER_NO_WITH, sp);
    return QBParseResult::kFailed;
  }
  if (sp.parseExpression(false, true, pattern_) == 0) {
    QBparseerrors.addParse(QB_PE_FILTER_PATTERN, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBFilter::exec(QBExecPoint& ep) {
  QBExecPoint text;
  text.settingsFrom(ep);
  if (container_->eval(text) == QBEvalStatus::kError || !operand_text(text)) {
    QBexecerrors.addExec(QB_EE_FILTER_CONTAINER, line_, column_);
    return QBExecStatus::kError;
  }
  if (pattern_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(QB_EE_FILTER_PATTERN, line_, column_);
    return QBExecStatus::kError;
  }
  const QBString pattern = ep.getString();
  const QBString all = text.getString();
  // The kept lines are never longer than the text.
  QBExecPoint result;
  result.settingsFrom(ep);
  char* out = result.getBuffer(all.length == 0 ? 1 : all.length);
  if (out == nullptr) {
    QBexecerrors.addExec(QB_EE_FILTER_STORE, line_, column_);
    return QBExecStatus::kError;
  }
  uint32_t written = 0;
  const char* p = all.sptr;
  const char* const end = all.sptr + all.length;
  while (p < end) {
    const char* found = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* line_end = found != nullptr ? found : end;
    const QBString line(p, static_cast<uint32_t>(line_end - p));
    if (line.length > 0 && util_wildcard_match(line, pattern, ep.caseSensitive)) {
      if (written > 0) out[written++] = '\n';
      util_copy_bytes(out + written, line.sptr, line.length);
      written += line.length;
    }
    p = found != nullptr ? found + 1 : end;
  }
  result.text = out;
  result.length = written;
  result.kind = QB_VALUE_STRING;
  if (container_->setText(result, QBPut::kInto) == 0) {
    QBexecerrors.addExec(QB_EE_FILTER_STORE, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
