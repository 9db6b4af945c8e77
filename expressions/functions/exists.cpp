/*
 * Parses a chunk that names one object, in parentheses or after "of", and resolves it at
 * evaluation. Both functions share the parse but treat a failed lookup differently: one answers
 * false with errors suppressed, the other reports an execution error.
 */
#include "expressions/functions/exists.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "objects/base/object.h"

QBParseResult QBObjectFunction::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return parseFailed(sp, QB_PE_PARAMETER_NO_OPEN);
  const QBKeyword* row = nullptr;
  const bool paren = cls == QB_TOKEN_OPEN_PAREN;
  // The "of" form counts only after "the"; row is read only once the lookup has filled it.
  const bool of = the && sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk && row->type == QB_KT_OF;
  if (!paren && !of) return parseFailed(sp, QB_PE_PARAMETER_NO_OPEN);
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_FUNCTION_OBJECT);
  // Only the parenthesized form has a closing token to read.
  if (paren &&
      (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_CLOSE_PAREN)) return parseFailed(sp, QB_PE_PARAMETER_LIST);
  return QBParseResult::kOk;
}

QBEvalStatus QBExists::eval(QBExecPoint& ep) {
  QBObject* object;
  uint32_t part;
  bool found;
  {
    // The suppressor and the guard end with this block, so they cover the lookup alone.
    QBErrorSuppressor quiet;
    QBTextTermsGuard guard(*object_);
    found = object_->resolveObject(ep, object, part, true);
  }
  const QBString& text = found ? QBtruestring : QBfalsestring;
  ep.clear();
  // The exec point refers to the shared global string, with no copy made.
  ep.text = text.sptr;
  ep.length = text.length;
  return QBEvalStatus::kOk;
}

// The field property of the height of the laid-out text.

QBEvalStatus QBTextheightsum::eval(QBExecPoint& ep) {
  QBObject* object;
  uint32_t part;
  bool found;
  {
    QBTextTermsGuard guard(*object_);
    found = object_->resolveObject(ep, object, part, true);
  }
  if (!found) {
    QBexecerrors.addExec(QB_EE_TEXTHEIGHTSUM_OBJECT, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.clear();
  if (object->getProperty(part, QB_P_FORMATTED_HEIGHT, ep, QBString(), true) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_TEXTHEIGHTSUM_OBJECT, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
