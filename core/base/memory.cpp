#include "core/base/memory.h"

#include <cstdio>
#include <cstdlib>

#include "core/base/globals.h"

namespace {

constexpr size_t kReserveSize = 65535;
constexpr size_t kReserve2Size = 16384;

uint32_t failing_allocations = 0;
uint64_t fail_from = 0;  // 0: off
uint64_t attempts = 0;   // system allocations since fail_from was set
uint64_t fail_at = 0;    // 0: off
uint64_t requests = 0;   // allocations asked of the engine since fail_at was set
uint64_t refused = 0;
uint64_t live_blocks = 0;

bool test_says_fail() {
  if (failing_allocations != 0) {
    --failing_allocations;
    ++refused;
    return true;
  }
  if (fail_from == 0 || ++attempts < fail_from) return false;
  ++refused;
  return true;
}

void report_out_of_memory() {
  fprintf(stderr, "%s: out of memory\n", QBcmdname != nullptr ? QBcmdname : "quillbox");
}

// The one request that engine_fail_allocation_at refuses, its retry included.
bool test_says_fail_request() {
  if (fail_at == 0 || ++requests != fail_at) return false;
  ++refused;
  return true;
}

// One system attempt, then the reserves: the first failure since the last pass of the
// main loop gives up the first reserve and retries once; a later one gives up the
// second and fails.
template <class Attempt>
void* allocate_with_reserves(size_t size, Attempt attempt) {
  const bool refuse_request = test_says_fail_request();
  if (!refuse_request && !test_says_fail()) {
    if (void* block = attempt()) return block;
  }
  if (QBmemoryreserve == nullptr) {
    if (QBmemoryreserve2 != nullptr) {
      free(QBmemoryreserve2);
      QBmemoryreserve2 = nullptr;
    }
    report_out_of_memory();
    return nullptr;
  }
  free(QBmemoryreserve);
  QBmemoryreserve = nullptr;
  if (size > kReserveSize) report_out_of_memory();
  QBlowmemory = true;
  if (QBreservehook != nullptr) QBreservehook();
  if (refuse_request || test_says_fail()) return nullptr;
  return attempt();
}

}  // namespace

void* engine_malloc(size_t size) {
  if (size == 0 || size > QB_MAX_ALLOCATION) return nullptr;
  void* block = allocate_with_reserves(size, [size] { return malloc(size); });
  if (block != nullptr) ++live_blocks;
  return block;
}

void* engine_new(size_t size) {
  // A zero-sized object still needs an address of its own.
  return engine_malloc(size == 0 ? 1 : size);
}

void* engine_realloc(void* block, size_t size) {
  if (block == nullptr) return engine_malloc(size);
  if (size == 0 || size > QB_MAX_ALLOCATION) return nullptr;
  return allocate_with_reserves(size, [block, size] { return realloc(block, size); });
}

void engine_delete(void* block) {
  if (block == nullptr) return;
  --live_blocks;
  free(block);
}

void engine_restore_reserves() {
  if (QBmemoryreserve == nullptr) QBmemoryreserve = malloc(kReserveSize);
  if (QBmemoryreserve2 == nullptr) QBmemoryreserve2 = malloc(kReserve2Size);
  QBlowmemory = false;
}

void engine_release_reserves() {
  free(QBmemoryreserve);
  free(QBmemoryreserve2);
  QBmemoryreserve = nullptr;
  QBmemoryreserve2 = nullptr;
}

void engine_fail_next_allocations(uint32_t count) { failing_allocations = count; }

void engine_fail_allocations_from(uint64_t first) {
  fail_from = first;
  attempts = 0;
  fail_at = 0;
  refused = 0;
}

void engine_fail_allocation_at(uint64_t place) {
  fail_at = place;
  requests = 0;
  fail_from = 0;
  refused = 0;
}

uint64_t engine_refused_allocations() { return refused; }

uint64_t engine_live_blocks() { return live_blocks; }
