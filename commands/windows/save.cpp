/*
 * Checks a request to save a stack and hands it on. parse keeps the stack reference and, if one
 * follows, a file name expression; exec resolves them in that order, offers the save to the stack
 * as a message, and passes stack and path to the dispatcher when no handler takes it. A bad
 * operand stops the statement with an error, while an unusable file name just leaves a text in the
 * result.
 */
#include "commands/windows/save.h"

#include "commands/editing/targets.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/stack.h"
#include "platform/globals.h"

namespace {

constexpr uint16_t kAs = 2;  // the preposition
constexpr QBString kSaveStackRequest = "saveStackRequest"_qb;

}  // namespace

QBParseResult QBSave::parse(QBScriptPoint& sp) {
  initPoint(sp);
  stack_.reset(new QBChunk(false));
  if (stack_ == nullptr || stack_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_SAVE_STACK, sp);
    return QBParseResult::kFailed;
  }
  // Without the preposition file_ stays null, and exec then sends a null path.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAs) == QBScanResult::kOk &&
      sp.parseExpression(false, true, file_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_SAVE_FILE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBSave::exec(QBExecPoint& ep) {
  // Cleared first, so that a text found afterwards comes from this save.
  editing_set_result(nullptr);
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_SAVE_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  QBObject* object = editing_resolve(*stack_, ep);
  if (object == nullptr) {
    QBexecerrors.addExec(QB_EE_SAVE_STACK, line_, column_);
    return QBExecStatus::kError;
  }
  if (object->getType() != QB_TYPE_STACK) {
    QBexecerrors.addExec(QB_EE_SAVE_NOT_A_STACK, line_, column_);
    return QBExecStatus::kError;
  }
  QBOwnedText path;
  if (file_ != nullptr) {
    if (file_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_SAVE_FILE, line_, column_);
      return QBExecStatus::kError;
    }
    // An empty name is the stack's own file.
    const bool empty = ep.kind != QB_VALUE_NUMBER && ep.length == 0;
    // The length is looked at for text only, so a plain number counts as a name. For an empty name
    // path stays null, the same as with no file given.
    if (!empty) path.reset(editing_path(ep));
    if (!empty && path == nullptr) {
      // A name that is empty, or that the system would read only in part.
      editing_set_result("can't open stack file");
      return QBExecStatus::kNormal;
    }
  }
  auto* stack = static_cast<QBStack*>(object);
  // The path is worked out before this message is sent, so a bad file name is reported even where
  // a handler would have done the saving.
  const QBMessageStatus handled = stack->sendMessage(kSaveStackRequest, nullptr, true, false);
  if (handled == QBMessageStatus::kHandled) return QBExecStatus::kNormal;
  if (QBdispatcher != nullptr) QBdispatcher->saveStack(stack, path.get());
  return QBExecStatus::kNormal;
}
