/*
 * Runs copy, cut and paste on named objects or, when no target was given, on the current
 * selection. Named targets go one by one to the shared clipboard, which is emptied once
 * beforehand. A copy with a destination leaves the clipboard alone and duplicates each target
 * straight into the destination. That path borrows global state, the default stack or the screen
 * lock, and gives it back when the duplicate is made.
 */
#include "commands/editing/clipboard.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/control/control.h"
#include "objects/control/paint_services.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/selection.h"
#include "objects/stack/stack.h"

namespace {

constexpr char kPasswordProtected[] = "can't cut object (stack is password protected)";
constexpr char kCantPaste[] = "can't paste (empty clipboard or locked destination)";

// Relies on the order of the type codes: controls run from group to field, and the code for any
// control inside that range is no real object type.
bool is_control(uint16_t type) { return type >= QB_TYPE_GROUP && type != QB_TYPE_ANY_CONTROL && type <= QB_TYPE_FIELD; }

}  // namespace

QBParseResult QBCopy::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // The outcome is not checked because having no targets is valid; exec then works on the
  // selection.
  targets_.parse(sp, false, true);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_TO) == QBScanResult::kOk) {
    destination_.reset(new QBChunk(false));
    if (destination_ == nullptr || destination_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_COPY_DESTINATION, sp);
      return QBParseResult::kFailed;
    }
  }
  itVariable(sp, it_);
  return QBParseResult::kOk;
}

QBExecStatus QBCopy::exec(QBExecPoint& ep) {
  if (targets_.empty()) {
    // A paint selection takes precedence over selected objects or text.
    if (editing_paint_selection()) {
      QBpaintservices->copySelection();
      return QBExecStatus::kNormal;
    }
    QBselected.copy();
    return QBExecStatus::kNormal;
  }
  QBObject* destination = nullptr;
  if (destination_ != nullptr) {
    // The destination is resolved once, before the loop, so each target goes to the same object.
    destination = editing_resolve(*destination_, ep);
    if (destination == nullptr) {
      QBexecerrors.addExec(QB_EE_COPY_DESTINATION, line_, column_);
      return QBExecStatus::kError;
    }
  } else {
    // Clearing happens before the loop, not inside it, so that several targets can gather on the
    // clipboard.
    QBclipboard.clear();
  }
  for (QBEditTarget* target = targets_.first(); target != nullptr; target = target->next.get()) {
    QBObject* object = editing_resolve(*target->chunk, ep);
    if (object == nullptr) {
      QBexecerrors.addExec(QB_EE_COPY_TEXT, line_, column_);
      return QBExecStatus::kError;
    }
    if (destination == nullptr) {
      object->copy(false);
      continue;
    }
    auto* stack = dynamic_cast<QBStack*>(object->getStack());
    // Only a copy with a destination gets this far. Targets handled before the protected one keep
    // their copies, and the rest are not tried.
    if (stack != nullptr && !stack->isUnlocked()) {
      editing_set_result(kPasswordProtected);
      return QBExecStatus::kNormal;
    }
    bool failed = false;
    QBObject* copy = copyInto(object, destination, ep, failed);
    if (failed) return QBExecStatus::kError;
    editing_store_long_id(copy, it_.get(), ep);
  }
  return QBExecStatus::kNormal;
}

QBObject* QBCopy::copyInto(QBObject* object, QBObject* destination, QBExecPoint& ep, bool& failed) {
  (void)ep;
  // Set first so that each early return below counts as a failure; only a finished copy resets it.
  failed = true;
  const uint16_t type = object->getType();
  if (type <= QB_TYPE_CARD && destination->getType() != QB_TYPE_STACK) {
    QBexecerrors.addExec(QB_EE_COPY_NEEDS_STACK, line_, column_);
    return nullptr;
  }
  if (type == QB_TYPE_CARD) {
    // The duplicate call takes no destination, so the destination becomes the default stack for
    // its duration and the old one returns on leaving the block.
    QBSavedGlobal<QBObject*> default_stack(QBdefaultstack, destination);
    QBCard* copy = static_cast<QBCard*>(object)->duplicate(true, true);
    failed = copy == nullptr;
    if (failed) QBexecerrors.addExec(QB_EE_COPY_CLIP, line_, column_);
    return copy;
  }
  if (!is_control(type)) {
    QBexecerrors.addExec(QB_EE_COPY_CLIP, line_, column_);
    return nullptr;
  }
  QBObject* into = destination;
  // A stack cannot hold a control directly, so its current card stands in for it.
  if (into->getType() == QB_TYPE_STACK) into = static_cast<QBStack*>(into)->getCurrentCard();
  if (into == nullptr || (into->getType() != QB_TYPE_CARD && into->getType() != QB_TYPE_GROUP)) {
    QBexecerrors.addExec(QB_EE_COPY_NEEDS_STACK, line_, column_);
    return nullptr;
  }
  auto* control = static_cast<QBControl*>(object);
  QBObject* old_stack = control->getStack();
  QBObject* owner = control->getOwner();
  // The clone call has no argument for a destination either. The original is given the new owner
  // for a moment, and the clone is made as if it lived there.
  control->setOwner(into);
  QBControl* copy;
  {
    // The screen lock is a count. At 65535 it is kept as it is, because one more would wrap to 0
    // and read as unlocked.
    QBSavedGlobal<uint16_t> locked(QBlockscreen,
                                   static_cast<uint16_t>(QBlockscreen != UINT16_MAX ? QBlockscreen + 1 : QBlockscreen));
    copy = control->clone(true, 0);
    // The original's stack is passed along so that the copy can move over from it to the stack it
    // now belongs to.
    if (copy != nullptr && copy->getStack() != old_stack) copy->changeStack(old_stack);
  }
  // Restored before the null check, so the original gets its owner back even when cloning failed.
  control->setOwner(owner);
  if (copy == nullptr) {
    QBexecerrors.addExec(QB_EE_COPY_CLIP, line_, column_);
    return nullptr;
  }
  // Drawn only after the block above has given back its screen lock.
  copy->redraw(copy->getRect(), true);
  failed = false;
  return copy;
}

QBParseResult QBCut::parse(QBScriptPoint& sp) {
  initPoint(sp);
  targets_.parse(sp, false, true);
  return QBParseResult::kOk;
}

QBExecStatus QBCut::exec(QBExecPoint& ep) {
  if (targets_.empty()) {
    if (editing_paint_selection()) {
      QBpaintservices->cutSelection();
      return QBExecStatus::kNormal;
    }
    QBselected.cut();
    return QBExecStatus::kNormal;
  }
  QBclipboard.clear();
  for (QBEditTarget* target = targets_.first(); target != nullptr; target = target->next.get()) {
    QBObject* object = editing_resolve(*target->chunk, ep);
    // The first target that fails ends the command; targets cut before it stay cut.
    if (object == nullptr || !object->cut(false)) {
      QBexecerrors.addExec(QB_EE_CUT_TARGET, line_, column_);
      return QBExecStatus::kError;
    }
  }
  return QBExecStatus::kNormal;
}

QBParseResult QBPaste::parse(QBScriptPoint& sp) {
  initPoint(sp);
  itVariable(sp, it_);
  return QBParseResult::kOk;
}

QBExecStatus QBPaste::exec(QBExecPoint& ep) {
  QBObject* made = nullptr;
  // An unsuccessful paste sets the result text but is not an execution error.
  if (!QBclipboard.paste(made) || made == nullptr) {
    editing_set_result(kCantPaste);
    return QBExecStatus::kNormal;
  }
  editing_store_long_id(made, it_.get(), ep);
  return QBExecStatus::kNormal;
}
