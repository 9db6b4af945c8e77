/*
 * Resolves an object and sends its long id with the "editScript" message to a card, whose handlers
 * do the actual opening. parse checks the words in front of the object and keeps the object chunk
 * alone. exec resolves that chunk anew at each run, so the statement follows the objects as they
 * are at that moment.
 */
#include "commands/values/edit.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

namespace {

const char kEditScript[] = "editScript";

// The current card of the object's stack, else of the default stack.
QBObject* current_card_for(QBObject* object) {
  // A null or non-stack result makes the cast give null, which leads to the default stack; if that
  // fails too, there is no card and the caller gets null.
  QBObject* stack = object->getStack();
  auto* of = dynamic_cast<QBStack*>(stack);
  if (of == nullptr) of = dynamic_cast<QBStack*>(QBdefaultstack);
  return of != nullptr ? of->getCurrentCard() : nullptr;
}

}  // namespace

QBParseResult QBEdit::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_THE) == QBScanResult::kError) return QBParseResult::kFailed;
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  // The property word is checked but not stored, so exec cannot tell which one was written.
  if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk ||
      row->type != QB_KT_PROPERTY) {
    QBparseerrors.addParse(QB_PE_EDIT_PROPERTY, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_OF) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_EDIT_NO_OF, sp);
    return QBParseResult::kFailed;
  }
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_EDIT_OBJECT, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBEdit::exec(QBExecPoint& ep) {
  QBObject* object = nullptr;
  uint32_t part = 0;
  {
    QBTextTermsGuard guard(*object_);
    // A failed resolve counts as no object, whatever it left in the pointer.
    if (!object_->resolveObject(ep, object, part, true)) object = nullptr;
  }
  if (object == nullptr) {
    QBexecerrors.addExec(QB_EE_EDIT_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  QBExecPoint id;
  if (!object->names(QB_LONG_ID, id)) {
    QBexecerrors.addExec(QB_EE_EDIT_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  // Without a card no message is sent, and the statement still ends normally.
  if (QBObject* card = current_card_for(object)) {
    card->sendMessageWithString(QBString::fromCString(kEditScript), id.getString());
  }
  return QBExecStatus::kNormal;
}
