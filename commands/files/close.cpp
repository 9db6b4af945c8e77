/*
 * Runs the close statement, whose form is fixed at parse time by the word after it: a stream kind,
 * a socket, printing, or otherwise a stack. Sockets are handed to a statement of their own, and
 * exec tests for that one and for the stack form before it looks at the stream kind. Closing a
 * file, driver or process reports an unknown name or a failed write through the result, not as an
 * execution error.
 */
#include "commands/files/close.h"

#include "commands/files/socket.h"
#include "commands/files/streamio.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/printing.h"
#include "core/engine/openfiles.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/stack/stack.h"

QBParseResult QBClose::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_CLOSE_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  // A word outside the stream table is still the current token when parseStack looks it up.
  if (sp.lookup(QB_TABLE_STREAM, row) != QBScanResult::kOk) return parseStack(sp);
  kind_ = row->code;
  if (kind_ == QB_KIND_SOCKET) {
    socket_.reset(new QBCloseSocket(*this));
    return socket_ != nullptr ? socket_->parse(sp) : QBParseResult::kFailed;
  }
  // Printing takes no name, so name_ stays null; exec must return for this kind before it
  // evaluates the name.
  if (kind_ == QB_KIND_PRINTING) return QBParseResult::kOk;
  if (kind_ != QB_KIND_FILE && kind_ != QB_KIND_DRIVER && kind_ != QB_KIND_PROCESS) {
    QBparseerrors.addParse(QB_PE_CLOSE_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_CLOSE_NAME, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBParseResult QBClose::parseStack(QBScriptPoint& sp) {
  stack_form_ = true;
  const QBKeyword* row = nullptr;
  // A word of visual effect ("close card window") names the default stack.
  if (sp.lookup(QB_TABLE_VISUAL, row) == QBScanResult::kOk) {
    QBTokenClass cls;
    // The word window is optional here, and another token is put back for whatever is parsed next.
    if (sp.next(cls) == QBScanResult::kOk && !token_is(sp, "window")) sp.backup();
    return QBParseResult::kOk;
  }
  // The word already read is the start of the stack's description, so it goes back before the
  // chunk parser runs.
  sp.backup();
  stack_.reset(new QBChunk(false));
  if (stack_ == nullptr || stack_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_CLOSE_STACK, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBClose::execStack(QBExecPoint& ep) {
  QBObject* object = QBdefaultstack;
  if (stack_ != nullptr) {
    uint32_t part = 0;
    QBTextTermsGuard guard(*stack_);
    // A description that resolves to nothing ends in the same error as an object that is no stack.
    if (!stack_->resolveObject(ep, object, part, true)) object = nullptr;
  }
  auto* stack = object != nullptr && object->getType() == QB_TYPE_STACK ? dynamic_cast<QBStack*>(object) : nullptr;
  if (stack == nullptr) {
    QBexecerrors.addExec(QB_EE_CLOSE_NOT_A_STACK, line_, column_);
    return QBExecStatus::kError;
  }
  stack->close();
  stack->checkDestroy();
  return QBExecStatus::kNormal;
}

QBExecStatus QBClose::exec(QBExecPoint& ep) {
  if (socket_ != nullptr) return socket_->exec(ep);
  if (stack_form_) return execStack(ep);
  // The print job that open printing started ends (nothing without one).
  if (kind_ == QB_KIND_PRINTING) {
    printing_end(false);
    set_io_result(nullptr);
    return QBExecStatus::kNormal;
  }
  if (name_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CLOSE_NAME, line_, column_);
    return QBExecStatus::kError;
  }
  // The name is a copy owned here, so both branches below must reach the engine_delete at the end.
  char* name = name_copy(ep);
  if (name == nullptr) {
    QBexecerrors.addExec(QB_EE_CLOSE_NAME, line_, column_);
    return QBExecStatus::kError;
  }
  if (kind_ == QB_KIND_PROCESS) {
    uint16_t index = 0;
    const bool found = io_find_process(name, index);
    // An unknown process skips the close, because index was not filled in; the next line therefore
    // has to test found before closed.
    const bool closed = !found || io_close_process(index);
    set_io_result(!found ? kProcessNotOpen : closed ? nullptr : kWriteError);
  } else {
    switch (io_close_open_file(name)) {
      case QB_CLOSE_OK:
        set_io_result(nullptr);
        break;
      case QB_CLOSE_NOT_OPEN:
        set_io_result(kFileNotOpen);
        break;
      case QB_CLOSE_WRITE_FAILED:
        set_io_result(kWriteError);
        break;
    }
  }
  engine_delete(name);
  return QBExecStatus::kNormal;
}
