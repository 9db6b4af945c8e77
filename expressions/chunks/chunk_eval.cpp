#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/url.h"
#include "core/values/execpoint.h"
#include "expressions/chunks/chunk.h"

bool QBChunk::selectorsHaveEffects() const {
  const QBChunkTerm* const terms[] = {line_term_.get(), item_term_.get(), word_term_.get(), token_term_.get(), char_term_.get()};
  for (const QBChunkTerm* term : terms) {
    if (term == nullptr) continue;
    if (term->start != nullptr && !term->start->hasNoEffects()) return true;
    if (term->end != nullptr && !term->end->hasNoEffects()) return true;
  }
  return false;
}

QBEvalStatus QBChunk::containerText(QBExecPoint& ep) {
  if (source() != nullptr) {
    if (source()->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_CHUNK_SOURCE, line_, column_);
      return QBEvalStatus::kError;
    }
    return QBEvalStatus::kOk;
  }
  if (destination() != nullptr) {
    if (destination()->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_CHUNK_VARIABLE, line_, column_);
      return QBEvalStatus::kError;
    }
    return QBEvalStatus::kOk;
  }
  if (objects().url != nullptr) {
    if (objects().url->start == nullptr || objects().url->start->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_CHUNK_VARIABLE, line_, column_);
      return QBEvalStatus::kError;
    }
    util_get_url(ep);
    return QBEvalStatus::kOk;
  }
  return objectText(ep);
}

bool QBChunk::prepareText(QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED || ep.text == nullptr) {
    // An array has no text to cut.
    ep.clear();
  }
  // A selector that runs a handler could change the variable whose text ep borrows.
  if (!ep.textInBuffer() && ep.length != 0 && selectorsHaveEffects() && !ep.grabString()) return false;
  return true;
}

QBEvalStatus QBChunk::eval(QBExecPoint& ep) {
  QBTextTermsGuard guard(*this);
  // The text a field lends is only borrowed while the piece is cut out.
  struct Lent {
    const QBVariable*& text;
    ~Lent() { text = nullptr; }
  } lent{object_text_};
  if (containerText(ep) == QBEvalStatus::kError) return QBEvalStatus::kError;
  if (!hasTextTerms()) return QBEvalStatus::kOk;
  bool ok = prepareText(ep);
  if (!ok) QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
  ok = ok && extractText(ep) == QBEvalStatus::kOk;
  // The piece of a field's text is copied before the field takes its text back.
  if (ok && object_text_ != nullptr && !ep.textInBuffer() && !ep.grabString()) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    ok = false;
  }
  if (!ok) {
    QBexecerrors.add(QB_EE_CHUNK_TEXT_TERMS, line_, column_, ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH
                                             ? ep.getString()
                                             : QBString());
    return QBEvalStatus::kError;
  }
  // The piece is text only, whatever the container held.
  ep.kind = QB_VALUE_STRING;
  return QBEvalStatus::kOk;
}
