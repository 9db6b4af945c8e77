// The engine state of the platform layer. reset_platform_globals puts it back to its
// start-up values.
#pragma once

extern bool QBusemmap;              // read-only files may be memory-mapped (cleared by -m/-mmap)
extern bool QBlowresolutiontimers;  // the lowResolutionTimers property: no 1 ms clock re-basing

void reset_platform_globals();
