#include "commands/files/launch.h"

#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/engine/openfiles.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "platform/globals.h"

namespace {

constexpr uint16_t kWith = 7;  // "with" of the repeat table

using OwnedText = std::unique_ptr<char, void (*)(void*)>;

// The expression's text ended by a zero byte (so it ends at its first zero byte);
// null after execution error 279.
OwnedText eval_name(QBExpression& expression, QBExecPoint& ep, uint16_t line, uint16_t column) {
  OwnedText none(nullptr, engine_delete);
  bool ok = expression.eval(ep) != QBEvalStatus::kError && (ep.kind != QB_VALUE_NUMBER || ep.numberToString());
  if (ok && (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED)) ep.clear();
  if (ok) {
    const size_t n = strnlen(ep.text != nullptr ? ep.text : "", ep.length);
    OwnedText text(static_cast<char*>(engine_malloc(n + 1)), engine_delete);
    if (text != nullptr) {
      if (n != 0) memcpy(text.get(), ep.text, n);
      text.get()[n] = '\0';
      return text;
    }
  }
  QBexecerrors.addExec(QB_EE_LAUNCH_PROGRAM, line, column);
  return none;
}

void set_result(const QBString& text) {
  if (QBresult == nullptr) return;
  if (text.length == 0) {
    QBresult->clear(false);
  } else {
    QBresult->setString(text);
  }
}

}  // namespace

QBParseResult QBLaunch::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, program_) == 0) {
    QBparseerrors.addParse(QB_PE_LAUNCH_PROGRAM, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) != QB_SCAN_OK) return QBParseResult::kOk;
  document_ = std::move(program_);
  if (sp.parseExpression(false, true, program_) == 0) {
    QBparseerrors.addParse(QB_PE_LAUNCH_PROGRAM, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBLaunch::exec(QBExecPoint& ep) {
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_OPEN_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  OwnedText program = eval_name(*program_, ep, line_, column_);
  if (program == nullptr) return QBExecStatus::kError;
  uint16_t index;
  if (io_find_process(program.get(), index)) {
    set_result("process is already open"_qb);
    return QBExecStatus::kNormal;
  }
  OwnedText document(nullptr, engine_delete);
  if (document_ != nullptr) {
    document = eval_name(*document_, ep, line_, column_);
    if (document == nullptr) return QBExecStatus::kError;
  }
  const bool started = io_open_process(program.get(), QB_OPEN_NEITHER, false, document.get());
  set_result(started ? QBString() : "can't open process"_qb);
  return QBExecStatus::kNormal;
}
