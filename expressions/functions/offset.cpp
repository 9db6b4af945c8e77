/*
 * Finds the place of one text in another, counted in characters, items, lines or words, as the
 * constructor chose. Eval reads the skip first, then the text sought into the caller's exec point
 * and the searched text into a leased one, since both are needed at once. The skipped part is cut
 * off before the search, so the answer counts from there and not from the start of the text.
 */
#include "expressions/functions/offset.h"

#include <cmath>
#include <cstring>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "core/values/textutil.h"
#include "expressions/base/operands.h"

namespace {

bool is_space(char c) { return qb_isspace(static_cast<unsigned char>(c)); }

// The text after `skip` words; a word that starts with a quote runs to the next
// quote (taken with it) or to a line feed.
QBString after_words(const QBString& text, uint64_t skip) {
  const char* p = text.sptr;
  const char* end = p + text.length;
  for (uint64_t i = 0; i < skip && p < end; ++i) {
    while (p < end && is_space(*p)) ++p;
    if (p < end && *p == '"') {
      // Skipping one word of "a b" c leaves the text from the space after the closing quote on,
      // since blanks are only passed when a further word is skipped.
      ++p;
      while (p < end && *p != '"' && *p != '\n') ++p;
      if (p < end && *p == '"') ++p;
    } else {
      while (p < end && !is_space(*p)) ++p;
    }
  }
  return QBString(p, static_cast<uint32_t>(end - p));
}

// The text after `skip` delimiters.
QBString after_delimiters(const QBString& text, uint64_t skip, char delimiter) {
  const char* p = text.sptr;
  const char* end = p + text.length;
  for (uint64_t i = 0; i < skip && p < end; ++i) {
    const void* found = memchr(p, delimiter, static_cast<size_t>(end - p));
    // With fewer delimiters than asked for, nothing is left: skipping 2 in a,b,c leaves c,
    // skipping 5 an empty text.
    p = found != nullptr ? static_cast<const char*>(found) + 1 : end;
  }
  return QBString(p, static_cast<uint32_t>(end - p));
}

}  // namespace

QBItemoffset::QBItemoffset() : QBOffset(QB_CHUNK_ITEM) {}
QBLineoffset::QBLineoffset() : QBOffset(QB_CHUNK_LINE) {}
QBWordoffset::QBWordoffset() : QBOffset(QB_CHUNK_WORD) {}

QBParseResult QBOffset::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  if (get2or3Params(sp, needle_, haystack_, skip_) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_OFFSET_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBOffset::eval(QBExecPoint& ep) {
  // A skip below 0 skips nothing.
  uint64_t skip = 0;
  if (skip_ != nullptr) {
    double value;
    if (!evalReal(*skip_, ep, value, QB_EE_OFFSET_TEXT)) return QBEvalStatus::kError;
    const double rounded = value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5);
    // NaN has to be caught here, as it would fail the test below and count as a skip of 0.
    if (std::isnan(rounded)) {
      QBexecerrors.addExec(QB_EE_OFFSET_TEXT, line_, column_);
      return QBEvalStatus::kError;
    }
    // Capped at 2 to the 32nd, which is beyond any 32-bit text length, so a huge or infinite skip
    // passes the whole text and the cast stays defined.
    if (rounded > 0) skip = rounded >= 4294967296.0 ? UINT64_C(4294967296) : static_cast<uint64_t>(rounded);
  }
  // The text searched for is kept in the exec point's own buffer when evaluating the
  // other text could change where it lies.
  if (needle_->eval(ep) == QBEvalStatus::kError ||
      !(haystack_->hasNoEffects() ? operand_text(ep) : operand_own_text(ep))) {
    QBexecerrors.addExec(QB_EE_OFFSET_SOURCE, line_, column_);
    return QBEvalStatus::kError;
  }
  QBScratchLease lease(scratch_, ep);
  QBExecPoint& searched = lease.point();
  if (haystack_->eval(searched) == QBEvalStatus::kError || !operand_text(searched)) {
    QBexecerrors.addExec(QB_EE_OFFSET_START, line_, column_);
    return QBEvalStatus::kError;
  }
  const QBString text = searched.getString();
  if (chunk_type_ == QB_CHUNK_CHARACTER) {
    uint32_t at = 0;
    // Testing skip first keeps the pointer inside the text and the narrowing exact. A search for a
    // in banana with skip 2 looks at nana and answers 2.
    const bool found = skip < text.length &&
                       util_find_substring(ep.getString(),
                                           QBString(text.sptr + skip, text.length - static_cast<uint32_t>(skip)),
                                           at, ep.caseSensitive);
    set_number_result(ep, found ? at + 1.0 : 0.0);
    return QBEvalStatus::kOk;
  }
  const QBString rest = chunk_type_ == QB_CHUNK_WORD   ? after_words(text, skip)
                        : chunk_type_ == QB_CHUNK_LINE ? after_delimiters(text, skip, ep.lineDelimiter)
                                                       : after_delimiters(text, skip, ep.itemDelimiter);
  // ep still holds the text sought and receives the answer in its place.
  if (!util_chunk_offset(ep, rest, ep.wholeMatches, chunk_type_)) {
    QBexecerrors.addExec(QB_EE_OFFSET_SOURCE, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
