/*
 * Puts an object's script at the head of one of two global rings, the front scripts or the back
 * scripts. The parser keeps the object reference and which ring was named; running the statement
 * resolves the object, compiles its script and links a new entry.
 */
#include "commands/events/insert.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"

namespace {

constexpr uint16_t kInto = 7;
constexpr uint16_t kFront = 1;

}  // namespace

QBParseResult QBInsert::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // The first word may be missing, so only an error counts there; the other two must be present.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_THE) == QBScanResult::kError ||
      sp.skip(QB_TABLE_MAIN, QB_KT_PROPERTY, QB_P_SCRIPT) != QBScanResult::kOk ||
      sp.skip(QB_TABLE_MAIN, QB_KT_OF) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_INSERT_NO_SCRIPT, sp);
    return QBParseResult::kFailed;
  }
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_INSERT_OBJECT, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kInto) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_INSERT_NO_INTO, sp);
    return QBParseResult::kFailed;
  }
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_SCRIPT_LAYER, row) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_INSERT_NO_FRONT, sp);
    return QBParseResult::kFailed;
  }
  // The lookup has already refused words outside the layer table, so each code but kFront means
  // the back.
  front_ = row->code == kFront;
  return QBParseResult::kOk;
}

QBExecStatus QBInsert::exec(QBExecPoint& ep) {
  QBObject* object = nullptr;
  {
    uint32_t part = 0;
    QBTextTermsGuard guard(*object_);
    if (!object_->resolveObject(ep, object, part, true)) object = nullptr;
  }
  // Compiling comes before linking, so a script that does not compile never gets into a ring.
  if (object == nullptr || !object->compileScript(true)) {
    QBexecerrors.addExec(QB_EE_INSERT_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  auto* entry = new QBInsertedScript(object);
  if (entry == nullptr) {
    QBexecerrors.addExec(QB_EE_INSERT_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  QBInsertedScript*& ring = front_ ? QBfrontscripts : QBbackscripts;
  // The new entry exists by now, so running out of memory leaves the ring untouched.
  object->removeFromScripts(ring);
  // The ring pointer has the derived type, so a base pointer goes through prependTo and the new
  // head is cast back.
  QBListNode* head = ring;
  entry->prependTo(head);
  ring = static_cast<QBInsertedScript*>(head);
  return QBExecStatus::kNormal;
}
