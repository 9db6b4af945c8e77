// The engine allocator's pool for the nodes of compiled scripts. A long script is
// millions of small nodes, each a block of its own; taken from the system one by one,
// every block would carry the C library's header and rounding. The pool hands out
// blocks of 8-byte size classes cut from larger slabs instead, and keeps the freed
// ones for nodes of the same class; a class whose blocks are all back gives its slabs
// back to the system. Every block still goes through the engine allocator's checks:
// the test seams refuse it and engine_live_blocks counts it as one allocation. Under
// the sanitizers every node is a system block of its own, so that they see each one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory.h"

// Nodes up to this size come from the pool; larger ones from engine_malloc.
inline constexpr size_t QB_NODE_POOL_LIMIT = 256;

// A block of `size` bytes for a node, aligned for any node; null when memory ran out.
void* engine_node_new(size_t size);
// Gives back a block of engine_node_new; `size` is the one it was made with.
void engine_node_delete(void* block, size_t size);

// The bytes the pool holds from the system (slabs), for the memory benchmark and tests.
uint64_t engine_node_pool_bytes();

// Base of the script node classes (expressions, statements, chunk terms): new and
// delete go through the node pool; a failed new yields null rather than throwing.
// Delete is given the size of the whole object, so a class deleted through a base
// pointer needs a virtual destructor.
struct QBNodeAllocated {
  static void* operator new(size_t size) noexcept { return engine_node_new(size); }
  static void operator delete(void* block, size_t size) noexcept { engine_node_delete(block, size); }
  // Placement form for objects built in storage the caller already holds.
  static void* operator new(size_t, void* place) noexcept { return place; }
};
