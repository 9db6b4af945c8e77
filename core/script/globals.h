// The engine state of the script language: compilation settings, the script
// variables every handler shares and the flags of running handlers.
// reset_script_globals puts it back to its start-up values.
#pragma once

#include <cstdint>

class QBExecPoint;
struct QBHandlerCache;
class QBMessageTarget;
class QBVariable;

// Script compilation.
extern bool QBexplicitvariables;  // the explicitVariables property: undeclared words are errors

// Where the machine stack stood at start-up, and how far from there a parse may still
// nest: past that a parse stops with error 458, leaving the rest of the stack to run
// the deepest statement the parser allows. Null while nothing was measured; then only
// the count of levels bounds a parse.
extern const char* QBparsestackbase;
extern uint64_t QBparsestackroom;

// Script variables.
extern QBVariable* QBglobals;  // owned: the global variables, linked through next, newest first
extern QBVariable* QBresult;   // owned by start-up: the result variable of handlers and commands
extern QBVariable* QBurlresult;  // owned by start-up: the URL result, which "return ... with" sets
extern QBVariable* QBmsg;      // owned by start-up: "msg", the message-box variable
extern QBVariable* QBeach;     // owned by start-up: "each", the element of array operations
extern QBExecPoint* QBdebugpoint;  // borrowed from the running debugdo: its exec point, or null
extern QBExecPoint* QBdebugcontext;  // borrowed: the exec point of the handler the debugger holds, or null
extern QBExecPoint* QBcallpoint;   // borrowed: the exec point of the innermost running handler call
// Borrowed from the call node being sent: where the receivers look first for the
// handler of that call's name, until one of them runs a handler; null otherwise.
extern QBHandlerCache* QBcallcache;
// The stamp the next handler list, or a list that gains a handler, takes. Never reset,
// so that no two versions of any handler lists share a stamp.
extern uint64_t QBhandlerliststamp;

// Running handlers.
extern QBMessageTarget* QBdynamiccard;  // borrowed: the card a dynamic-path card change made current
extern bool QBdynamicpath;              // a handler call started while QBdynamiccard was set
// The user-interrupt question: the layer that reads the user's events installs it
// (engine_connect_layers); null while none is, and then nothing interrupts.
using QBInterruptCheck = bool (*)();
extern QBInterruptCheck QBinterruptcheck;
extern bool QBabortall;       // "exit to top": every running statement list ends
extern bool QBmessagepassed;  // a handler passed the message it was running
// The debugger traces the running handler: its statements and failures are reported.
extern bool QBtracing;

// The script layer's interrupt check: true when the user asked to stop the running script.
inline bool script_interrupted() { return QBinterruptcheck != nullptr && QBinterruptcheck(); }

// Handler calls ask the interrupt check once in this many calls: a press is still
// taken within a fraction of a millisecond of calls, and a call does not pay the look.
constexpr uint32_t kCallsPerInterruptCheck = 1024;
extern uint32_t QBcallsbeforecheck;  // calls left until a call asks the interrupt check
inline bool call_interrupted() {
  if (--QBcallsbeforecheck != 0) [[likely]] return false;
  QBcallsbeforecheck = kCallsPerInterruptCheck;
  return script_interrupted();
}

// Deletes the global variables, forgets the variables start-up owns and the interrupt
// check, and clears the rest.
void reset_script_globals();
