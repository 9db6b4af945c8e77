// The engine state of the script engine core, in one place.
#pragma once

#include <cstdint>

#include "core/base/error.h"
#include "core/base/qbstring.h"

class QBDisplay;
class QBExecPoint;
class QBObject;
class QBVariable;

// Text constants.
inline constexpr QBString QBtruestring{"true", 4};
inline constexpr QBString QBfalsestring{"false", 5};
inline constexpr QBString QBemptystring{"", 0};
// The number of a value that has only a text form: the largest finite double.
inline constexpr double QBnonumber = 1.7976931348623157e308;

// Allocator.
extern void* QBmemoryreserve;   // owned: first emergency reserve (65,535 bytes)
extern void* QBmemoryreserve2;  // owned: second emergency reserve (16,384 bytes)
extern bool QBlowmemory;        // a reserve was given up since the last main-loop pass
extern const char* QBcmdname;   // borrowed from the command line: the program path

// Script errors.
extern QBError QBparseerrors;
extern QBError QBexecerrors;
extern uint16_t QBerrorsuppress;   // while non-zero, no error is recorded
extern QBObject* QBerrorobject;    // borrowed: the object that raised the pending error

// Script compilation.
extern bool QBexplicitvariables;  // the explicitVariables property: undeclared words are errors

// Script variables.
extern QBVariable* QBglobals;  // owned: the global variables, linked through next, newest first
extern QBVariable* QBresult;   // owned by start-up: the result variable of handlers and commands
extern QBVariable* QBurlresult;  // owned by start-up: the URL result, which "return ... with" sets
extern QBVariable* QBmsg;      // owned by start-up: "msg", the message-box variable
extern QBVariable* QBeach;     // owned by start-up: "each", the element of array operations
extern QBExecPoint* QBdebugpoint;  // borrowed from the running debugdo: its exec point, or null
extern QBExecPoint* QBcallpoint;   // borrowed: the exec point of the innermost running handler call

// Running handlers.
extern bool QBabortall;       // "exit to top": every running statement list ends
extern bool QBmessagepassed;  // a handler passed the message it was running

// Files.
extern bool QBusemmap;         // read-only files may be memory-mapped (cleared by -m/-mmap)
extern const char* QBfilekey;  // borrowed from the stack being read or written: the key
                               // text of a protected stack, null otherwise
extern bool QBmacfile;         // the stack file being read was written on a Macintosh

// Random numbers: the 48-bit linear congruential generator behind random and "any".
extern int32_t QBrandomseed;  // the randomSeed property
extern uint16_t QBrandx[3];   // generator value x, low word first
extern uint16_t QBranda[3];   // multiplier a, low word first
extern uint16_t QBrandc;      // addend c

// Geometry.
extern int16_t QBsinetable[10][2];  // quarter circle in steps of pi/20: [i][0] sine, [i][1] cosine part
extern bool QBgrid;                 // the grid property
extern uint16_t QBgridsize;         // the gridSize property

// Time.
extern bool QBlowresolutiontimers;  // the lowResolutionTimers property: no 1 ms clock re-basing

// Display.
extern QBDisplay* QBscreen;      // owned by start-up: the display (headless without a user interface)
extern QBDisplay* QBprinter;     // owned by start-up: the display that draws onto the printer
extern uint8_t QBmodifierstate;  // modifier keys of the last event: shift 1, control 2, alt 4, caps lock 0x80
extern uint16_t QBlookandfeel;   // the look: 1 Appearance Manager, 2 Motif, 4 Macintosh, 5 Windows 95

// Text utilities.
extern char* QBstrtokrest;  // borrowed from the caller's text: where util_strtok goes on
