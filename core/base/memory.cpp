#include "core/base/memory.h"

#include <cstdio>
#include <cstdlib>

#include "core/base/globals.h"
#include "core/base/nodememory.h"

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
uint64_t failed = 0;     // allocations answered with null, since start-up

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
    ++failed;
    return nullptr;
  }
  free(QBmemoryreserve);
  QBmemoryreserve = nullptr;
  if (size > kReserveSize) report_out_of_memory();
  QBlowmemory = true;
  if (QBreservehook != nullptr) QBreservehook();
  if (refuse_request || test_says_fail()) {
    ++failed;
    return nullptr;
  }
  void* block = attempt();
  if (block == nullptr) ++failed;
  return block;
}

// The node pool. Under AddressSanitizer every node is a system block of its own, so
// that a node used after its delete or never deleted is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kNodePool = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kNodePool = false;
#else
constexpr bool kNodePool = true;
#endif
#else
constexpr bool kNodePool = true;
#endif

constexpr size_t kNodeGrain = 8;
constexpr size_t kNodeClasses = QB_NODE_POOL_LIMIT / kNodeGrain;
// A class's first slab is small, so that a short script costs little; each next one
// is twice the last, up to the largest.
constexpr size_t kFirstSlab = 1024;
constexpr size_t kLargestSlab = 65536;

// The start of a slab, linking the slabs of its class; the blocks follow it.
struct alignas(16) NodeSlab {
  NodeSlab* next;
};
// A block given back, in its class's free list.
struct FreeNode {
  FreeNode* next;
};

struct NodeClass {
  FreeNode* free = nullptr;   // blocks given back
  char* uncut = nullptr;      // the rest of the newest slab, not handed out yet
  char* uncut_end = nullptr;
  NodeSlab* slabs = nullptr;  // owned: every slab of the class
  uint64_t live = 0;          // blocks handed out and not given back
  uint64_t slab_bytes = 0;    // the size of all its slabs
  size_t next_slab = kFirstSlab;
};

NodeClass node_classes[kNodeClasses];
uint64_t node_pool_bytes = 0;

size_t node_class_of(size_t size) { return size == 0 ? 0 : (size - 1) / kNodeGrain; }

// A block of the class: one given back, or the next of the newest slab, or the first
// of a new slab; null when the system has no memory for a slab.
void* take_node(NodeClass& node_class, size_t block_size) {
  if (FreeNode* node = node_class.free) {
    node_class.free = node->next;
    return node;
  }
  if (static_cast<size_t>(node_class.uncut_end - node_class.uncut) < block_size) {
    const size_t slab_size = node_class.next_slab;
    auto* slab = static_cast<NodeSlab*>(malloc(slab_size));
    if (slab == nullptr) return nullptr;
    slab->next = node_class.slabs;
    node_class.slabs = slab;
    node_class.slab_bytes += slab_size;
    node_pool_bytes += slab_size;
    node_class.uncut = reinterpret_cast<char*>(slab) + sizeof(NodeSlab);
    node_class.uncut_end = reinterpret_cast<char*>(slab) + slab_size;
    if (node_class.next_slab < kLargestSlab) node_class.next_slab *= 2;
  }
  void* block = node_class.uncut;
  node_class.uncut += block_size;
  return block;
}

// Every block of the class is back: its slabs go back to the system.
void release_node_class(NodeClass& node_class) {
  NodeSlab* slab = node_class.slabs;
  while (slab != nullptr) {
    NodeSlab* next = slab->next;
    free(slab);
    slab = next;
  }
  node_pool_bytes -= node_class.slab_bytes;
  node_class = NodeClass{};
}

}  // namespace

void* engine_node_new(size_t size) {
  if (!kNodePool || size > QB_NODE_POOL_LIMIT) return engine_new(size);
  const size_t index = node_class_of(size);
  NodeClass& node_class = node_classes[index];
  const size_t block_size = (index + 1) * kNodeGrain;
  void* block = allocate_with_reserves(block_size, [&node_class, block_size] { return take_node(node_class, block_size); });
  if (block != nullptr) {
    ++live_blocks;
    ++node_class.live;
  }
  return block;
}

void engine_node_delete(void* block, size_t size) {
  if (block == nullptr) return;
  if (!kNodePool || size > QB_NODE_POOL_LIMIT) {
    engine_delete(block);
    return;
  }
  NodeClass& node_class = node_classes[node_class_of(size)];
  auto* node = static_cast<FreeNode*>(block);
  node->next = node_class.free;
  node_class.free = node;
  --live_blocks;
  if (--node_class.live == 0) release_node_class(node_class);
}

uint64_t engine_node_pool_bytes() { return node_pool_bytes; }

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

uint64_t engine_failed_allocations() { return failed; }
