// The out-of-memory sweep: a piece of engine work runs again and again, with the
// allocations failing on run k (k = 1, 2, ...) as each kind of fault has it, until a
// run meets no refused allocation. Every run must end cleanly: no crash, no block
// left behind once the work is undone, and a failure that shows (the work reports it
// and the engine is in its low-memory state); work that reports success despite a
// refusal must have done all of it. A reader of outside data joins the sweep with one
// call of qb_allocation_sweep, which sweeps every kind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The kinds of fault the sweep walks.
enum class QBAllocationFault {
  kFailFrom,  // the k-th system allocation and every one after it fail
  kFailOnce,  // the k-th allocation asked of the engine fails, and no other: the work may go on
};

struct QBSweepRun {
  QBAllocationFault kind = QBAllocationFault::kFailFrom;
  uint64_t failFrom = 0;  // the first allocation refused on this run (the only one, failing once)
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
  // Also sweeps with one allocation failing alone (kFailOnce).
  bool failOnce = true;
};

// The words of failure messages before a run's k: "failing once at allocation " or
// "failing from allocation ".
const char* qb_fault_words(QBAllocationFault kind);

// Sweeps `steps` with each kind of fault it asks for; `what` names the work in failure
// messages. The execution error that giving up a reserve posts is cleared after the
// undo: a run that goes on after one failure holds it.
// Returns the number of runs failing from the k-th allocation, one more than the
// system allocations the whole work makes. Stops a kind, with a failure, after
// `limit` runs.
uint64_t qb_allocation_sweep(const std::string& what, const QBSweepSteps& steps,
                             uint64_t limit = 100000);
