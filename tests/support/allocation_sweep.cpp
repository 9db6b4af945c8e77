/*
 * Runs the work against one refused allocation after another, first with all later ones failing
 * too, then, if asked and nothing has failed yet, with one failing alone. Each run sets the
 * allocator's fault seam, does the work, reads what the seam and the low-memory flag say, and
 * turns the seam off before any check or undo. These are engine-wide state, so the reserves are
 * restored before each run and at the end.
 */
#include "support/allocation_sweep.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"

const char* qb_fault_words(QBAllocationFault kind) {
  return kind == QBAllocationFault::kFailOnce ? "failing once at allocation " : "failing from allocation ";
}

namespace {

uint64_t sweep_kind(const std::string& what, const QBSweepSteps& steps, uint64_t limit, QBAllocationFault kind) {
  uint64_t runs = 0;
  for (uint64_t k = 1; k <= limit; ++k) {
    ++runs;
    // Each run starts from a whole allocator: both reserves in place, not low.
    engine_restore_reserves();
    const uint64_t live_before = engine_live_blocks();
    QBSweepRun run;
    run.kind = kind;
    run.failFrom = k;
    if (kind == QBAllocationFault::kFailOnce) {
      engine_fail_allocation_at(k);
    } else {
      engine_fail_allocations_from(k);
    }
    run.succeeded = steps.work();
    run.refused = engine_refused_allocations() != 0;
    const bool low = QBlowmemory;
    engine_fail_allocations_from(0);

    if (!run.refused) {
      EXPECT_TRUE(run.succeeded) << what << ": fails with every allocation granted";
    } else if (!run.succeeded) {
      EXPECT_TRUE(low) << what << ": " << qb_fault_words(kind) << k << " fails without the low-memory state";
    }
    if (run.succeeded && steps.checkSuccess) steps.checkSuccess(run);
    if (steps.undo) steps.undo();
    QBexecerrors.clear();
    EXPECT_EQ(engine_live_blocks(), live_before) << what << ": blocks left behind when " << qb_fault_words(kind) << k;
    // Work of three allocations is refused on runs 1 to 3; run 4 meets no refusal and ends the
    // loop, so 4 is returned.
    if (!run.refused || ::testing::Test::HasFailure()) break;
  }
  EXPECT_LT(runs, limit) << what << ": the sweep did not end, " << qb_fault_words(kind) << "k";
  engine_restore_reserves();
  return runs;
}

}  // namespace

uint64_t qb_allocation_sweep(const std::string& what, const QBSweepSteps& steps, uint64_t limit) {
  const uint64_t runs = sweep_kind(what, steps, limit, QBAllocationFault::kFailFrom);
  if (steps.failOnce && !::testing::Test::HasFailure()) sweep_kind(what, steps, limit, QBAllocationFault::kFailOnce);
  return runs;
}
