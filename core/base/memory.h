// The engine allocator: every engine object and buffer comes from here, so that
// running out of memory turns into execution error 1 instead of a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// Blocks larger than this are refused: stored sizes are 32-bit.
inline constexpr uint64_t QB_MAX_ALLOCATION = UINT32_MAX;

void* engine_malloc(size_t size);
void* engine_new(size_t size);
// Grows or shrinks a block from engine_malloc; on failure the old block stays valid.
void* engine_realloc(void* block, size_t size);
void engine_delete(void* block);

// Creates the two emergency reserves when missing and clears QBlowmemory; start-up
// and the end of every pass of the main loop call it.
void engine_restore_reserves();
// Gives up both reserves (shutdown).
void engine_release_reserves();

// Test seams. The next `count` system allocations fail as if the system had no memory.
void engine_fail_next_allocations(uint32_t count);
// From the `first`-th system allocation after this call on (1: the very next one),
// every one fails; 0 ends the failing. Both seams count what they refuse.
void engine_fail_allocations_from(uint64_t first);
// The `place`-th allocation asked of the engine after this call (1: the very next one)
// fails, its retry after the reserve too, and every other one is granted; 0 ends the
// failing, and engine_fail_allocations_from ends it too.
void engine_fail_allocation_at(uint64_t place);
// The allocations refused since the last engine_fail_allocations_from or
// engine_fail_allocation_at.
uint64_t engine_refused_allocations();
// The blocks handed out and not yet given back, so that a test can tell that a piece
// of work left nothing behind.
uint64_t engine_live_blocks();
// How many allocations have come back empty since start-up: work that sets errors
// aside (a sort key, say) can tell that memory ran out under it.
uint64_t engine_failed_allocations();

// Base of engine classes that are not list elements: new and delete go through the
// engine allocator, and a failed new yields null rather than throwing.
struct QBAllocated {
  static void* operator new(size_t size) noexcept { return engine_new(size); }
  static void* operator new[](size_t size) noexcept { return engine_new(size); }
  static void operator delete(void* block) noexcept { engine_delete(block); }
  static void operator delete[](void* block) noexcept { engine_delete(block); }
  // Placement form for objects built in storage the caller already holds.
  static void* operator new(size_t, void* place) noexcept { return place; }
};

// Allocates room for `count` elements of T, refusing a product that does not fit.
template <class T>
T* engine_alloc_array(uint64_t count) {
  if (count == 0 || count > QB_MAX_ALLOCATION / sizeof(T)) return nullptr;
  return static_cast<T*>(engine_malloc(static_cast<size_t>(count * sizeof(T))));
}

// Makes a T through its class's engine new (QBAllocated, or a list element's), which
// answers null when memory ran out, and hands it over owned; null then.
template <class T, class... Args>
std::unique_ptr<T> qb_new(Args&&... args) {
  static_assert(noexcept(T::operator new(sizeof(T))), "qb_new needs a class whose new answers null");
  return std::unique_ptr<T>(new T(std::forward<Args>(args)...));
}

// Gives a block of engine_malloc (or engine_new storage without a destructor to run) back.
struct QBEngineFree {
  void operator()(void* block) const noexcept { engine_delete(block); }
};

// An owned engine block of T (a buffer from engine_malloc or engine_alloc_array).
template <class T>
using QBOwnedBlock = std::unique_ptr<T, QBEngineFree>;

// An owned NUL-terminated text in an engine block, as util_clone_cstring and
// util_clone_text make them; null stands for no text.
using QBOwnedText = QBOwnedBlock<char>;

// engine_realloc for an owned block: on success the block holds the grown (or shrunk)
// storage, on failure it keeps the old one and false comes back.
template <class T>
bool engine_realloc_block(QBOwnedBlock<T>& block, size_t size) {
  T* grown = static_cast<T*>(engine_realloc(block.get(), size));
  if (grown == nullptr) return false;
  (void)block.release();  // engine_realloc gave the old block up
  block.reset(grown);
  return true;
}
