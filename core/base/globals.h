// The engine state of the foundation: the allocator, the error lists and the random
// generator. reset_base_globals puts it back to its start-up values.
#pragma once

#include <cstdint>

class QBError;
class QBObject;

// Allocator.
extern void* QBmemoryreserve;   // owned: first emergency reserve (65,535 bytes)
extern void* QBmemoryreserve2;  // owned: second emergency reserve (16,384 bytes)
extern bool QBlowmemory;        // a reserve was given up since the last main-loop pass
extern const char* QBcmdname;   // borrowed from the command line: the program path
// Called each time a failed allocation gives up the first reserve, so that the error
// lists can report it; starts as error_post_out_of_memory (execution error 1). May be null.
using QBReserveHook = void (*)();
extern QBReserveHook QBreservehook;

// Script errors.
extern QBError QBparseerrors;
extern QBError QBexecerrors;
extern uint16_t QBerrorsuppress;   // while non-zero, no error is recorded
extern QBObject* QBerrorobject;    // borrowed: the object that raised the pending error

// Random numbers: the 48-bit linear congruential generator behind random and "any".
inline constexpr uint16_t QB_RAND_X0 = 0x330E;                          // low word of x after seeding
inline constexpr uint16_t QB_RAND_A[3] = {0xE66D, 0xDEEC, 0x0005};      // multiplier a, low word first
inline constexpr uint16_t QB_RAND_C = 11;                               // addend c
extern int32_t QBrandomseed;  // the randomSeed property
extern uint16_t QBrandx[3];   // generator value x, low word first
extern uint16_t QBranda[3];   // multiplier a, low word first
extern uint16_t QBrandc;      // addend c

// Frees the reserves, empties both error lists, ends any failing allocations of the
// test seam and sets every variable above back to its start-up value.
void reset_base_globals();
