// The benchmark of card navigation: going to the next card through the engine's
// stack operations (the card chosen by the "next" ordinal, then goCard with its
// close, open and redraw) in an open stack of 1,000 cards on the display without
// windows, with the messages sent along the whole path. It prints the time of a run
// and the allocations each pass added once running (bench/allocation_count.h).
//   qb_navigation_bench [passes] [cards]     (100000 passes, 1000 cards when not given)
// Columns: workload, passes, seconds, allocations, allocations per pass. "go next"
// keeps no history; "go recent" enters each card in the history as the go command
// does, trimmed after each pass as the main loop does.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "allocation_count.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/globals.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

uint64_t parse(const char* text, uint64_t low, uint64_t high, bool& ok) {
  char* end = nullptr;
  const unsigned long long n = strtoull(text, &end, 10);
  if (end == text || *end != '\0' || n < low || n > high) ok = false;
  return n;
}

// Goes to the next card `passes` times; the allocations made meanwhile.
uint64_t go_next(QBStack& stack, uint64_t passes, bool recent) {
  const uint64_t before = bench_allocations();
  for (uint64_t i = 0; i < passes; ++i) {
    QBCard* next = stack.cardByOrdinal(QB_ORDINAL_NEXT, QBString(), QB_TYPE_CARD);
    stack.goCard(next, recent, false);
    if (recent) QBrecentcards.trim();
  }
  return bench_allocations() - before;
}

void run(const char* name, QBStack& stack, uint64_t passes, bool recent) {
  go_next(stack, 1, recent);  // the first pass may set up what later ones reuse
  const auto start = std::chrono::steady_clock::now();
  const uint64_t all = go_next(stack, passes, recent);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double per_pass = static_cast<double>(all) / static_cast<double>(passes);
  printf("%-10s %10llu %10.4f %12llu %12.6f\n", name, static_cast<unsigned long long>(passes), seconds,
         static_cast<unsigned long long>(all), per_pass);
}

}  // namespace

int main(int argc, char** argv) {
  bool ok = true;
  const uint64_t passes = argc > 1 ? parse(argv[1], 1, 100000000ULL, ok) : 100000;
  const uint64_t cards = argc > 2 ? parse(argv[2], 2, 60000, ok) : 1000;
  if (!ok) {
    fprintf(stderr, "usage: %s [passes] [cards from 2 to 60000]\n", argv[0]);
    return 2;
  }
  engine_restore_reserves();
  QBVariable result(QBString::fromCString("result"));
  QBresult = &result;
  QBDisplay headless;
  QBscreen = &headless;
  QBnoui = true;
  {
    QBDispatch dispatcher;
    QBdispatcher = &dispatcher;
    QBStack stack;
    stack.setName("bench");
    stack.setOwner(&dispatcher);
    for (uint64_t i = 0; i < cards; ++i) {
      auto* card = new QBCard;
      if (card == nullptr) return 1;
      card->setId(stack.newObjectId());
      stack.appendCard(card);
    }
    if (!stack.openWindow(stack.getRect(), QB_MODE_AS_STYLE)) return 1;
    printf("%-10s %10s %10s %12s %12s   (%llu cards)\n", "workload", "passes", "seconds", "allocations", "per pass",
           static_cast<unsigned long long>(cards));
    run("go next", stack, passes, false);
    run("go recent", stack, passes, true);
    stack.close();
    QBrecentcards.clear();
    QBdispatcher = nullptr;
  }
  QBscreen = nullptr;
  QBresult = nullptr;
  engine_release_reserves();
  return 0;
}
