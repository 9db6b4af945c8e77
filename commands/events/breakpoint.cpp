/*
 * Passes its own line and column to the script debugger.
 */
#include "commands/events/breakpoint.h"

#include "core/script/debug.h"

QBExecStatus QBBreakpoint::exec(QBExecPoint& ep) {
  debug_trace_break(ep, getLine(), getColumn());
  return QBExecStatus::kNormal;
}
