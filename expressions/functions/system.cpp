/*
 * Carries script calls to the host system and returns its text or number in the exec point.
 * Functions that touch files or run commands first ask files_refused, which stops them while
 * QBnofiles is set. Two outcomes are kept apart: a parameter that fails or a lack of memory
 * returns kError, while a drive or path the system cannot supply returns kOk with an empty value
 * and a reason in QBresult. Text meant for the system goes through param_text, whose copy frees
 * itself.
 */
#include "expressions/functions/system.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/bytebuilder.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/base/functionids.h"
#include "expressions/base/operands.h"
#include "platform/globals.h"
#include "platform/system.h"

namespace {

using OwnedText = std::unique_ptr<char, void (*)(void*)>;

// An empty text clears QBresult, which is how a success wipes the message of an earlier call.
// Without a QBresult nothing is recorded.
void set_result(const QBString& text) {
  if (QBresult == nullptr) return;
  if (text.length == 0) {
    QBresult->clear(false);
  } else {
    QBresult->setString(text);
  }
}

// A parameter's text, ended by a zero byte for the system (so it ends at its first
// zero byte); null when it cannot be evaluated or memory ran out.
OwnedText param_text(QBExpression& param, QBExecPoint& ep) {
  OwnedText none(nullptr, engine_delete);
  if (param.eval(ep) == QBEvalStatus::kError || !operand_text(ep)) return none;
  // strnlen stops at ep.length, so the value's text need not end in a zero byte, and the empty
  // literal stands in for a null pointer. The bytes a, b, zero, c give n = 2.
  const size_t n = strnlen(ep.text != nullptr ? ep.text : "", ep.length);
  OwnedText text(static_cast<char*>(engine_malloc(n + 1)), engine_delete);
  if (text == nullptr) return none;
  if (n != 0) memcpy(text.get(), ep.text, n);
  text.get()[n] = '\0';
  return text;
}

// Adds the caller's own error code before returning true, so the caller has only to return kError.
bool files_refused(QBExecError code, uint32_t line, uint32_t column) {
  if (!QBnofiles) return false;
  QBexecerrors.addExec(code, line, column);
  return true;
}

}  // namespace

QBEvalStatus QBDiskspace::eval(QBExecPoint& ep) {
  if (files_refused(QB_EE_NO_FILE_ACCESS, line_, column_)) return QBEvalStatus::kError;
  double bytes = 0;
  // A failure leaves an empty value and a result text, so a script can tell it from a full drive,
  // whose value is 0.
  if (!os_disk_space(bytes)) {
    ep.clear();
    set_result("can't get"_qb);
    return QBEvalStatus::kOk;
  }
  set_result(QBString());
  set_number_result(ep, bytes);
  return QBEvalStatus::kOk;
}

