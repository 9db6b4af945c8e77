// The allocation counter of the benchmarks. A benchmark program is linked with the C
// allocator wrapped (--wrap=malloc, realloc, calloc), so that every block the engine
// allocator asks the system for is counted; global operator new is replaced too, to
// catch any allocation that bypasses it.
#pragma once

#include <cstdint>

// The allocations made since the program started.
uint64_t bench_allocations();
