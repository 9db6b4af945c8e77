// The fault driver, beside the allocation sweep (which walks the allocations): a piece
// of work runs once for each place a device fault of one kind can strike (place 0, 1,
// ...), with the fault ended before the run's checks, so that a loop over the places
// of a failure is written once.
#pragma once

#include <cstdint>
#include <functional>

enum class QBFaultKind {
  kDiskFull,    // os_write_file writes `place` more bytes, then fails, and so does every write after
  kWriteError,  // the device takes the first `place` bytes the stream hands it, then fails
};

// Runs `attempt(place)` with the fault set to strike at `place`, then, with the fault
// ended, `check(place)`, for every place below `places`.
void qb_fault_sweep(QBFaultKind kind, uint64_t places, const std::function<void(uint64_t place)>& attempt,
                    const std::function<void(uint64_t place)>& check);
