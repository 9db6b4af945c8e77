// The out-of-memory sweep: a piece of engine work runs again and again, the k-th
// system allocation and every one after it failing on run k (k = 1, 2, ...), until a
// run meets no refused allocation. Every run must end cleanly: no crash, no block
// left behind once the work is undone, and a failure that shows (the work reports it
// and the engine is in its low-memory state); work that reports success despite a
// refusal must have done all of it. A reader of outside data joins the sweep with one
// call of qb_allocation_sweep.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct QBSweepRun {
  uint64_t failFrom = 0;  // the first allocation refused on this run
  bool refused = false;   // the seam refused at least one allocation
  bool succeeded = false;  // what the work reported
};

struct QBSweepSteps {
  // Runs with the seam set; true when the work reports success. It must not call
  // gtest assertions that allocate through the engine.
  std::function<bool()> work;
  // Runs after the seam is off: checks what a run that reported success left (the
  // values it made, the output it wrote). May be empty.
  std::function<void(const QBSweepRun&)> checkSuccess;
  // Runs last, after every check: undoes whatever the work built (objects, global
  // variables, the values of the result, the error lists), so that the allocator
  // holds as many blocks as before the work.
  std::function<void()> undo;
};

// Sweeps `steps`; `what` names the work in failure messages. Returns the number of
// runs, one more than the allocations the whole work makes. Stops, with a failure,
// after `limit` runs.
uint64_t qb_allocation_sweep(const std::string& what, const QBSweepSteps& steps,
                             uint64_t limit = 100000);
