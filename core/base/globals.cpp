/*
 * Holds the state that the allocator, the error lists and the random generator share, with a reset
 * that leaves both reserves null until engine_restore_reserves allocates them again.
 */
#include "core/base/globals.h"

#include "core/base/error.h"
#include "core/base/memory.h"

void* QBmemoryreserve = nullptr;
void* QBmemoryreserve2 = nullptr;
bool QBlowmemory = false;
const char* QBcmdname = nullptr;
QBReserveHook QBreservehook = error_post_out_of_memory;

QBError QBparseerrors;
QBError QBexecerrors;
uint16_t QBerrorsuppress = 0;
QBObject* QBerrorobject = nullptr;

int32_t QBrandomseed = 0;
uint16_t QBrandx[3] = {QB_RAND_X0, 0, 0};
uint16_t QBranda[3] = {QB_RAND_A[0], QB_RAND_A[1], QB_RAND_A[2]};
uint16_t QBrandc = QB_RAND_C;

void reset_base_globals() {
  engine_fail_next_allocations(0);
  // Zero here also ends a failure set by engine_fail_allocation_at, since the call clears fail_at
  // too.
  engine_fail_allocations_from(0);
  engine_release_reserves();
  QBlowmemory = false;
  QBcmdname = nullptr;
  QBreservehook = error_post_out_of_memory;

  QBparseerrors.clear();
  QBexecerrors.clear();
  QBerrorsuppress = 0;
  QBerrorobject = nullptr;

  QBrandomseed = 0;
  QBrandx[0] = QB_RAND_X0;
  QBrandx[1] = QBrandx[2] = 0;
  for (int i = 0; i < 3; ++i) QBranda[i] = QB_RAND_A[i];
  QBrandc = QB_RAND_C;
}
