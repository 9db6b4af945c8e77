/*
 * Changes, deletes and counts pieces of a container's text. A write reads the container into a
 * working point, lets textExtents turn the line, item, word, token and char terms into a byte
 * range, replaces that range and stores the whole text back, so a failed step returns before
 * anything is stored. Variables and urls are handled here, while other targets go to
 * setObjectText, deleteObject and countObjects. prepareText has to run before textExtents, because
 * evaluating a selector may change the text being borrowed.
 */
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/url.h"
#include "core/values/execpoint.h"
#include "expressions/chunks/chunk.h"
#include "expressions/chunks/chunk_text.h"

namespace {

bool has_text(const QBExecPoint& ep) {
  return ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH;
}

// The value as text for placing into a text; false when it has none.
bool value_text(QBExecPoint& value) {
  // Converts in place, so the caller's point itself turns into text. An array falls through to
  // has_text and is refused.
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return false;
  if (value.kind == QB_VALUE_UNDEFINED) {
    value.clear();
    return true;
  }
  return has_text(value);
}

// Places the value into, before or after [start, end) of the work text.
bool place(QBExecPoint& work, const QBString& piece, uint32_t start, uint32_t end,
           uint16_t preposition) {
  // BEFORE and AFTER shrink the range to nothing at one of its ends, so the replacement becomes an
  // insertion. With "a,b,c" and item 2 at [2, 3), placing "X" gives "a,X,c" for into, "a,Xb,c" for
  // before and "a,bX,c" for after.
  switch (preposition) {
    case QB_PREP_INTO: break;
    case QB_PREP_BEFORE: end = start; break;
    case QB_PREP_AFTER: start = end; break;
    default:
      return true;
  }
  // Summed in 64 bits, since two 32-bit lengths added together could wrap and pass the limit.
  if (static_cast<uint64_t>(work.length) - (end - start) + piece.length > QB_CHUNK_TEXT_LIMIT) {
    return false;
  }
  return work.replaceRange(piece, start, end);
}

}  // namespace

// Changes only the work text and leaves storing it to the caller. The fill argument of textExtents
// is true, so missing lines or items are added as delimiters first.
bool QBChunk::placeInto(QBExecPoint& work, QBExecPoint& value, uint16_t preposition) {
  if (!value_text(value)) {
    QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
    return false;
  }
  uint32_t start, end;
  if (!prepareText(work) || textExtents(work, start, end, true, false) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CHUNK_EXTRACT, line_, column_);
    return false;
  }
  if (!place(work, value.getString(), start, end, preposition)) {
    QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
    return false;
  }
  return true;
}

