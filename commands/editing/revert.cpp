/*
 * Reverts the main stack of the stack on top through the dispatcher, refusing the home stack.
 */
#include "commands/editing/revert.h"

#include "commands/editing/targets.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/scriptpoint.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

QBParseResult QBRevert::parse(QBScriptPoint& sp) {
  initPoint(sp);
  return QBParseResult::kOk;
}

QBExecStatus QBRevert::exec(QBExecPoint& ep) {
  (void)ep;
  if (QBtopstack == nullptr) return QBExecStatus::kNormal;
  // Going to the main stack first makes the home check cover its substacks as well.
  QBStack* stack = QBtopstack->getMainStack();
  if (stack == QBStack::getHomeStack()) {
    QBexecerrors.addExec(QB_EE_REVERT_HOME, line_, column_);
    return QBExecStatus::kError;
  }
  // Emptied before the call, because a failed revert leaves its reason there.
  editing_set_result(nullptr);
  if (QBdispatcher != nullptr) QBdispatcher->revertStack(stack);
  return QBExecStatus::kNormal;
}
