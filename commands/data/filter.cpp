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

// A byte that every line the pattern matches holds: a literal outside sets, with the
// bytes that fold to it when case is ignored (at most two). False when the pattern
// has no such literal.
struct RequiredByte {
  char bytes[2] = {0, 0};
  uint32_t count = 0;
};

bool required_byte(const QBString& pattern, bool caseSensitive, RequiredByte& required) {
  RequiredByte best;
  uint32_t i = 0;
  while (i < pattern.length) {
    const char c = pattern.sptr[i];
    if (c == '*' || c == '?') {
      ++i;
      continue;
    }
    if (c == '[') {
      // A set ends at a "]" that is not its first member; one without it matches
      // nothing, so what follows it is never reached.
      ++i;
      if (i < pattern.length && pattern.sptr[i] == '!') ++i;
      if (i < pattern.length) ++i;
      while (i < pattern.length && pattern.sptr[i] != ']') ++i;
      if (i >= pattern.length) break;
      ++i;
      continue;
    }
    RequiredByte candidate;
    if (caseSensitive) {
      candidate.bytes[candidate.count++] = c;
    } else {
      const unsigned char folded = qb_fold(static_cast<unsigned char>(c));
      for (int b = 0; b < 256; ++b) {
        if (qb_fold(static_cast<unsigned char>(b)) != folded) continue;
        if (candidate.count == 2) {
          candidate.count = 3;
          break;
        }
        candidate.bytes[candidate.count++] = static_cast<char>(b);
      }
    }
    // One byte to look for is quicker than two.
    if (candidate.count == 1) {
      required = candidate;
      return true;
    }
    if (candidate.count == 2 && best.count == 0) best = candidate;
    ++i;
  }
  required = best;
  return best.count != 0;
}

// A pattern of literals and stars alone, matched by finding its literals in the line
// one after the other: the first one at the start unless a star comes first, the
// last one at the end unless a star ends the pattern, each of the others at its
// first place after the one before (the first place leaves the most line for the
// rest, so no other place need be tried).
class StarPattern {
 public:
  // False when the pattern holds "?" or "[", a byte beyond ASCII while case is
  // ignored, or more literals than are kept here: the general matcher takes it then.
  bool compile(const QBString& pattern, bool caseSensitive) {
    pattern_ = pattern;
    case_sensitive_ = caseSensitive;
    count_ = 0;
    uint32_t i = 0;
    while (i < pattern.length) {
      if (pattern.sptr[i] == '*') {
        ++i;
        continue;
      }
      uint32_t j = i;
      while (j < pattern.length && pattern.sptr[j] != '*') {
        const char d = pattern.sptr[j];
        if (d == '?' || d == '[' || (!caseSensitive && static_cast<unsigned char>(d) >= 0x80)) return false;
        ++j;
      }
      if (count_ == kMaxSegments) return false;
      segments_[count_++] = Segment{i, j - i};
      i = j;
    }
    anchored_start_ = pattern.length == 0 || pattern.sptr[0] != '*';
    anchored_end_ = pattern.length == 0 || pattern.sptr[pattern.length - 1] != '*';
    return true;
  }

  bool matches(const char* line, uint32_t length) const {
    if (count_ == 0) return !anchored_start_ || length == 0;
    uint32_t first = 0;
    uint32_t last = count_;
    uint32_t at = 0;
    uint32_t limit = length;
    if (anchored_start_) {
      const Segment& head = segments_[0];
      if (head.length > length || !same(line, head)) return false;
      // No star at all: the literal is the whole line.
      if (count_ == 1 && anchored_end_) return head.length == length;
      at = head.length;
      first = 1;
    }
    if (anchored_end_ && last > first) {
      const Segment& tail = segments_[count_ - 1];
      if (tail.length > length - at || !same(line + length - tail.length, tail)) return false;
      limit = length - tail.length;
      last = count_ - 1;
    }
    for (uint32_t k = first; k < last; ++k) {
      const int64_t found = find(line, at, limit, segments_[k]);
      if (found < 0) return false;
      at = static_cast<uint32_t>(found) + segments_[k].length;
    }
    return true;
  }

 private:
  struct Segment {
    uint32_t start;
    uint32_t length;
  };
  static constexpr uint32_t kMaxSegments = 16;

  bool same(const char* text, const Segment& segment) const {
    const char* literal = pattern_.sptr + segment.start;
    if (case_sensitive_) return memcmp(text, literal, segment.length) == 0;
    for (uint32_t i = 0; i < segment.length; ++i) {
      if (qb_fold(static_cast<unsigned char>(text[i])) != qb_fold(static_cast<unsigned char>(literal[i]))) return false;
    }
    return true;
  }

  // The first place of the literal in [from, limit), or -1.
  int64_t find(const char* line, uint32_t from, uint32_t limit, const Segment& segment) const {
    if (segment.length > limit || from > limit - segment.length) return -1;
    const uint32_t last_start = limit - segment.length;
    const char first = pattern_.sptr[segment.start];
    const auto folded = static_cast<char>(qb_fold(static_cast<unsigned char>(first)));
    const auto other = static_cast<char>(static_cast<unsigned char>(folded) ^ 0x20);
    // With case ignored an ASCII letter is either of its two cases; nothing beyond
    // ASCII folds to one.
    const bool two = !case_sensitive_ && folded >= 'a' && folded <= 'z';
    for (uint32_t at = from; at <= last_start; ++at) {
      const char c = line[at];
      if (c != first && !(two && (c == folded || c == other))) continue;
      if (same(line + at, segment)) return at;
    }
    return -1;
  }

