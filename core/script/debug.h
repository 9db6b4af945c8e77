// The engine's side of the message box and the script debugger.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "core/script/globals.h"

class QBExecPoint;
class QBParameter;
class QBStatement;
class QBVariable;
enum class QBExecStatus : int;

// Shows the exec point's value in the message box. Without a user interface it goes
// to standard output (a number as its text), with a line feed added unless it is
// empty or already ends with one. False when the value could not be written.
bool debug_put_message_box(QBExecPoint& ep);

// The debugger's half, built by the layer that reaches the debugger's stack.
// Whether a debugger is there to take a message from this exec point's handler.
bool debug_ready(QBExecPoint& ep);
// Sends the message with its parameters to the debugger and holds the script until
// the debugger lets it go on. True when a debugger took the message and let the
// script go on; false when there is none, its handler failed or the engine quits.
bool debug_enter(QBExecPoint& ep, const char* message, QBParameter* params);

// Sends the trace message for a position of the running handler: the object's traced
// name, the handler's name, line and column, and with a non-zero code the text of the
// execution errors with that error added (cleared again afterwards). True when the
// debugger took it.
bool debug_send_trace(QBExecPoint& ep, const char* message, uint32_t line, uint32_t column, QBExecError code);

// debug_send_trace with "trace", kept out of line so that the hook below stays small
// in the loops that run statements.
[[gnu::cold]] void debug_trace_line(QBExecPoint& ep, uint32_t line, uint32_t column);

// The trace hooks: nothing but a test of QBtracing while the debugger is off.
inline void debug_trace(QBExecPoint& ep, uint32_t line, uint32_t column) {
  if (QBtracing) [[unlikely]] debug_trace_line(ep, line, column);
}
inline void debug_trace_break(QBExecPoint& ep, uint32_t line, uint32_t column) {
  if (QBtracing) [[unlikely]] debug_send_trace(ep, "traceBreak", line, column, QB_EE_NONE);
}
// Hands a failure to the debugger. True when the failing step is to be tried again:
// a debugger took the failure and is still tracing, and nobody asked to stop.
inline bool debug_trace_error(QBExecPoint& ep, uint32_t line, uint32_t column, QBExecError code) {
  return QBtracing && debug_send_trace(ep, "traceError", line, column, code) && QBtracing && !QBabortall &&
         !script_interrupted();
}
// A statement that failed: while the debugger takes the failure (error `code` at the
// statement) it runs again. Its last status.
[[gnu::cold]] QBExecStatus debug_rerun(QBStatement& statement, QBExecPoint& ep, QBExecError code);

// Tells the debugger that a traced handler stored `value` into the variable: its
// name and the value's text (an array's is empty).
[[gnu::cold]] void debug_update_variable(const QBExecPoint& value, const QBVariable& variable);
inline void debug_trace_store(const QBExecPoint& value, const QBVariable& variable) {
  if (QBtracing) [[unlikely]] debug_update_variable(value, variable);
}

// Tells the debugger that a traced message has finished.
void debug_trace_done(QBExecPoint& ep);
