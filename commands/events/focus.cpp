/*
 * Gives a control the keyboard focus: parse builds the object reference, exec resolves it and
 * hands the object to its stack.
 */
#include "commands/events/focus.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/object.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint16_t kOn = 9;  // "on" of the main table

}  // namespace

QBParseResult QBFocus::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // Only an error of the scan fails here; without the word, the object reference is read straight
  // away.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_OF, kOn) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_FOCUS_OBJECT, sp);
    return QBParseResult::kFailed;
  }
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_FOCUS_OBJECT, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBFocus::exec(QBExecPoint& ep) {
  QBObject* object = nullptr;
  {
    uint32_t part = 0;
    QBTextTermsGuard guard(*object_);
    if (!object_->resolveObject(ep, object, part, true)) object = nullptr;
  }
  QBStack* stack = nullptr;
  // The stack stays null when no object was found, the type code is below that of a button, or
  // traversalOn is off, so one test below covers these cases and an owner that is no QBStack.
  if (object != nullptr && object->getType() >= QB_TYPE_BUTTON && (object->getFlags() & QB_FLAG_TRAVERSAL_ON) != 0) {
    stack = dynamic_cast<QBStack*>(object->getStack());
  }
  if (stack == nullptr) {
    QBexecerrors.addExec(QB_EE_FOCUS_NOT_FOCUSABLE, line_, column_);
    return QBExecStatus::kError;
  }
  stack->setFocus(object);
  return QBExecStatus::kNormal;
}