  QBString pattern_;
  bool case_sensitive_ = false;
  bool anchored_start_ = false;
  bool anchored_end_ = false;
  uint32_t count_ = 0;
  Segment segments_[kMaxSegments] = {};
};

// Finds the next place of either required byte, keeping where each was last found so
// that neither is searched twice over the same bytes.
class RequiredScan {
 public:
  RequiredScan(const RequiredByte& required, const char* end) : required_(required), end_(end) {}
  const char* next(const char* from) {
    const char* best = end_;
    for (uint32_t k = 0; k < required_.count; ++k) {
      if (found_[k] == nullptr || (found_[k] < from && found_[k] != end_)) {
        const void* at = memchr(from, required_.bytes[k], static_cast<size_t>(end_ - from));
        found_[k] = at != nullptr ? static_cast<const char*>(at) : end_;
      }
      if (found_[k] < best) best = found_[k];
    }
    return best;
  }

 private:
  RequiredByte required_;
  const char* end_;
  const char* found_[2] = {nullptr, nullptr};
};

}  // namespace

namespace {

// The first place from `from` where the line holds the literal c, or the line's
// length when it holds it nowhere after; -1 when the literal's case partners are not
// known simply (a byte beyond ASCII with case ignored), so the caller steps instead.
int64_t next_literal(const QBString& line, uint32_t from, char c, bool caseSensitive) {
  const auto byte = static_cast<unsigned char>(c);
  const size_t left = line.length - from;
  const char* base = line.sptr + from;
  const char* first = static_cast<const char*>(memchr(base, c, left));
  const bool letter = (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
  if (!caseSensitive && byte >= 0x80) return -1;
  if (!caseSensitive && letter) {
    // No byte beyond ASCII folds to an ASCII letter: its two cases are all.
    const size_t upto = first != nullptr ? static_cast<size_t>(first - base) : left;
    const char* other = static_cast<const char*>(memchr(base, static_cast<char>(byte ^ 0x20), upto));
    if (other != nullptr) first = other;
  }
  return first != nullptr ? first - line.sptr : int64_t{line.length};
}

}  // namespace

bool util_wildcard_match(const QBString& line, const QBString& pattern, bool caseSensitive) {
  // A star takes one more byte of the line each time what follows it fails; only the
  // last star needs trying again, so the work stays bounded by line times pattern.
  // When a literal follows the star, the star jumps to the next place that holds it.
  const char* const pattern_end = pattern.sptr + pattern.length;
  uint32_t at = 0;
  uint32_t pi = 0;
  bool have_star = false;
  uint32_t star_pattern = 0;
  uint32_t star_line = 0;
  // Moves the star's end to the next byte where what follows it can start; false
  // when there is none.
  auto place_star = [&]() {
    const char next = pattern.sptr[star_pattern];
    if (next != '?' && next != '[' && star_line < line.length) {
      const int64_t found = next_literal(line, star_line, next, caseSensitive);
      if (found >= 0) {
        if (found >= line.length) return false;
        star_line = static_cast<uint32_t>(found);
      }
    }
    at = star_line;
    pi = star_pattern;
    return true;
  };
  while (at < line.length) {
    if (pi < pattern.length) {
      const char pc = pattern.sptr[pi];
      if (pc == '*') {
        while (pi < pattern.length && pattern.sptr[pi] == '*') ++pi;
        if (pi == pattern.length) return true;
        have_star = true;
        star_pattern = pi;
        star_line = at;
        if (!place_star()) return false;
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
    ++star_line;
    if (!place_star()) return false;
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
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_FILTER_NO_WITH, sp);
    return QBParseResult::kFailed;
  }
  if (sp.parseExpression(false, true, pattern_) == QBScanResult::kError) {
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
  // Lines without a byte the pattern requires are passed over unread.
  RequiredByte required;
  const bool prefilter = required_byte(pattern, ep.caseSensitive, required);
  RequiredScan scan(required, end);
  StarPattern stars;
  const bool literal_stars = stars.compile(pattern, ep.caseSensitive);
  while (p < end) {
    if (prefilter) {
      const char* hit = scan.next(p);
      if (hit == end) break;
      const char* start = hit;
      while (start > p && start[-1] != '\n') --start;
      p = start;
    }
    const char* found = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* line_end = found != nullptr ? found : end;
    const QBString line(p, static_cast<uint32_t>(line_end - p));
    const bool kept = line.length > 0 && (literal_stars ? stars.matches(line.sptr, line.length)
                                                         : util_wildcard_match(line, pattern, ep.caseSensitive));
    if (kept) {
      if (written > 0) out[written++] = '\n';
      util_copy_bytes(out + written, line.sptr, line.length);
      written += line.length;
    }
    p = found != nullptr ? found + 1 : end;
  }
  result.text = out;
  result.length = written;
  result.kind = QB_VALUE_STRING;
  if (container_->setText(result, QBPut::kInto) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_FILTER_STORE, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
