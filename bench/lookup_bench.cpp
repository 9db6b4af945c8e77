// The benchmark of object lookups by id: a stack of n cards with ten controls each
// (card groups), looked up by id from the first card.
//   qb_lookup_bench [cards...]     (1000 10000 when not given)
// Workloads: "card" looks up the current card's own controls, 100,000 times; the
// card's references answer them, so the time per lookup must not grow with the
// stack (the program fails when it grows more than threefold from the smallest size
// to the largest) and no lookup may allocate. "stack" looks up controls of the last
// card, which the stack's index of its controls by id answers, 100,000 times; the
// same limits hold. "remake" times the two lookups after a change of the objects:
// the first walks the stack's controls, the second makes the index again (the
// only lookups that grow with the stack and allocate, the first time).
// Columns: workload, cards, lookups, seconds, nanoseconds per lookup, allocations.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "core/engine/connect.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_services.h"

namespace {

constexpr int kControlsPerCard = 10;
constexpr int kCardLookups = 100000;
constexpr int kStackLookups = 100000;
constexpr int kRemakeLookups = 2;
constexpr double kMostGrowth = 3.0;

struct Built {
  QBStack* stack = nullptr;
  std::vector<uint32_t> first_ids;  // the controls of the first (current) card
  std::vector<uint32_t> last_ids;   // the controls of the last card
};

Built build(int cards) {
  Built built;
  built.stack = new QBStack;
  QBStack& stack = *built.stack;
  QBCard* card = nullptr;
  for (int c = 0; c < cards; ++c) {
    card = new QBCard;
    card->setId(stack.newObjectId());
    stack.appendCard(card);
    std::vector<uint32_t>& ids = c == 0 ? built.first_ids : built.last_ids;
    if (c != 0) ids.clear();
    for (int g = 0; g < kControlsPerCard; ++g) {
      auto* group = new QBGroup;
      group->setId(stack.newObjectId());
      group->setFlag(true, QB_GROUP_CARD_GROUP);
      stack.addControl(group);
      card->addControl(group);
      ids.push_back(group->getId());
    }
  }
  stack.setCurrentCard(stack.getCards());
  return built;
}

struct Timing {
  double seconds = 0;
  uint64_t allocations = 0;
  bool ok = true;
};

Timing time_lookups(QBStack& stack, const std::vector<uint32_t>& ids, int lookups) {
  Timing timing;
  const uint64_t before = bench_allocations();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < lookups; ++i) {
    const uint32_t id = ids[static_cast<size_t>(i) % ids.size()];
    QBObject* found = stack.getObjectById(QB_TYPE_GROUP, id);
    if (found == nullptr || found->getId() != id) timing.ok = false;
  }
  timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing.allocations = bench_allocations() - before;
  return timing;
}

void print(const char* workload, int cards, int lookups, const Timing& timing) {
  printf("%-8s %8d %9d %9.4f %12.1f %12llu\n", workload, cards, lookups, timing.seconds,
         timing.seconds * 1e9 / lookups, static_cast<unsigned long long>(timing.allocations));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    const int cards = atoi(argv[i]);
    if (cards > 0) sizes.push_back(cards);
  }
  if (sizes.empty()) sizes = {1000, 10000};
  engine_connect_layers();
  stack_connect_services();
  printf("%-8s %8s %9s %9s %12s %12s\n", "workload", "cards", "lookups", "seconds", "ns/lookup", "allocations");
  int status = 0;
  std::vector<double> per_card_lookup;
  std::vector<double> per_indexed_lookup;
  for (int cards : sizes) {
    Built built = build(cards);
    // The fastest of a few runs: one run that the machine disturbed would otherwise
    // read as growth.
    Timing card = time_lookups(*built.stack, built.first_ids, kCardLookups);
    for (int run = 1; run < 5; ++run) {
      const Timing again = time_lookups(*built.stack, built.first_ids, kCardLookups);
      if (!again.ok || again.allocations != 0 || again.seconds < card.seconds) card = again;
    }
    print("card", cards, kCardLookups, card);
    // A new id moves the change count of the objects, as any edit does.
    built.stack->getCards()->setId(built.stack->newObjectId());
    const Timing remake = time_lookups(*built.stack, built.last_ids, kRemakeLookups);
    print("remake", cards, kRemakeLookups, remake);
    Timing indexed = time_lookups(*built.stack, built.last_ids, kStackLookups);
    for (int run = 1; run < 5; ++run) {
      const Timing again = time_lookups(*built.stack, built.last_ids, kStackLookups);
      if (!again.ok || again.allocations != 0 || again.seconds < indexed.seconds) indexed = again;
    }
    print("stack", cards, kStackLookups, indexed);
    if (!card.ok || !remake.ok || !indexed.ok) {
      fprintf(stderr, "a lookup found the wrong object\n");
      status = 1;
    }
    if (card.allocations != 0 || indexed.allocations != 0) {
      fprintf(stderr, "lookups answered by the card or the index allocated\n");
      status = 1;
    }
    per_card_lookup.push_back(card.seconds / kCardLookups);
    per_indexed_lookup.push_back(indexed.seconds / kStackLookups);
    delete built.stack;
  }
  if (per_card_lookup.size() >= 2 && per_card_lookup.back() > per_card_lookup.front() * kMostGrowth) {
    fprintf(stderr, "lookups answered by the card grow with the stack: %.1f times\n",
            per_card_lookup.back() / per_card_lookup.front());
    status = 1;
  }
  if (per_indexed_lookup.size() >= 2 && per_indexed_lookup.back() > per_indexed_lookup.front() * kMostGrowth) {
    fprintf(stderr, "lookups answered by the index grow with the stack: %.1f times\n",
            per_indexed_lookup.back() / per_indexed_lookup.front());
    status = 1;
  }
  reset_stack_globals();
  return status;
}
