/*
 * Puts values on standard output when there is no user interface, and turns events of a running
 * script into messages for the debugger. The senders first ask debug_ready, and those with
 * parameters build a list of copies, pass it to debug_enter and free it once that returns. A copy
 * that fails drops the message.
 */
#include "core/script/debug.h"

#include <cstdio>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"

#include "core/display/globals.h"
#include "core/script/handler.h"
#include "core/script/parameter.h"
#include "core/script/statement.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

bool debug_put_message_box(QBExecPoint& ep) {
  // The message box of a user interface is a stack, which has no fields to show
  // text in yet.
  if (!QBnoui) return true;
  // Converts in place, so the kind is read again below. A value that is neither number nor text,
  // such as an array, counts as length 0 and succeeds without output.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  const bool has_text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH;
  const uint32_t length = has_text ? ep.length : 0;
  if (length == 0) return true;
  if (fwrite(ep.text, 1, length, stdout) != length) return false;
  // The length is at least 1 here, so length - 1 is a valid index: for "ab" text[1] is 'b' and a
  // line feed is added.
  if (ep.text[length - 1] != '\n' && fputc('\n', stdout) == EOF) return false;
  return true;
}

namespace {

// A parameter holding its own copy of the text, which may change while the debugger
// runs (the error list's text does).
bool append_copied_text(QBParameterList& list, const QBString& text) {
  std::unique_ptr<QBParameter> param(new QBParameter);
  QBExecPoint copy;
  if (!copy.copyString(text.sptr, text.length) || !param->setValue(copy)) return false;
  list.append(std::move(param));
  return true;
}

void append_number(QBParameterList& list, uint32_t value) {
  std::unique_ptr<QBParameter> param(new QBParameter);
  param->setNumber(value);
  list.append(std::move(param));
}

}  // namespace

bool debug_send_trace(QBExecPoint& ep, const char* message, uint32_t line, uint32_t column, QBExecError code) {
  if (!debug_ready(ep)) return false;
  QBParameterList list;
  const QBString handler_name = ep.handler != nullptr ? ep.handler->getName() : QBString();
  if (!append_copied_text(list, QBString::fromCString(ep.tracedName)) || !append_copied_text(list, handler_name)) {
    return false;
  }
  append_number(list, line);
  append_number(list, column);
  if (code != 0) {
    QBexecerrors.addExec(code, line, column);
    if (!append_copied_text(list, QBexecerrors.getText())) return false;
  }
  // After release the list no longer owns the chain, so no return may come before deleteList.
  QBParameter* params = list.release();
  const bool taken = debug_enter(ep, message, params);
  QBParameter::deleteList(params);
  if (code != 0) QBexecerrors.clear();
  return taken;
}

void debug_trace_line(QBExecPoint& ep, uint32_t line, uint32_t column) {
  debug_send_trace(ep, "trace", line, column, QB_EE_NONE);
}

void debug_update_variable(const QBExecPoint& value, const QBVariable& variable) {
  // The debugger's card is found from the stored value's object, which is the running
  // handler's.
  QBExecPoint ep;
  // The value is const, while debug_ready and debug_enter take an exec point they may change, so a
  // second one carries its settings.
  ep.settingsFrom(value);
  if (!debug_ready(ep)) return;
  QBParameterList list;
  if (!append_copied_text(list, variable.getName())) return;
  std::unique_ptr<QBParameter> param(new QBParameter);
  if (value.kind == QB_VALUE_ARRAY) {
    if (!ep.copyString("", 0) || !param->setValue(ep)) return;
  } else if (!param->setValue(value)) {
    return;
  }
  list.append(std::move(param));
  QBParameter* params = list.release();
  debug_enter(ep, "updateVariable", params);
  QBParameter::deleteList(params);
}

void debug_trace_done(QBExecPoint& ep) {
  if (debug_ready(ep)) debug_enter(ep, "traceDone", nullptr);
}

QBExecStatus debug_rerun(QBStatement& statement, QBExecPoint& ep, QBExecError code) {
  QBExecStatus status = QBExecStatus::kError;
  // Starting from kError asks the debugger before the first new run; if it declines, kError goes
  // back and nothing runs. Any other status ends the loop and is returned.
  while (status == QBExecStatus::kError && debug_trace_error(ep, statement.getLine(), statement.getColumn(), code)) {
    status = statement.exec(ep);
  }
  return status;
}
