/*
 * Turns the engine's global tables of open files and processes into text lists in the exec point,
 * one entry a line. The exec point is cleared first, so an empty table gives an empty text, and a
 * failed append ends the walk with an error.
 */
#include "expressions/functions/openfiles.h"

#include <cstdio>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/engine/openfiles.h"
#include "core/values/execpoint.h"

QBEvalStatus QBOpenfiles::eval(QBExecPoint& ep) {
  ep.clear();
  for (uint16_t i = 0; i < QBnopenfiles; ++i) {
    if (!ep.appendWithSeparator(QBString::fromCString(QBopenfiles[i].name), QB_SEPARATOR_LF, i == 0)) {
      QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
      return QBEvalStatus::kError;
    }
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBOpenprocesses::eval(QBExecPoint& ep) {
  // Called before the loop reads QBnprocesses, so the list shows the table as this check leaves
  // it.
  io_check_processes();
  ep.clear();
  bool first = true;
  for (uint16_t i = 0; i < QBnprocesses; ++i) {
    const QBProcess& process = QBprocesses[i];
    char id[16];
    QBString line;
    if (ids_) {
      line = QBString(id, static_cast<uint32_t>(snprintf(id, sizeof id, "%u", process.processid)));
    } else {
      line = QBString::fromCString(process.name);
    }
    if (!ep.appendWithSeparator(line, QB_SEPARATOR_LF, first)) {
      QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
      return QBEvalStatus::kError;
    }
    first = false;
  }
  return QBEvalStatus::kOk;
}