QBParseResult QBDrives::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  // "the drives" takes nothing more.
  if (the) return QBParseResult::kOk;
  if (get0or1Param(sp, which_, false) == QBParseResult::kFailed) return parseFailed(sp, drivers_ ? QB_PE_DRIVERNAMES_PARAMS : QB_PE_DRIVES_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBDrives::eval(QBExecPoint& ep) {
  if (files_refused(QB_EE_NO_FILE_ACCESS, line_, column_)) return QBEvalStatus::kError;
  const QBExecError code = drivers_ ? QB_EE_DRIVERNAMES_PARAM : QB_EE_DRIVES_PARAM;
  // The parameter's value is not used, but evaluating it lets its errors and side effects happen.
  if (which_ != nullptr && which_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(code, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.clear();
  // driverNames ends here with an empty text; only drives goes on to ask the system.
  if (drivers_) return QBEvalStatus::kOk;
  QBByteBuilder list;
  if (!os_volumes(list)) {
    set_result("can't get"_qb);
    return QBEvalStatus::kOk;
  }
  if (!ep.copyString(list.text(), list.length())) {
    QBexecerrors.addExec(code, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBPathFunction::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  QBParseError code = QB_PE_SPECIALFOLDERPATH_PARAMS;
  switch (query_) {
    case QBPathQuery::SpecialFolder: break;
    case QBPathQuery::LongPath: code = QB_PE_LONGFILEPATH_PARAMS; break;
    case QBPathQuery::ShortPath: code = QB_PE_SHORTFILEPATH_PARAMS; break;
    case QBPathQuery::Alias: code = QB_PE_ALIASREFERENCE_PARAMS; break;
  }
  if (get1Param(sp, path_, the) == QBParseResult::kFailed) return parseFailed(sp, code);
  return QBParseResult::kOk;
}

// The query picks both the error code and the system call, so a new QBPathQuery needs a case in
// each switch here and in the one in parse.
QBEvalStatus QBPathFunction::eval(QBExecPoint& ep) {
  if (files_refused(QB_EE_NO_FILE_ACCESS, line_, column_)) return QBEvalStatus::kError;
  QBExecError code = QB_EE_SPECIALFOLDERPATH_PARAM;
  switch (query_) {
    case QBPathQuery::SpecialFolder: break;
    case QBPathQuery::LongPath: code = QB_EE_LONGFILEPATH_PARAM; break;
    case QBPathQuery::ShortPath: code = QB_EE_SHORTFILEPATH_PARAM; break;
    case QBPathQuery::Alias: code = QB_EE_ALIASREFERENCE_PARAM; break;
  }
  OwnedText text = param_text(*path_, ep);
  if (text == nullptr) {
    QBexecerrors.addExec(code, line_, column_);
    return QBEvalStatus::kError;
  }
  char* found = nullptr;
  switch (query_) {
    case QBPathQuery::SpecialFolder: found = os_special_folder(text.get()); break;
    case QBPathQuery::LongPath: found = os_long_file_path(text.get()); break;
    case QBPathQuery::ShortPath: found = os_short_file_path(text.get()); break;
    case QBPathQuery::Alias: found = os_resolve_alias(text.get()); break;
  }
  // Takes over the block that the system call returned, so each return below frees it; the block
  // must come from the engine's allocator.
  OwnedText path(found, engine_delete);
  // Cleared before the null test, so a path that was not found leaves an empty value and not the
  // parameter's text.
  ep.clear();
  if (path == nullptr) {
    set_result(query_ == QBPathQuery::SpecialFolder ? "folder not found"_qb : "can't get"_qb);
    return QBEvalStatus::kOk;
  }
  if (!ep.copyString(path.get(), static_cast<uint32_t>(strlen(path.get())))) {
    QBexecerrors.addExec(code, line_, column_);
    return QBEvalStatus::kError;
  }
  set_result(QBString());
  return QBEvalStatus::kOk;
}

QBEvalStatus QBAlternatelanguages::eval(QBExecPoint& ep) {
  ep.clear();
  return QBEvalStatus::kOk;
}

QBParseResult QBShell::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, command_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_SHELL_PARAMS);
  return QBParseResult::kOk;
}

// param_text copies the command out of ep, which is then free to receive the output. A command
// that ran and failed still returns kOk, with its output as the value and its exit status in the
// result. Any status but Ran, or output that cannot be copied, is an error.
QBEvalStatus QBShell::eval(QBExecPoint& ep) {
  if (files_refused(QB_EE_SHELL_NO_FILES, line_, column_)) return QBEvalStatus::kError;
  OwnedText command = param_text(*command_, ep);
  if (command == nullptr) {
    QBexecerrors.addExec(QB_EE_SHELL_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  QBByteBuilder output;
  int32_t status = 0;
  if (os_shell(command.get(), output, status) != QBShellStatus::Ran ||
      !ep.copyString(output.text(), output.length())) {
    QBexecerrors.addExec(QB_EE_SHELL_COMMAND, line_, column_);
    return QBEvalStatus::kError;
  }
  // Sixteen bytes hold the longest int32_t, -2147483648, with its zero byte. Status 0 gives n = 0,
  // which clears the result; status 2 puts "2" there.
  char code[16];
  const int n = status != 0 ? snprintf(code, sizeof code, "%d", static_cast<int>(status)) : 0;
  set_result(QBString(code, static_cast<uint32_t>(n)));
  return QBEvalStatus::kOk;
}

QBParseResult QBMcisendstring::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, command_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_MCISENDSTRING_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBMcisendstring::eval(QBExecPoint& ep) {
  // Its commands open, record and save files.
  if (files_refused(QB_EE_NO_FILE_ACCESS, line_, column_)) return QBEvalStatus::kError;
  // Evaluated for its errors and side effects alone; the value is dropped and the answer is the
  // same for each command.
  if (command_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_MCISENDSTRING_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.clear();
  set_result("The specified device is not open or is not recognized by MCI."_qb);
  return QBEvalStatus::kOk;
}

QBParseResult QBResourceFunction::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  // Three parameters is the default for the ids without a case of their own. The upper bound must
  // stay within QB_MAX_PARAMS, the size of params_.
  uint16_t least = 3, most = 3;
  switch (id_) {
    case QB_FN_COPYRESOURCE: least = 4; most = 5; type_index_ = 2; break;
    case QB_FN_GETRESOURCES: least = 1; most = 2; break;
    case QB_FN_SETRESOURCE: least = most = 6; break;
    default: break;
  }
  // Some slots may already be filled when the count turns out wrong, so they are emptied before
  // the failure is reported.
  if (getParams(sp, params_, count_) == QBParseResult::kFailed || count_ < least || count_ > most) {
    for (Param& param : params_) param.reset();
    return parseFailed(sp, QB_PE_RESOURCE_PARAMS);
  }
  return QBParseResult::kOk;
}

QBEvalStatus QBResourceFunction::eval(QBExecPoint& ep) {
  if (files_refused(QB_EE_RESOURCE_NO_FILES, line_, column_)) return QBEvalStatus::kError;
  bool names_empty = true;  // setResource: the id and the name
  // The type must be exactly 4 bytes, such as "ICON". With a single parameter getResources never
  // reaches index 1, so no type is checked.
  for (uint16_t i = 0; i < count_; ++i) {
    if (params_[i]->eval(ep) == QBEvalStatus::kError || !operand_text(ep) || (i == type_index_ && ep.length != 4)) {
      QBexecerrors.addExec(QB_EE_RESOURCE_PARAM, line_, column_);
      return QBEvalStatus::kError;
    }
    // One of the two is enough: an empty id with the name "logo" passes, while both empty is an
    // error after the loop.
    if (id_ == QB_FN_SETRESOURCE && (i == 2 || i == 3) && ep.length != 0) names_empty = false;
  }
  if (id_ == QB_FN_SETRESOURCE && names_empty) {
    QBexecerrors.addExec(QB_EE_RESOURCE_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.clear();
  set_result("not supported"_qb);
  return QBEvalStatus::kOk;
}
