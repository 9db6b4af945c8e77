/*
 * Parses and runs the kill statement. Parsing leaves the target in name_ and, when one was
 * written, the signal in signal_; running evaluates the signal before the name, because both pass
 * through the same exec point. The name is looked up in the process table first, and only when it
 * is absent there is its text tried as a process id. The copied name belongs to exec, which frees
 * it on each way out.
 */
#include "commands/files/kill.h"

#include <cmath>

#include "commands/files/streamio.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/engine/globals.h"
#include "core/engine/openfiles.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "platform/globals.h"
#include "platform/os.h"
#include "platform/process.h"

namespace {

constexpr int kTerminate = 15;
constexpr int kForce = 9;  // the signal that cannot be ignored
// 19 waits of 0.05 seconds come to about 0.95 seconds, the time a child has to end before force is
// used.
constexpr int kWaits = 19;
constexpr double kWaitStep = 0.05;

// Reads one token and keeps it only when the stream table knows it as the process word. Another
// token is put back, so that the caller can parse the same place as an expression.
bool skip_process_word(QBScriptPoint& sp) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return false;
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_STREAM, row) == QBScanResult::kOk && row->code == QB_KIND_PROCESS) return true;
  sp.backup();
  return false;
}

// The signal's number: an integer as it is (a negative one made positive), a name of
// the table ("xfsz"), else 15.
bool signal_number(QBExecPoint& ep, int& signal, uint32_t line, uint32_t column) {
  double number = 0;
  if (ep.kind == QB_VALUE_NUMBER || ep.kind == QB_VALUE_BOTH) {
    number = ep.number;
  } else if (ep.kind == QB_VALUE_ARRAY) {
    QBexecerrors.addExec(QB_EE_KILL_SIGNAL, line, column);
    return false;
  } else if (!util_strtonum(ep.getString(), number, false)) {
    const QBString name = ep.getString();
    signal = name.length == 4 && util_compare_nocase(name.sptr, "xfsz", 4) == 0 ? 1 : kTerminate;
    return true;
  }
  // Tested before the cast below, since turning a NaN or a far too large double into an int is
  // undefined. 64 passes, 64.5 is refused.
  if (!std::isfinite(number) || std::fabs(number) > 64) {
    QBexecerrors.add(QB_EE_KILL_SIGNAL, line, column, ep.getString());
    return false;
  }
  // -9.7 is cut to -9 and sent as 9; 0.4 becomes 0, which exec takes as a request to end.
  signal = static_cast<int>(std::fabs(std::trunc(number)));
  return true;
}

}  // namespace

QBParseResult QBKill::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (skip_process_word(sp)) {
    if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_KILL_NAME, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  std::unique_ptr<QBExpression> first;
  if (sp.parseExpression(false, false, first) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_KILL_NAME, sp);
    return QBParseResult::kFailed;
  }
  QBTokenClass cls;
  const QBScanResult ahead = sp.next(cls);
  // With nothing after it, the first expression was the target, as in kill "x". In kill 9 process
  // "x" parsing goes on and the 9 becomes the signal.
  if (ahead == QBScanResult::kEol || ahead == QBScanResult::kEof) {
    name_ = std::move(first);
    return QBParseResult::kOk;
  }
  sp.backup();
  if (!skip_process_word(sp)) {
    QBparseerrors.addParse(QB_PE_KILL_NO_PROCESS, sp);
    return QBParseResult::kFailed;
  }
  signal_ = std::move(first);
  if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_KILL_NAME, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBKill::exec(QBExecPoint& ep) {
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_KILL_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  int signal = kTerminate;
  if (signal_ != nullptr) {
    if (signal_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_KILL_SIGNAL, line_, column_);
      return QBExecStatus::kError;
    }
    if (!signal_number(ep, signal, line_, column_)) return QBExecStatus::kError;
  }
  if (name_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_KILL_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  char* name = name_copy(ep);
  if (name == nullptr) {
    QBexecerrors.addExec(QB_EE_KILL_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  set_io_result(nullptr);
  uint16_t index = 0;
  if (!io_find_process(name, index)) {
    // A process id: never 0 (the engine's own group), nor one from 2^31 up (every
    // process, or groups), nor the engine itself.
    uint32_t pid = 0;
    if (util_parse_uint32(ep.getString(), pid) && pid != 0 && pid <= static_cast<uint32_t>(INT32_MAX) &&
        pid != os_process_id()) {
      os_kill_process(pid, 0, signal);
    }
    engine_delete(name);
    return QBExecStatus::kNormal;
  }
  // Only 15 and 0 count as ending. After another signal, 9 included, the statement returns without
  // waiting for the child.
  const bool ending = signal == kTerminate || signal == 0;
  if (ending) io_close_process(index);
  // 0 asks a child of the table to end, as 15 does; the system's signal 0 only probes.
  os_kill_process(QBprocesses[index].processid, QBprocesses[index].process, signal == 0 ? kTerminate : signal);
  if (!ending) {
    engine_delete(name);
    return QBExecStatus::kNormal;
  }
  for (int wait = 0; wait < kWaits; ++wait) {
    io_check_processes();
    // Looked up by name on each round, because the check may have taken records out of the table
    // and so changed the index.
    if (!io_find_in_table(QBprocesses, QBnprocesses, name, index)) {
      engine_delete(name);
      return QBExecStatus::kNormal;
    }
    // The signal has already been sent, so an interrupted wait raises the error without calling
    // the request back.
    if (QBpending.wait(kWaitStep, false, false) || script_interrupted()) {
      engine_delete(name);
      QBexecerrors.addExec(QB_EE_WAIT_INTERRUPTED, line_, column_);
      return QBExecStatus::kError;
    }
  }
  set_io_result("process didn't die");
  // A child that ignored the request is ended by force and reaped before it leaves
  // the table: forgotten, it would run on after the engine quits.
  if (io_find_in_table(QBprocesses, QBnprocesses, name, index)) {
    QBProcess& record = QBprocesses[index];
    if (record.processid != 0) {
      os_kill_process(record.processid, record.process, kForce);
      os_reap_process(record.processid, record.process);
    }
    // Once the child is reaped the system may give its id to an unrelated process, so the record
    // must not keep it.
    record.processid = 0;
  }
  io_check_processes();
  engine_delete(name);
  return QBExecStatus::kNormal;
}
