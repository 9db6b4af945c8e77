/*
 * Parses a chunk naming a stack, resolves it at run time and has that stack compact itself. exec
 * dereferences the chunk that parse made, so it needs a successful parse before it.
 */
#include "commands/windows/compact.h"

#include "commands/editing/targets.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/stack/stack.h"

QBParseResult QBCompact::parse(QBScriptPoint& sp) {
  initPoint(sp);
  stack_.reset(new QBChunk(false));
  if (stack_ == nullptr || stack_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_COMPACT_STACK, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBCompact::exec(QBExecPoint& ep) {
  QBObject* object = editing_resolve(*stack_, ep);
  if (object == nullptr) {
    QBexecerrors.addExec(QB_EE_COMPACT_STACK, line_, column_);
    return QBExecStatus::kError;
  }
  // A chunk can resolve to another kind of object, which gets its own error, apart from that of an
  // object not found.
  auto* stack = dynamic_cast<QBStack*>(object);
  if (stack == nullptr) {
    QBexecerrors.addExec(QB_EE_COMPACT_NOT_A_STACK, line_, column_);
    return QBExecStatus::kError;
  }
  stack->compact();
  return QBExecStatus::kNormal;
}
