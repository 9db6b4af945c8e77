// The engine state of the script engine core, in one place.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/qbstring.h"

class QBObject;

// Text constants.
inline constexpr QBString QBtruestring{"true", 4};
inline constexpr QBString QBfalsestring{"false", 5};
inline constexpr QBString QBemptystring{"", 0};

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
