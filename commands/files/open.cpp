/*
 * Parses the open statement and runs it by the kind of its target. A socket, or a target that is
 * no stream word, is handed whole to a statement object of its own, which exec then runs in place
 * of the code here. Files, devices and processes keep a name, a mode and a text flag; printing
 * keeps only whether a dialog was asked for. Most failures to open become the I/O result, while a
 * failed name, disabled file access and exhausted memory are execution errors.
 */
#include "commands/files/open.h"

#include "commands/navigation/navigation.h"
#include "commands/files/printing.h"
#include "commands/files/socket.h"
#include "commands/files/streamio.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/openfiles.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "platform/globals.h"
#include "platform/stream.h"

namespace {

constexpr uint16_t kTo = 11;  // "to" of the main table
constexpr uint16_t kWith = 7;  // "with" of the repeat table
constexpr uint16_t kDialogWord = 3;  // "dialog", "dialogs" or "error" of the lock table
// Text and binary say how the data is treated, not which way it flows, so the parser reads on past
// them to the real mode.
constexpr uint32_t kModeText = 6;
constexpr uint32_t kModeBinary = 7;

const char kCantOpen[] = "can't open that file";
const char kProcessAlreadyOpen[] = "process is already open";
const char kNotOpened[] = "not opened";

QBExecStatus memory_ran_out(uint32_t line, uint32_t column) {
  QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line, column);
  return QBExecStatus::kError;
}

}  // namespace

