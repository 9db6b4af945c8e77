/*
 * Holds the state that parsing, handler calls and the debugger share through plain globals, with
 * its start-up values.
 */
#include "core/script/globals.h"

#include "core/values/variable.h"

bool QBexplicitvariables = false;

QBVariable* QBglobals = nullptr;
QBVariable* QBresult = nullptr;
QBVariable* QBurlresult = nullptr;
QBVariable* QBmsg = nullptr;
QBVariable* QBeach = nullptr;
QBExecPoint* QBdebugpoint = nullptr;
QBExecPoint* QBdebugcontext = nullptr;
QBExecPoint* QBcallpoint = nullptr;
QBHandlerCache* QBcallcache = nullptr;
uint64_t QBhandlerliststamp = 1;

QBMessageTarget* QBdynamiccard = nullptr;
bool QBdynamicpath = false;
QBInterruptCheck QBinterruptcheck = nullptr;
// call_interrupted decrements before it tests, so a start at 0 would wrap to 4294967295 and put
// off the first check by that many calls.
uint32_t QBcallsbeforecheck = kCallsPerInterruptCheck;
bool QBabortall = false;
const char* QBparsestackbase = nullptr;
uint64_t QBparsestackroom = 0;
bool QBmessagepassed = false;
bool QBtracing = false;

// Handlers keep bare pointers to the globals they declared, so none parsed earlier may run after
// this.
void reset_script_globals() {
  QBexplicitvariables = false;
  while (QBglobals != nullptr) {
    QBVariable* next = QBglobals->getNext();
    delete QBglobals;
    QBglobals = next;
  }
  // callWith fetches through QBresult without a null test: it must be set again before the next
  // call.
  QBresult = nullptr;
  QBurlresult = nullptr;
  QBmsg = nullptr;
  QBeach = nullptr;
  QBdebugpoint = nullptr;
  QBdebugcontext = nullptr;
  QBcallpoint = nullptr;
  QBcallcache = nullptr;
  QBdynamiccard = nullptr;
  QBdynamicpath = false;
  QBinterruptcheck = nullptr;
  QBcallsbeforecheck = kCallsPerInterruptCheck;
  QBabortall = false;
  QBparsestackbase = nullptr;
  QBparsestackroom = 0;
  QBmessagepassed = false;
  QBtracing = false;
}
