/*
 * Parses and runs the launch statement. The program ends up in program_ in both written forms, and
 * document_ stays null unless "with" was found. Running turns both into C strings, held until the
 * process has been started, and reports a failed start through the result instead of an error.
 */
#include "commands/files/launch.h"

#include <cstring>
#include <memory>

#include "commands/files/fileargs.h"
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

}  // namespace

QBParseResult QBLaunch::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, program_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_LAUNCH_PROGRAM, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) != QBScanResult::kOk) return QBParseResult::kOk;
  // The word "with" shows that the expression just read was the document: in launch "a.txt" with
  // "ed", "a.txt" moves over and "ed" refills program_.
  document_ = std::move(program_);
  if (sp.parseExpression(false, true, program_) == QBScanResult::kError) {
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
  QBOwnedText program = eval_c_text(*program_, ep, QB_EE_LAUNCH_PROGRAM, line_, column_);
  if (program == nullptr) return QBExecStatus::kError;
  uint16_t index;
  // Tested before the document is evaluated, so a document expression has no effect when the
  // program is already running.
  if (io_find_process(program.get(), index)) {
    set_result_text("process is already open"_qb);
    return QBExecStatus::kNormal;
  }
  QBOwnedText document;
  if (document_ != nullptr) {
    document = eval_c_text(*document_, ep, QB_EE_LAUNCH_PROGRAM, line_, column_);
    if (document == nullptr) return QBExecStatus::kError;
  }
  const bool started = io_open_process(program.get(), QB_OPEN_NEITHER, false, document.get());
  set_result_text(started ? QBString() : "can't open process"_qb);
  return QBExecStatus::kNormal;
}
