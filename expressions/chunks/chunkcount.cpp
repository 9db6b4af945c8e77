#include "expressions/chunks/chunkcount.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"

namespace {

// The main-table row of the next token, or null; the token is read either way.
const QBKeyword* next_row(QBScriptPoint& sp, QBScanResult& read) {
  // A null row stands for a number, an unknown name and the end of the text alike, so a caller
  // that must tell them apart looks at read.
  QBTokenClass cls;
  read = sp.next(cls);
  const QBKeyword* row = nullptr;
  if (read == QBScanResult::kOk && cls == QB_TOKEN_IDENTIFIER) sp.lookup(QB_TABLE_MAIN, row);
  return row;
}

bool is_level(const QBKeyword* row) {
  return row != nullptr && row->type == QB_KT_CHUNK &&
         (row->code == QB_CHUNK_CARD || row->code == QB_CHUNK_BACKGROUND);
}

}  // namespace

bool QBChunkCount::follows(QBScriptPoint& sp) {
  QBScriptPoint saved(sp);
  QBScanResult read;
  const QBKeyword* row = next_row(sp, read);
  if (row == nullptr || row->type != QB_KT_OF) {
    sp.restore(saved);
    return false;
  }
  row = next_row(sp, read);
  if (is_level(row)) row = next_row(sp, read);
  // "the number of card buttons" gives true; "the number of card 2" gives false, because no plural
  // follows "card".
  const bool plural = row != nullptr && row->type == QB_KT_PLURAL;
  sp.restore(saved);
  return plural;
}

QBParseResult QBChunkCount::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  QBScanResult read;
  next_row(sp, read);  // "of", as follows saw
  const QBKeyword* row = next_row(sp, read);
  if (is_level(row)) {
    written_kind_ = row->code;
    row = next_row(sp, read);
  }
  if (row == nullptr || row->type != QB_KT_PLURAL) {
    QBparseerrors.addParse(QB_PE_PROPERTY_NUMBER_OF, sp);
    return QBParseResult::kFailed;
  }
  kind_ = row->code;
  if (kind_ == QB_CHUNK_MARKED) {
    // "the number of marked cards".
    const QBKeyword* cards = next_row(sp, read);
    if (cards == nullptr || cards->type != QB_KT_PLURAL || cards->code != QB_CHUNK_CARD) {
      // The word "cards" is optional. Another word goes back for the checks below, and at the end
      // of the text there is nothing to give back.
      if (read == QBScanResult::kOk) sp.backup();
    }
  }
  const bool text = qb_chunk_is_text_kind(kind_);
  row = next_row(sp, read);
  if (read == QBScanResult::kError) return QBParseResult::kFailed;
  if (read != QBScanResult::kOk) {
    // A text kind has nothing to count without a container, while an object kind leaves target_
    // null.
    if (text) {
      QBparseerrors.addParse(QB_PE_PROPERTY_NO_CONTAINER, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  if (row == nullptr || (row->type != QB_KT_OF && row->type != QB_KT_IN)) {
    if (text) {
      QBparseerrors.addParse(QB_PE_PROPERTY_NUMBER_OF, sp);
      return QBParseResult::kFailed;
    }
    // The token belongs to whatever surrounds the count, as the "+" in "the number of cards + 1".
    sp.backup();
    return QBParseResult::kOk;
  }
  target_.reset(new QBChunk(false));
  if (target_ == nullptr) return QBParseResult::kFailed;
  if (target_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_PROPERTY_TARGET, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBEvalStatus QBChunkCount::eval(QBExecPoint& ep) {
  if (target_ == nullptr) {
    // "the number of cards": the default stack's.
    uint16_t count = 0;
    // The kind is tested first, so chunk_count_objects is called for object kinds only. The count
    // has 16 bits and so cannot exceed 65535.
    if (!qb_chunk_is_text_kind(kind_) && chunk_count_objects(QBdefaultstack, kind_, written_kind_, count)) {
      ep.clear();
      ep.number = count;
      ep.kind = QB_VALUE_NUMBER;
      return QBEvalStatus::kOk;
    }
    QBexecerrors.addExec(QB_EE_COUNT_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  // The chunk leaves the count in ep, so nothing is copied here on success.
  if (target_->countChunks(kind_, written_kind_, ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_COUNT_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
