#include "expressions/operators/there.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"
#include "core/engine/openfiles.h"
#include "platform/files.h"
#include "platform/globals.h"

namespace {


bool starts_nocase(const QBString& text, const char* prefix, uint32_t n) {
  return text.length >= n && util_compare_nocase(text.sptr, prefix, n) == 0;
}

// A path of the file system exists as a file or as a folder. A path holding a NUL
// byte names nothing (the system would see only its start).
bool path_exists(const QBString& path, bool file) {
  if (path.length == 0 || memchr(path.sptr, '\0', path.length) != nullptr) return false;
  char* copy = util_clone_text(path);
  if (copy == nullptr) return false;
  const bool found = os_exists(copy, file);
  engine_delete(copy);
  return found;
}

}  // namespace

QBParseResult QBThere::parse(QBScriptPoint& sp, bool) {
  initPoint(sp);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_BINARY, QB_OP_IS) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_THERE_NO_IS, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_UNARY, QB_OP_NOT) == QBScanResult::kOk) form_ = QB_THERE_IS_NOT;
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_THERE_NO_KIND, sp);
    return QBParseResult::kFailed;
  }
  // "a" or "an" may come before the kind.
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_IS, row) == QBScanResult::kOk && row->code == 0 &&
      sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_THERE_NO_KIND, sp);
    return QBParseResult::kFailed;
  }
  if (sp.lookup(QB_TABLE_THERE, row) != QBScanResult::kOk) {
    // An object: 'there is a field "x"'.
    sp.backup();
    object_.reset(new QBChunk(false));
    if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed ||
        (!object_->hasObjectTerms() && object_->getSourceKind() == QB_CHUNK_SOURCE_PLAIN)) {
      QBparseerrors.addParse(QB_PE_THERE_NO_KIND, sp);
      return QBParseResult::kFailed;
    }
    setRank(QB_RANK_OPERAND);
    return QBParseResult::kNoOperand;
  }
  kind_ = row->code;
  if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_THERE_NAME, sp);
    return QBParseResult::kFailed;
  }
  // A whole operand: an operator after it takes the test as its left side.
  setRank(QB_RANK_OPERAND);
  return QBParseResult::kNoOperand;
}

QBEvalStatus QBThere::eval(QBExecPoint& ep) {
  if (object_ != nullptr) {
    QBObject* object;
    uint32_t part;
    bool found;
    {
      // Not finding the object is the answer, not an error.
      QBErrorSuppressor quiet;
      QBTextTermsGuard guard(*object_);
      found = object_->resolveObject(ep, object, part, true);
    }
    set_boolean_result(ep, form_ == QB_THERE_IS_NOT ? !found : found);
    return QBEvalStatus::kOk;
  }
  if (name_ == nullptr || name_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(QB_EE_THERE_IS_NAME, line_, column_);
    return QBEvalStatus::kError;
  }
  // Memory that runs out looking is an error: "false" would say the thing is not there.
  const uint64_t failed = engine_failed_allocations();
  const bool found = exists(ep);
  if (engine_failed_allocations() != failed) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    return QBEvalStatus::kError;
  }
  set_boolean_result(ep, form_ == QB_THERE_IS_NOT ? !found : found);
  return QBEvalStatus::kOk;
}

bool QBThere::exists(QBExecPoint& ep) const {
  // Nothing of the file system or the processes is seen while access is disabled.
  if (QBnofiles) return false;
  const QBString name = ep.kind == QB_VALUE_ARRAY ? QBString() : ep.getString();
  switch (kind_) {
    case QB_THERE_FOLDER:
      return path_exists(name, false);
    case QB_THERE_FILE:
      return path_exists(name, true);
    case QB_THERE_URL:
      // Only the local file URLs can be tested; any other URL is not known to exist.
      if (starts_nocase(name, "file:", 5)) return path_exists(QBString(name.sptr + 5, name.length - 5), true);
      if (starts_nocase(name, "binfile:", 8)) return path_exists(QBString(name.sptr + 8, name.length - 8), true);
      return false;
    case QB_THERE_PROCESS: {
      char* copy = static_cast<char*>(engine_malloc(static_cast<size_t>(name.length) + 1));
      if (copy == nullptr) return false;
      if (name.length != 0) memcpy(copy, name.sptr, name.length);
      copy[name.length] = '\0';
      uint16_t index = 0;
      const bool found = io_find_process(copy, index);
      engine_delete(copy);
      return found;
    }
    default:
      return false;
  }
}
