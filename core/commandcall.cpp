/*
 * Parses a command's parameters into a list the call owns and deletes with itself; a failure
 * records error 394.
 */
#include "core/commandcall.h"

#include "core/error.h"
#include "core/globals.h"
#include "core/parameter.h"
#include "core/scriptpoint.h"

QBCommandCall::~QBCommandCall() { QBParameter::deleteList(parameters_); }

int QBCommandCall::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (parseParameters(sp, parameters_) == 0) {
    QBparseerrors.addParse(394, sp);
    return 0;
  }
  return 1;
}
