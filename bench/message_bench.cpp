// The benchmark of the engine's event work: delivering due messages from the queue
// of pending messages (an object's "idle" ticks, each of which runs its handler and
// queues the next) and stepping moving objects, both under a virtual clock. It
// prints the time of a run and the allocations each pass added once running, which
// must be 0 (bench/allocation_count.h counts them).
//   qb_message_bench [passes]     (1000000 when not given)
// Columns: workload, passes, seconds, allocations, allocations per pass.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "allocation_count.h"
#include "core/base/memory.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/script/globals.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/moves.h"
#include "objects/base/object.h"

namespace {

double virtual_now = 0;
double virtual_clock() { return virtual_now; }

// A card-like owner and the object that receives the work.
struct Tree {
  QBObject owner;
  QBObject object;
  Tree() {
    object.setOwner(&owner);
    object.setName("bench");
  }
};

// Passes of the queue's loop, each delivering one "idle" tick to the object's idle
// handler, which queues the next. The handler is empty: what its statements cost is
// the interpreter's, measured by qb_engine_bench.
uint64_t idle_passes(uint64_t passes) {
  Tree tree;
  tree.object.setScript("on idle\nend idle\n");
  tree.object.compileScript(true);
  QBidleinterval = 1000;
  QBpending.addMessage(&tree.object, QB_MESSAGE_IDLE, 0);
  const uint64_t before = bench_allocations();
  for (uint64_t i = 0; i < passes; ++i) {
    double now = virtual_now;
    double next = now + 60;
    QBpending.dispatchPending(now, next, true);
    virtual_now += 1;
  }
  const uint64_t made = bench_allocations() - before;
  QBpending.clear();
  return made;
}

// Passes of the queue's loop, each stepping one move along a long path.
uint64_t move_passes(uint64_t passes) {
  Tree tree;
  QBRectangle rect;
  util_set_rect(rect, 0, 0, 20, 10);
  tree.object.setRect(rect);
  QBPoint* path = engine_alloc_array<QBPoint>(3);
  path[0] = {0, 0};
  path[1] = {30000, 0};
  path[2] = {30000, 30000};
  double duration = static_cast<double>(passes) + 10;
  QBmoves.addMove(&tree.object, path, 3, duration, false);
  const uint64_t before = bench_allocations();
  for (uint64_t i = 0; i < passes; ++i) {
    virtual_now += 1;
    double now = virtual_now;
    double next = now + 60;
    QBpending.dispatchPending(now, next, true);
  }
  const uint64_t made = bench_allocations() - before;
  QBmoves.clear();
  return made;
}

bool run(const char* name, uint64_t (*work)(uint64_t), uint64_t passes) {
  const uint64_t once = work(1);
  const auto start = std::chrono::steady_clock::now();
  const uint64_t all = work(passes);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const uint64_t added = all > once ? all - once : 0;
  printf("%-8s %10llu %10.4f %12llu %12.6f\n", name, static_cast<unsigned long long>(passes), seconds,
         static_cast<unsigned long long>(all), static_cast<double>(added) / static_cast<double>(passes - 1));
  return added == 0;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t passes = 1000000;
  if (argc > 1) {
    char* end = nullptr;
    const unsigned long long n = strtoull(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || n < 2 || n > 10000000ULL) {
      fprintf(stderr, "usage: %s [passes from 2 to 10000000]\n", argv[0]);
      return 2;
    }
    passes = n;
  }
  engine_restore_reserves();
  QBVariable result(QBString::fromCString("result"));
  QBresult = &result;
  QBpending.setClock(virtual_clock);
  virtual_now = 1000;
  printf("%-8s %10s %10s %12s %12s\n", "workload", "passes", "seconds", "allocations", "per pass");
  bool ok = run("idle", idle_passes, passes);
  ok = run("move", move_passes, passes) && ok;
  QBresult = nullptr;
  engine_release_reserves();
  return ok ? 0 : 1;
}
