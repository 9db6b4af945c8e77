/*
 * Switches one boolean property on or off for a list of objects. Four commands share the class,
 * and the kind given at construction selects both property and value.
 */
#include "commands/editing/enable.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/object.h"

namespace {

}  // namespace

QBParseResult QBEnable::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // An empty list is refused too, so exec() has at least one target.
  if (!targets_.parse(sp, false, false) || targets_.empty()) {
    QBparseerrors.addParse(QB_PE_ENABLE_TARGET, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBEnable::exec(QBExecPoint& ep) {
  // kDisable gives disabled = true, kEnable disabled = false, kUnhilite hilite = false.
  const uint16_t property = kind_ == kEnable || kind_ == kDisable ? QB_P_DISABLED : QB_P_HILITE;
  const QBString value = kind_ == kDisable || kind_ == kHilite ? "true"_qb : "false"_qb;
  for (QBEditTarget* target = targets_.first(); target != nullptr; target = target->next.get()) {
    QBObject* object = editing_resolve(*target->chunk, ep);
    if (object == nullptr) {
      QBexecerrors.addExec(QB_EE_CHUNK_NO_OBJECT, line_, column_);
      return QBExecStatus::kError;
    }
    // Targets changed before a failure keep their new value.
    if (object->setPropertyText(property, value) == QBEvalStatus::kError) return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
