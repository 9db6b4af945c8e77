/*
 * Turns the text terms of a chunk into a byte range [start, end) of the container's text.
 * textExtents takes the terms from line down to char, and each one narrows the range left by the
 * one before; termExtents tells it how many chunks to skip and how many to take. The same rules
 * for where a chunk ends serve the counters, which resolve selectors counted from the end. For
 * text still held by a variable, the last position found is kept in the term, so a later read can
 * resume there instead of scanning from the start.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/base/random.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "expressions/chunks/chunk.h"
#include "expressions/chunks/chunk_text.h"

namespace {

// An empty range is one empty chunk. A trailing delimiter closes the last chunk without opening
// another, so "a,b," has two items, while "a,,b" has three because the empty one in the middle
// counts.
uint32_t count_delimited(const QBExecPoint& ep, uint32_t start, uint32_t end, char delimiter) {
  if (start >= end) return 1;
  uint32_t count = 1;
  const char* p = ep.text + start;
  const char* last = ep.text + end - 1;  // a delimiter here starts no further chunk
  while (p < last) {
    const void* found = memchr(p, delimiter, static_cast<size_t>(last - p));
    if (found == nullptr) break;
    ++count;
    p = static_cast<const char*>(found) + 1;
  }
  return count;
}

uint32_t skip_space(const char* text, uint32_t at, uint32_t end) {
  while (at < end && qb_isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// A NUL-terminated copy of a range for the scanner, which reads in place.
class TokenScan {
 public:
  // Members are initialised in the order they are declared: the copy first, then the allocation
  // count, then the error suppressor, then the scanner. A failed copy is therefore seen by valid()
  // and not by ranOut(), and the scanner starts with errors already quiet.
  TokenScan(const QBExecPoint& ep, uint32_t start, uint32_t end)
      : copy_(static_cast<char*>(engine_malloc(static_cast<size_t>(end - start) + 1))),
        sp_(nullptr, nullptr, copy_.get()) {
    if (copy_ == nullptr) return;
    memcpy(copy_.get(), ep.text + start, end - start);
    copy_.get()[end - start] = '\0';
  }

  bool valid() const { return copy_ != nullptr; }
  // The scanner's token buffer could not grow: the scan ended early, not at the end.
  bool ranOut() const { return engine_failed_allocations() != failed_; }
  // The next token as offsets in the copy; false at the end or at a scan error.
  bool next(uint32_t& from, uint32_t& to) {
    QBTokenClass cls;
    if (sp_.nextSkipEol(cls) != QBScanResult::kOk) return false;
    const QBString& token = sp_.getToken();
    // The token points into the copy, so the offset is relative to the start of the scanned range
    // and not to ep.text.
    from = static_cast<uint32_t>(token.sptr - copy_.get());
    to = from + token.length;
    return true;
  }

 private:
  QBOwnedText copy_;  // the text scanned
  uint64_t failed_ = engine_failed_allocations();
  QBErrorSuppressor quiet_;  // a bad quote in the text is no script error
  QBScriptPoint sp_;
};

}  // namespace

uint32_t chunk_count_lines(const QBExecPoint& ep, uint32_t start, uint32_t end) {
  return count_delimited(ep, start, end, ep.lineDelimiter);
}

uint32_t chunk_count_items(const QBExecPoint& ep, uint32_t start, uint32_t end) {
  return count_delimited(ep, start, end, ep.itemDelimiter);
}

// Returns the offset just after the word that starts at the given offset. A word opening with a
// quote runs through its closing quote, spaces included, but stops at a line delimiter if the
// quote is never closed. A quote inside a word has no such effect: ab"c d" is two words.
uint32_t chunk_skip_word(const char* text, uint32_t at, uint32_t end, char lineDelimiter) {
  if (at >= end) return at;
  if (text[at] == '"') {
    ++at;
    while (at < end && text[at] != '"' && text[at] != lineDelimiter) ++at;
    if (at < end && text[at] == '"') ++at;
    return at;
  }
  while (at < end && !qb_isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// Each skip moves at least one character, because the loop stands on a character that is not a
// space; that is what ends it.
uint32_t chunk_count_words(const QBExecPoint& ep, uint32_t start, uint32_t end) {
  uint32_t count = 0;
  uint32_t at = skip_space(ep.text, start, end);
  while (at < end) {
    ++count;
    at = skip_space(ep.text, chunk_skip_word(ep.text, at, end, ep.lineDelimiter), end);
  }
  return count;
}

// False means memory ran out, and the count is then only partial. A scan error in the text simply
// ends the counting and still returns true.
bool chunk_count_tokens(const QBExecPoint& ep, uint32_t start, uint32_t end, uint32_t& count) {
  count = 0;
  if (start >= end) return true;
  TokenScan scan(ep, start, end);
  if (!scan.valid()) return false;
  uint32_t from, to;
  while (scan.next(from, to)) ++count;
  return !scan.ranOut();
}

uint32_t chunk_count_chars(const QBExecPoint& ep, uint32_t start, uint32_t end) {
  (void)ep;
  return end > start ? end - start : 0;
}

// A selector's value as a whole number of the 32-bit range.
QBEvalStatus QBChunk::selectorValue(QBExpression* expression, QBExecPoint& ep, int32_t& value,
                                    QBExecError code) {
  // The selector is evaluated in a scratch point, so ep keeps the text being cut.
  QBScratchLease lease(scratch_, ep);
  QBExecPoint& point = lease.point();
  double number = 0;
  bool ok = expression != nullptr && expression->eval(point) != QBEvalStatus::kError;
  if (ok) {
    // A value held both ways uses its number directly, without parsing its text again.
    if (point.kind == QB_VALUE_NUMBER || point.kind == QB_VALUE_BOTH) {
      number = point.number;
    } else if (point.kind == QB_VALUE_STRING) {
      ok = util_strtonum(point.getString(), number, point.convertOctals);
    } else {
      ok = false;
    }
  }
  // Rounded half away from zero; a number past the 32-bit range selects nothing
  // sensible and is refused rather than wrapped.
  if (ok) number = std::round(number);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused as well.
  // The rounding turns 2.5 into 3 and -2.5 into -3.
  if (!ok || !(number >= -2147483647.0 && number <= 2147483647.0)) {
    QBString token;
    if (point.kind == QB_VALUE_STRING || point.kind == QB_VALUE_BOTH) token = point.getString();
    QBexecerrors.add(code, line_, column_, token);
    return QBEvalStatus::kError;
  }
  value = static_cast<int32_t>(number);
  return QBEvalStatus::kOk;
}

// Gives a zero-based number of chunks to skip and a number to take, without checking that the text
// has that many. The count is made only for last, middle, any and negative selectors, since it
// scans the whole range.
bool QBChunk::termExtents(QBChunkTerm& term, uint32_t& startOut, uint32_t& countOut,
                         QBExecPoint& ep, uint32_t rangeStart, uint32_t rangeEnd,
                         const QBVariable* variable) {
  // The chunks of the range, counted only when the selector needs them.
  QBChunkPosition* kept = term.position.get();
  const bool keeps = positionKept(term, variable, ep, rangeStart, rangeEnd);
  auto chunks = [&](uint32_t& n) -> bool {
    // UINT32_MAX marks a kept position whose chunks have not been counted yet.
    if (keeps && kept->count != UINT32_MAX) {
      n = kept->count;
      return true;
    }
    switch (term.kind) {
      case QB_CHUNK_LINE: n = chunk_count_lines(ep, rangeStart, rangeEnd); break;
      case QB_CHUNK_ITEM: n = chunk_count_items(ep, rangeStart, rangeEnd); break;
      case QB_CHUNK_WORD: n = chunk_count_words(ep, rangeStart, rangeEnd); break;
      case QB_CHUNK_TOKEN:
        if (!chunk_count_tokens(ep, rangeStart, rangeEnd, n)) {
          QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
          return false;
        }
        break;
      default: n = chunk_count_chars(ep, rangeStart, rangeEnd); break;
    }
    if (keeps) kept->count = n;
    return true;
  };

  int64_t start = 0;
  int64_t count = 1;
  uint32_t n = 0;
  const int32_t mode = term.mode;
  if (mode >= QB_CHUNK_FIRST && mode <= QB_CHUNK_TENTH) {
    start = mode - QB_CHUNK_FIRST;
  } else if (mode == QB_CHUNK_LAST || mode == QB_CHUNK_MIDDLE || mode == QB_CHUNK_ANY) {
    if (!chunks(n)) return false;
    // With no chunks at all this gives -1, which the clamping at the end turns into an empty piece
    // at the start.
    if (mode == QB_CHUNK_LAST) start = static_cast<int64_t>(n) - 1;
    else if (mode == QB_CHUNK_MIDDLE) start = n / 2;
    else start = n > INT32_MAX ? 0 : util_random(static_cast<int32_t>(n));
  } else if (mode == QB_CHUNK_BY_EXPRESSION || mode == QB_CHUNK_RANGE) {
    int32_t first;
    const QBExecError code = mode == QB_CHUNK_RANGE ? QB_EE_CHUNK_BAD_RANGE_START : QB_EE_CHUNK_SELECTOR_NOT_A_NUMBER;
    if (selectorValue(term.start.get(), ep, first, code) == QBEvalStatus::kError) return false;
    // Negative numbers count from the end: -1 of 5 chunks skips 4 and takes the fifth. Zero goes
    // the other way and gives a start of -1, which ends as an empty piece.
    if (first < 0) {
      if (!chunks(n)) return false;
      start = static_cast<int64_t>(n) + first;
    } else {
      start = static_cast<int64_t>(first) - 1;
    }
    if (mode == QB_CHUNK_RANGE) {
      int32_t last;
      if (selectorValue(term.end.get(), ep, last, QB_EE_CHUNK_BAD_RANGE_END) == QBEvalStatus::kError) return false;
      int64_t end = last;
      if (last < 0) {
        if (!chunks(n)) return false;
        // The end is the number of the last chunk, which equals the offset after it when counting
        // from zero. For 2 to -1 of 5 chunks, start is 1, end is -1 + 5 + 1 = 5 and the count is
        // 4.
        end = static_cast<int64_t>(last) + n + 1;
      }
      count = end - start;
    }
  } else if (mode == QB_CHUNK_BY_NUMBER) {
    const auto first = static_cast<int32_t>(term.literalNumber);
    if (first < 0) {
      if (!chunks(n)) return false;
      start = static_cast<int64_t>(n) + first;
    } else {
      start = static_cast<int64_t>(first) - 1;
    }
  } else {
    // "recent", "this", "next", "prev" or an id choose no piece of a text.
    return false;
  }
  // Chunks before the first are cut from the count too. For -7 to 3 of 5 chunks, start is -2 and
  // the count 5, which becomes start 0 and count 3. A range whose end lies before its start drops
  // to a count of zero.
  if (start < 0) {
    count += start;
    start = 0;
  }
  if (count < 0) count = 0;
  startOut = static_cast<uint32_t>(start);
  countOut = static_cast<uint32_t>(count > UINT32_MAX ? UINT32_MAX : count);
  return true;
}

char QBChunk::delimiterOf(int32_t kind, const QBExecPoint& ep) {
  if (kind == QB_CHUNK_LINE) return ep.lineDelimiter;
  if (kind == QB_CHUNK_ITEM) return ep.itemDelimiter;
  // Words stop at the line delimiter inside quotes.
  return kind == QB_CHUNK_WORD ? ep.lineDelimiter : 0;
}

// A kept offset is valid only for the same variable, stamp, text address, length, range and
// delimiter. The range matters because a coarser term may select another line next time, and the
// delimiter because it is read from ep on each call.
bool QBChunk::positionKept(const QBChunkTerm& term, const QBVariable* variable,
                           const QBExecPoint& ep, uint32_t rangeStart, uint32_t rangeEnd) {
  const QBChunkPosition* kept = term.position.get();
  return variable != nullptr && kept != nullptr && kept->stamp == variable->getStamp() &&
         kept->variable == variable && kept->text == ep.text && kept->length == ep.length &&
         kept->rangeStart == rangeStart && kept->rangeEnd == rangeEnd &&
         kept->delimiter == delimiterOf(term.kind, ep);
}

// With fill, missing lines or items are inserted into ep as delimiters, so the text itself may
// grow. With forDeletion, the finest term takes in a neighbouring delimiter or space. Without
// either, a chunk that is not there gives an empty range and no error.
QBEvalStatus QBChunk::textExtents(QBExecPoint& ep, uint32_t& startOut, uint32_t& endOut, bool fill,
                                  bool forDeletion) {
  if (ep.text == nullptr) {
    ep.text = "";
    ep.length = 0;
  }
  // Positions are kept only in a variable's own text that this call leaves as it is.
  const QBVariable* variable = fill ? nullptr : sourceVariable(ep);
  uint32_t a = 0;
  uint32_t b = ep.length;
  QBChunkTerm* const terms[] = {line_term_.get(), item_term_.get(), word_term_.get(), token_term_.get(), char_term_.get()};
  // Only the finest term is widened for deletion; the coarser ones just bound the range it works
  // in.
  int finest = -1;
  for (int i = 0; i < 5; ++i) {
    if (terms[i] != nullptr) finest = i;
  }
  for (int i = 0; i <= finest; ++i) {
    QBChunkTerm* term = terms[i];
    if (term == nullptr) continue;
    static constexpr QBExecError kErrors[] = {QB_EE_CHUNK_BAD_LINE, QB_EE_CHUNK_BAD_ITEM, QB_EE_CHUNK_BAD_WORD,
                                              QB_EE_CHUNK_BAD_TOKEN, QB_EE_CHUNK_BAD_CHAR};
    uint32_t s, c;
    if (!termExtents(*term, s, c, ep, a, b, variable)) {
      QBexecerrors.addExec(kErrors[i], line_, column_);
      return QBEvalStatus::kError;
    }
    const bool widen = forDeletion && i == finest;
    // Fetched anew for each term, because filling for the previous one may have moved the text.
    const char* text = ep.text;
    QBChunkPosition* kept = term->position.get();
    const bool keeps = positionKept(*term, variable, ep, a, b);
    auto keep = [&](uint32_t index, uint32_t offset) {
      if (variable == nullptr) return;
      // A position that still matches keeps its chunk count and only moves on. Otherwise every key
      // is rewritten and the old count dropped.
      if (!keeps) {
        // Without memory for it the position is not kept: the next read scans.
        if (kept == nullptr) term->position.reset(new QBChunkPosition);
        kept = term->position.get();
        if (kept == nullptr) return;
        kept->variable = variable;
        kept->stamp = variable->getStamp();
        kept->text = ep.text;
        kept->length = ep.length;
        kept->rangeStart = a;
        kept->rangeEnd = b;
        kept->delimiter = delimiterOf(term->kind, ep);
        kept->count = UINT32_MAX;
      }
      kept->index = index;
      kept->offset = offset;
    };

    if (term->kind == QB_CHUNK_LINE || term->kind == QB_CHUNK_ITEM) {
      const bool lines = term->kind == QB_CHUNK_LINE;
      const char d = lines ? ep.lineDelimiter : ep.itemDelimiter;
      // An empty selection of lines stays at the start of the range, while one of items is placed
      // after the skipped items.
      if (lines && c == 0) {
        b = a;
        continue;
      }
      // Skip s chunks, counting those missing from the text.
      uint32_t p = a;
      uint32_t done = 0;
      // Resuming works only forwards; for an earlier chunk than the kept one the scan starts again
      // at a.
      if (keeps && kept->index <= s && kept->offset >= a && kept->offset <= b) {
        done = kept->index;
        p = kept->offset;
      }
      uint64_t missing = 0;
      // For item 4 of "a,b", s is 3: the first skip reaches offset 2, the second finds no
      // delimiter and the third starts at the end, so missing is 2.
      while (done < s) {
        ++done;
        if (p >= b) {
          // At the end every further skip misses a chunk, but a last one that lands
          // just after a trailing delimiter.
          missing += s - done + 1;
          if (b > a && text[b - 1] == d) --missing;
          done = s;
          p = b;
          break;
        }
        const void* found = memchr(text + p, d, b - p);
        p = found != nullptr ? static_cast<uint32_t>(static_cast<const char*>(found) - text) + 1 : b;
        // A trailing delimiter reached with skips still to do is counted as missing here, and the
        // branch above takes that one back. For item 4 of "a,b," the sum is 1 + 1 - 1 = 1.
        if (p == b && !(done == s && p > a && text[p - 1] == d)) ++missing;
      }
      // Only a chunk that really exists is remembered.
      if (missing == 0) keep(s, p);
      if (!lines && c == 0) {
        a = b = p;
        continue;
      }
      // Take c chunks.
      uint32_t q = p;
      // Delimiters between the taken chunks are included, the one after the last is not: items 1
      // to 2 of "a,b,c" give [0, 3). A count beyond the text stops at the first failed search.
      for (uint32_t j = 1; j <= c; ++j) {
        const void* found = q < b ? memchr(text + q, d, b - q) : nullptr;
        if (found == nullptr) {
          q = b;
          break;
        }
        q = static_cast<uint32_t>(static_cast<const char*>(found) - text);
        if (j < c) ++q;
      }
      if (widen) {
        const uint32_t floor = lines ? 0 : a;
        // The following delimiter goes with the chunk, or the preceding one if the chunk is last:
        // item 3 of "a,b,c" widens from [4, 5) to [3, 5), leaving "a,b".
        if (q < b) {
          ++q;
        } else if (p > floor && missing == 0) {
          --p;
        }
        startOut = p;
        endOut = q;
        return QBEvalStatus::kOk;
      }
      // Item 4 of "a,b" gets two commas at offset 3, giving "a,b,,", and both ends move to 5. The
      // range was empty at the end of the old one, so it stays empty after the fill.
      if (fill && missing != 0) {
        if (missing > QB_CHUNK_TEXT_LIMIT - static_cast<uint64_t>(ep.length) ||
            !ep.insertFill(p, d, static_cast<uint32_t>(missing))) {
          QBexecerrors.addExec(kErrors[i], line_, column_);
          return QBEvalStatus::kError;
        }
        p += static_cast<uint32_t>(missing);
        q += static_cast<uint32_t>(missing);
      }
      a = p;
      b = q;
    } else if (term->kind == QB_CHUNK_WORD) {
      const char ld = ep.lineDelimiter;
      uint32_t p;
      uint32_t done = 0;
      if (keeps && kept->index <= s && kept->offset >= a && kept->offset <= b) {
        done = kept->index;
        p = kept->offset;
      } else {
        p = skip_space(text, a, b);
      }
      // With too few words this stops at the end of the range and the piece is empty there; words
      // are not filled in.
      while (done < s && p < b) {
        p = skip_space(text, chunk_skip_word(text, p, b, ld), b);
        ++done;
      }
      if (done == s) keep(s, p);
      if (c == 0) {
        a = b = p;
        continue;
      }
      uint32_t q = p;
      for (uint32_t j = 1; j <= c && q < b; ++j) {
        q = chunk_skip_word(text, q, b, ld);
        if (j < c) q = skip_space(text, q, b);
      }
      if (widen) {
        // Deleting word 2 of "one two three" also takes the space after it and leaves "one three".
        // If the deletion reaches the end, the spaces before are taken instead, but never the
        // first character of the range.
        q = skip_space(text, q, b);
        if (q >= b) {
          while (p > a + 1 && qb_isspace(static_cast<unsigned char>(text[p - 1]))) --p;
        }
        startOut = p;
        endOut = q;
        return QBEvalStatus::kOk;
      }
      while (q > p && qb_isspace(static_cast<unsigned char>(text[q - 1]))) --q;
      a = p;
      b = q;
    } else if (term->kind == QB_CHUNK_TOKEN) {
      uint32_t p = 0, q = 0;
      bool whole = false;
      {
        // The scan keeps errors quiet while it lasts: its failure is told after it.
        TokenScan scan(ep, a, b);
        if (scan.valid()) {
          uint32_t index = 0, from = 0, to = 0, last_end = 0;
          // Tokens are scanned from the start of the range every time, without using a kept
          // position.
          while (index < s && scan.next(from, to)) {
            ++index;
            last_end = to;
          }
          if (index == s && scan.next(from, to)) {
            p = from;
            q = to;
            ++index;
            if (c == 0) {
              q = p;
            } else {
              for (uint32_t j = 1; j < c && scan.next(from, to); ++j) q = to;
            }
          } else {
            // Fewer tokens: empty after the last one.
            p = q = last_end;
          }
          // Read while the scan still exists. If the copy could not be made, whole stays false and
          // the same error is reported.
          whole = !scan.ranOut();
        }
      }
      if (!whole) {
        QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
        QBexecerrors.addExec(kErrors[i], line_, column_);
        return QBEvalStatus::kError;
      }
      // Offsets of the copy, which starts at a.
      b = a + q;
      // Moved after b, which is computed from the old a.
      a += p;
    } else {
      // Added in 64 bits and clamped to b: chars 4 to 9 of a 5-character text give [3, 5), and a
      // start past the end gives an empty range at b.
      const uint64_t from = std::min<uint64_t>(static_cast<uint64_t>(a) + s, b);
      const uint64_t to = std::min<uint64_t>(from + c, b);
      a = static_cast<uint32_t>(from);
      b = static_cast<uint32_t>(to);
    }
  }
  startOut = a;
  endOut = b;
  return QBEvalStatus::kOk;
}

// Reads without filling or widening, so ep is cut down to the piece and a missing chunk leaves it
// empty.
QBEvalStatus QBChunk::extractText(QBExecPoint& ep) {
  uint32_t start, end;
  if (textExtents(ep, start, end, false, false) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CHUNK_EXTRACT, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.substring(start, end);
  return QBEvalStatus::kOk;
}

// Returns null unless ep still shows the variable's text at the same address and length. Text that
// was converted or copied on the way therefore gets no kept positions.
const QBVariable* QBChunk::sourceVariable(const QBExecPoint& ep) {
  if (object_text_ != nullptr) {
    const QBElement& lent = object_text_->getValue();
    return object_text_->getStamp() != 0 && lent.text == ep.text && lent.textLength == ep.length ? object_text_
                                                                                                  : nullptr;
  }
  QBExpression* holder = destination() != nullptr ? destination() : source();
  if (holder == nullptr) return nullptr;
  const QBVariable* variable = holder->getVariable();
  // Only the variable's own text, as fetched, and only once it was written.
  if (variable == nullptr || variable->getStamp() == 0) return nullptr;
  const QBElement& value = variable->getValue();
  if (value.text != ep.text || value.textLength != ep.length) return nullptr;
  return variable;
}
