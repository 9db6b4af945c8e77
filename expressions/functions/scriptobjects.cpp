/*
 * Gives scripts the objects they are running among. Parsing keeps only what the spelling decides,
 * whether target stands bare; evaluation reads live state: the exec point's object, the global
 * target, or one of two rings of inserted scripts. Single objects go through object_property,
 * while the script list gathers long ids in a builder and reports its own failure. A missing
 * object gives empty, not an error.
 */
#include "expressions/functions/scriptobjects.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/functions/textbuilder.h"
#include "expressions/base/operands.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"

namespace {

// Property `id` of the object into ep (kOk, or kError after the getter's error).
QBEvalStatus object_property(QBObject* object, uint16_t id, QBExecPoint& ep) {
  if (ep.ownsArray) ep.clear();
  return object->getProperty(0, id, ep, QBString(), false);
}

bool shows_text(const QBObject* object) {
  return object->getType() == QB_TYPE_FIELD || object->getType() == QB_TYPE_BUTTON;
}

}  // namespace

QBParseResult QBMe::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (the) return parseFailed(sp, QB_PE_ME_AFTER_THE);
  return QBParseResult::kOk;
}

QBEvalStatus QBMe::eval(QBExecPoint& ep) {
  // The cast gives null both when no object is set and when the one set is not a QBObject; either
  // way me is empty.
  QBObject* object = dynamic_cast<QBObject*>(ep.object);
  if (object == nullptr) {
    ep.clear();
    return QBEvalStatus::kOk;
  }
  return object_property(object, shows_text(object) ? QB_P_TEXT : QB_P_NAME, ep);
}

QBParseResult QBTarget::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (the) return QBParseResult::kOk;
  QBTokenClass cls;
  const QBScanResult read = sp.next(cls);
  if (read == QBScanResult::kError) return parseFailed(sp, QB_PE_PARAMETER_LIST);
  if (read != QBScanResult::kOk || cls != QB_TOKEN_OPEN_PAREN) {
    // The token belongs to whatever follows the bare word, so it goes back; when next() gave no
    // token there is nothing to return.
    if (read == QBScanResult::kOk) sp.backup();
    bare_ = true;
    return QBParseResult::kOk;
  }
  if (sp.next(cls) != QBScanResult::kOk ||
      cls != QB_TOKEN_CLOSE_PAREN) return parseFailed(sp, QB_PE_PARAMETER_LIST);
  return QBParseResult::kOk;
}

QBEvalStatus QBTarget::eval(QBExecPoint& ep) {
  QBObject* target = QBtargetobject;
  if (target == nullptr) {
    ep.clear();
    return QBEvalStatus::kOk;
  }
  // Only a field changes with the spelling: a bare button target still gives its name, where me
  // gives a button's text.
  return object_property(target, bare_ && target->getType() == QB_TYPE_FIELD ? QB_P_TEXT : QB_P_NAME, ep);
}

QBEvalStatus QBFrontBackScripts::eval(QBExecPoint& ep) {
  QBInsertedScript* const ring = front_ ? QBfrontscripts : QBbackscripts;
  QBTextBuilder text;
  QBExecPoint id;
  bool ok = true;
  bool first = true;
  if (ring != nullptr) {
    const QBInsertedScript* entry = ring;
    // The ring has no end mark: the walk stops on coming back to its head, so the test follows the
    // step and a ring of one is visited once. Entries marked removed can still be linked in and
    // are passed over.
    do {
      if (!entry->removed && entry->object != nullptr) {
        id.settingsFrom(ep);
        ok = entry->object->getProperty(0, QB_LONG_ID, id, QBString(), false) == QBEvalStatus::kOk &&
             operand_text(id) && (first || text.append("\n", 1)) &&
             text.append(id.getString());
        first = false;
      }
      entry = qb_next(entry);
    } while (ok && entry != ring);
  }
  if (!ok || !ep.copyString(text.data(), text.length())) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.kind = QB_VALUE_STRING;
  return QBEvalStatus::kOk;
}
