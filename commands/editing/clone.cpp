/*
 * Makes a duplicate of a stack, card or control, optionally names it, and stores its long id for
 * the script. Stacks are copied by a helper that builds the copy, names it and registers it as a
 * main stack. Cards and controls duplicate themselves. The default stack may be switched during
 * the work, and it is put back before the id is stored.
 */
#include "commands/editing/clone.h"

#include <cstdio>
#include <cstring>

#include "commands/editing/targets.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/control/control.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint16_t kAs = 2;  // the preposition
constexpr uint16_t kPlaceOffset = 11;  // 32 pixels right and down

// A copy of the stack as a main stack named "Copy of" its name; null when memory ran
// out.
QBStack* clone_stack(QBStack& source) {
  // The constructor reports failure through ok, so a non-null copy alone does not mean a usable
  // one.
  bool ok = true;
  std::unique_ptr<QBStack> copy(new QBStack(source, ok));
  const char* name = source.getName() != nullptr ? source.getName() : "";
  // The sizeof counts the closing zero. A stack named "Main" needs 4 + 9 = 13 bytes: 12 characters
  // and the zero.
  const size_t size = strlen(name) + sizeof "Copy of ";
  QBOwnedText copy_name(static_cast<char*>(engine_malloc(size)));
  if (copy != nullptr && ok && copy_name != nullptr) {
    snprintf(copy_name.get(), size, "Copy of %s", name);
    ok = copy->setName(copy_name.get());
  }
  if (copy == nullptr || !ok || copy_name == nullptr) {
    // Destroying the half-made stack must not send messages to scripts. The explicit reset is
    // needed because the lock, declared last, would end before copy is destroyed.
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    copy.reset();
    return nullptr;
  }
  QBStack* home = QBStack::getHomeStack();
  // A main stack hangs below the home stack, or directly below the dispatcher when there is none.
  copy->setOwner(home != nullptr ? static_cast<QBObject*>(home) : QBdispatcher);
  // Ownership leaves the smart pointer here, as the copy lives on as a main stack after the
  // function returns.
  QBStack* made = copy.release();
  QBStack::addMainStack(made);
  return made;
}

}  // namespace

QBParseResult QBClone::parse(QBScriptPoint& sp) {
  initPoint(sp);
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_CLONE_OBJECT, sp);
    return QBParseResult::kFailed;
  }
  // The name is optional: without the preposition the second test is skipped and name_ stays null.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAs) == QBScanResult::kOk &&
      sp.parseExpression(false, true, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_CLONE_NAME, sp);
    return QBParseResult::kFailed;
  }
  itVariable(sp, it_);
  return QBParseResult::kOk;
}

QBExecStatus QBClone::exec(QBExecPoint& ep) {
  QBObject* object = editing_resolve(*object_, ep);
  if (object == nullptr) {
    QBexecerrors.addExec(QB_EE_CLONE_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  auto* stack = dynamic_cast<QBStack*>(object->getStack());
  if (stack != nullptr && stack->isCantModify()) {
    QBexecerrors.addExec(QB_EE_CLONE_CANT_MODIFY, line_, column_);
    return QBExecStatus::kError;
  }
  QBObject* made = nullptr;
  {
    // Saves the default stack under its own value, so the cases below can assign it freely and
    // each way out of the block restores it.
    QBSavedGlobal<QBObject*> default_stack(QBdefaultstack, QBdefaultstack);
    switch (object->getType()) {
      case QB_TYPE_STACK:
        if (QBStack* copy = clone_stack(*static_cast<QBStack*>(object))) {
          // The copy becomes the default stack before it opens, so scripts that run on opening see
          // it as such.
          QBdefaultstack = copy;
          copy->open();
          made = copy;
        }
        break;
      case QB_TYPE_CARD:
        // The duplicate goes into the card's own stack, whatever the default stack was.
        if (stack != nullptr) QBdefaultstack = stack;
        made = static_cast<QBCard*>(object)->duplicate(true, true);
        break;
      case QB_TYPE_AUDIOCLIP:
      case QB_TYPE_VIDEOCLIP:
        // Clips are not cloned; made stays null and leads to the error after the block.
        break;
      default:
        if (auto* control = dynamic_cast<QBControl*>(object)) made = control->clone(true, kPlaceOffset);
        break;
    }
    // Still inside the block, so for a cloned stack the name expression is evaluated with the copy
    // as default stack.
    if (made != nullptr && name_ != nullptr) {
      // The evaluation leaves the name in ep, which the property call then reads, so the order of
      // the two matters.
      if (name_->eval(ep) == QBEvalStatus::kError ||
          made->setProperty(0, QB_P_NAME, ep, QBString(), QBString(), false) == QBEvalStatus::kError) {
        QBexecerrors.addExec(QB_EE_CLONE_NAME, line_, column_);
        return QBExecStatus::kError;
      }
    }
  }
  if (made == nullptr) {
    QBexecerrors.addExec(QB_EE_CLONE_NOTHING, line_, column_);
    return QBExecStatus::kError;
  }
  editing_store_long_id(made, it_.get(), ep);
  return QBExecStatus::kNormal;
}