QBEvalStatus QBChunk::setText(QBExecPoint& value, uint16_t preposition) {
  QBTextTermsGuard guard(*this);
  if (destination() == nullptr && objects().url == nullptr) return setObjectText(value, preposition);
  // With no piece selected and nothing to keep, the old contents need not be read at all.
  const bool whole = !hasTextTerms() && preposition == QB_PREP_INTO;

  if (destination() != nullptr) {
    if (whole) {
      // The value goes in unconverted here, so a number or an array is not turned into text first.
      if (!destination()->store(value, false)) {
        QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
        return QBEvalStatus::kError;
      }
      return QBEvalStatus::kOk;
    }
    if (!value_text(value)) {
      QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
      return QBEvalStatus::kError;
    }
    // Appending to the whole variable also skips the read and passes true to store. Placing before
    // the whole variable takes the longer path below, with the range covering the full text.
    if (!hasTextTerms() && preposition == QB_PREP_AFTER) {
      if (!destination()->store(value, true)) {
        QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
        return QBEvalStatus::kError;
      }
      return QBEvalStatus::kOk;
    }
    QBScratchLease lease(work_, value);
    QBExecPoint& work = lease.point();
    if (destination()->eval(work) == QBEvalStatus::kError || !prepareText(work)) {
      QBexecerrors.addExec(QB_EE_CHUNK_DESTINATION_VARIABLE, line_, column_);
      return QBEvalStatus::kError;
    }
    uint32_t start, end;
    if (textExtents(work, start, end, true, false) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_CHUNK_EXTRACT, line_, column_);
      return QBEvalStatus::kError;
    }
    // The variable is written only once the replacement has succeeded.
    if (!place(work, value.getString(), start, end, preposition) ||
        !destination()->store(work, false)) {
      QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
      return QBEvalStatus::kError;
    }
    return QBEvalStatus::kOk;
  }

  // A url: its contents are read, changed and written back.
  QBScratchLease url_lease(work_, value);
  QBExecPoint& url = url_lease.point();
  const QBChunkTerm& term = *objects().url;
  // The address is needed again for the write, after the selectors have run, so grabString gives
  // the point its own copy.
  if (term.start == nullptr || term.start->eval(url) == QBEvalStatus::kError || !value_text(url) ||
      !url.grabString()) {
    QBexecerrors.addExec(QB_EE_CHUNK_SELECTOR_NOT_A_NUMBER, line_, column_);
    return QBEvalStatus::kError;
  }
  if (whole) {
    util_put_url(url, value);
    return QBEvalStatus::kOk;
  }
  if (!value_text(value)) {
    QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
    return QBEvalStatus::kError;
  }
  // The scratch point work_ is already leased to the address, so the contents get a point of their
  // own.
  QBExecPoint work;
  work.copyFrom(value);
  if (!work.copyString(url.text, url.length)) {
    QBexecerrors.addExec(QB_EE_CHUNK_SELECTOR_NOT_A_NUMBER, line_, column_);
    return QBEvalStatus::kError;
  }
  // The point goes in holding the address and comes back holding the contents.
  util_get_url(work);
  uint32_t start, end;
  if (!prepareText(work) || textExtents(work, start, end, true, false) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CHUNK_EXTRACT, line_, column_);
    return QBEvalStatus::kError;
  }
  if (!place(work, value.getString(), start, end, preposition)) {
    QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
    return QBEvalStatus::kError;
  }
  util_put_url(url, work);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBChunk::deleteChunk(QBExecPoint& ep) {
  QBTextTermsGuard guard(*this);
  // Without text terms the target is a whole object or variable, not a piece of text.
  if (destination() == nullptr || !hasTextTerms()) return deleteObject(ep);
  QBScratchLease lease(work_, ep);
  QBExecPoint& work = lease.point();
  if (destination()->eval(work) == QBEvalStatus::kError || !prepareText(work)) {
    QBexecerrors.addExec(QB_EE_CHUNK_DESTINATION_VARIABLE, line_, column_);
    return QBEvalStatus::kError;
  }
  // No filling: deleting a line that is not there changes nothing.
  uint32_t start, end;
  // The last argument widens the range over one neighbouring delimiter: deleting item 2 of "a,b,c"
  // removes [2, 4) and leaves "a,c".
  if (textExtents(work, start, end, false, true) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CHUNK_EXTRACT, line_, column_);
    return QBEvalStatus::kError;
  }
  // An empty range returns before the store, so the variable is not rewritten.
  if (start == end) return QBEvalStatus::kOk;
  if (!work.replaceRange(""_qb, start, end) || !destination()->store(work, false)) {
    QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBChunk::countChunks(int32_t kind, uint32_t writtenKind, QBExecPoint& ep) {
  QBTextTermsGuard guard(*this);
  if (!qb_chunk_is_text_kind(kind)) return countObjects(kind, writtenKind, ep);
  // The chunk's own text terms apply first, so the count covers only the selected piece.
  if (eval(ep) == QBEvalStatus::kError) return QBEvalStatus::kError;
  // Preparing the text and scanning tokens fail only when memory runs out.
  if (!prepareText(ep)) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    return QBEvalStatus::kError;
  }
  uint32_t count = 0;
  // Empty text has zero chunks here, although the line and item counters return 1 for an empty
  // range.
  if (ep.length != 0) {
    switch (kind) {
      case QB_CHUNK_LINE: count = chunk_count_lines(ep, 0, ep.length); break;
      case QB_CHUNK_ITEM: count = chunk_count_items(ep, 0, ep.length); break;
      case QB_CHUNK_WORD: count = chunk_count_words(ep, 0, ep.length); break;
      case QB_CHUNK_TOKEN:
        if (!chunk_count_tokens(ep, 0, ep.length, count)) {
          QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
          return QBEvalStatus::kError;
        }
        break;
      default: count = ep.length; break;
    }
  }
  // The text is dropped only now, after the counters have read it.
  ep.clear();
  ep.number = count;
  ep.kind = QB_VALUE_NUMBER;
  return QBEvalStatus::kOk;
}