QBParseResult QBOpen::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_OPEN_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  // "datagram" asks for a datagram socket.
  const bool datagram = token_is(sp, "datagram");
  if (datagram && sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_OPEN_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_STREAM, row) != QBScanResult::kOk) {
    // Any other target is a place to go to.
    sp.backup();
    // The token was put back, so the go statement parses the target from its first word.
    go_.reset(new QBGo);
    if (go_ == nullptr || go_->parse(sp) == QBParseResult::kFailed) {
      // Dropped so that exec, which tests go_ first, can never run a half-parsed statement.
      go_.reset();
      QBparseerrors.addParse(QB_PE_OPEN_TARGET, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  kind_ = row->code;
  if (kind_ == QB_KIND_SOCKET) {
    socket_.reset(new QBOpenSocket(datagram, *this));
    return socket_ != nullptr ? socket_->parse(sp) : QBParseResult::kFailed;
  }
  // "open printing with dialog": the dialog word is read and the printer's dialog asked for.
  if (kind_ == QB_KIND_PRINTING) {
    if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk) {
      if (sp.next(cls) != QBScanResult::kOk) {
        QBparseerrors.addParse(QB_PE_OPEN_NOTHING, sp);
        return QBParseResult::kFailed;
      }
      if (sp.lookup(QB_TABLE_LOCK, row) != QBScanResult::kOk || row->code != kDialogWord) {
        QBparseerrors.addParse(QB_PE_OPEN_NOTHING, sp);
        return QBParseResult::kFailed;
      }
      dialog_ = true;
    }
    return QBParseResult::kOk;
  }
  // The remaining stream words take no name; exec finds name_ null for them and ends normally
  // without opening anything.
  if (kind_ != QB_KIND_FILE && kind_ != QB_KIND_DRIVER && kind_ != QB_KIND_PROCESS) return QBParseResult::kOk;
  sp.skip(QB_TABLE_MAIN, QB_KT_TO, kTo);
  if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_OPEN_NAME, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, 2) == QBScanResult::kOk) {  // "for"
    // In "for binary read", binary clears text_ and the loop goes round; read ends it and becomes
    // the mode. A text or binary word with no mode after it is a parse error. Without "for", the
    // defaults stand: update, as text.
    for (;;) {
      if (sp.next(cls) != QBScanResult::kOk) {
        QBparseerrors.addParse(QB_PE_OPEN_NO_MODE, sp);
        return QBParseResult::kFailed;
      }
      if (sp.lookup(QB_TABLE_OPEN_MODE, row) != QBScanResult::kOk) {
        QBparseerrors.addParse(QB_PE_OPEN_NOT_A_MODE, sp);
        return QBParseResult::kFailed;
      }
      if (row->code != kModeText && row->code != kModeBinary) break;
      text_ = row->code == kModeText;
    }
    mode_ = row->code;
  }
  // A message clause is accepted for every kind; only sockets use it.
  std::unique_ptr<QBExpression> message;
  if (parse_message_clause(sp, message) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_OPEN_MESSAGE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBOpen::exec(QBExecPoint& ep) {
  // These two forms return before the I/O result is cleared and before QBnofiles is tested, so
  // both matters are left to their own exec.
  if (go_ != nullptr) return go_->exec(ep);
  if (socket_ != nullptr) return socket_->exec(ep);
  set_io_result(nullptr);
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_OPEN_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  if (kind_ == QB_KIND_PRINTING) {
    // Null means success here. After a dialog that failed, its text becomes the result and no job
    // is started; after one that succeeded, the fonts are renewed before the job begins.
    const char* failure = nullptr;
    if (dialog_) {
      failure = QBprinter != nullptr ? QBprinter->printerDialog(printing_owner_window()) : "no default printer";
      if (failure == nullptr) printing_printer_changed();
    }
    set_io_result(failure != nullptr ? failure : printing_start_job());
    return QBExecStatus::kNormal;
  }
  if (name_ == nullptr) return QBExecStatus::kNormal;
  if (name_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_FILE_NAME, line_, column_);
    return QBExecStatus::kError;
  }
  // This copy is owned here until a record added to the open-file table takes it over; the paths
  // that return before that must free it.
  char* name = name_copy(ep);
  if (name == nullptr) {
    QBexecerrors.addExec(QB_EE_FILE_NAME, line_, column_);
    return QBExecStatus::kError;
  }
  // Memory that runs out under the open is the engine's error: a result would read
  // as a missing file, and the handler would go on in the low-memory state.
  const uint64_t failed = engine_failed_allocations();
  if (kind_ == QB_KIND_PROCESS) {
    uint16_t index = 0;
    bool opened = true;
    if (io_find_process(name, index)) {
      set_io_result(kProcessAlreadyOpen);
    } else if (!io_open_process_words(name, mode_, text_)) {
      opened = false;
    }
    engine_delete(name);
    // The count of failed allocations, compared with the one taken before the open, tells
    // exhausted memory from a process that simply could not start.
    if (!opened) {
      if (engine_failed_allocations() != failed) return memory_ran_out(line_, column_);
      set_io_result(kNotOpened);
    }
    return QBExecStatus::kNormal;
  }
  // A second open of a name closes the first.
  io_close_open_file(name);
  const bool device = kind_ == QB_KIND_DRIVER;
  // Both streams start out null, and a mode that matches no case leaves them so, which the test
  // after the switch treats as a failed open.
  QBOpenFile record;
  record.mode = mode_;
  record.textmode = text_;
  switch (mode_) {
    case QB_OPEN_APPEND:
      record.write = os_open_file(name, "ab", false, device, 0);
      break;
    case QB_OPEN_READ:
      record.read = os_open_file(name, "rb", true, device, 0);
      break;
    case QB_OPEN_WRITE:
      record.write = os_open_file(name, "wb", false, device, 0);
      break;
    case QB_OPEN_UPDATE:
      record.read = os_open_file(name, "r+b", false, device, 0);
      // Update opens one stream and stores it in both fields, so reading and writing share it.
      record.write = record.read;
      break;
    default:
      break;
  }
  if (record.read == nullptr && record.write == nullptr) {
    engine_delete(name);
    if (engine_failed_allocations() != failed) return memory_ran_out(line_, column_);
    // The more exact reason is preferred when the platform left one.
    set_io_result(QBopenfailure != nullptr ? QBopenfailure : kCantOpen);
    return QBExecStatus::kNormal;
  }
  record.name = name;
  if (!io_add_open_file(record)) {
    // In update mode both fields hold the same stream, which must be closed only once. The name
    // was not taken over either, so it is freed as well.
    if (record.write == record.read) record.write = nullptr;
    os_close_file(record.read);
    os_close_file(record.write);
    engine_delete(name);
    if (engine_failed_allocations() != failed) return memory_ran_out(line_, column_);
    set_io_result(kCantOpen);
  }
  return QBExecStatus::kNormal;
}
