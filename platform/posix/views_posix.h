// The watch over mapped views of files. Another program may cut a file the engine has
// mapped; touching a page of the view past the file's new end then raises SIGBUS. The
// handler puts zero pages over the view from the faulting page to its end, so that the
// touch goes on, and marks the view as cut; a reader of a view asks afterwards whether
// its view was cut and keeps only the bytes before the cut.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Watches the view of `length` bytes at `begin` (a fresh mapping, page-aligned); the
// handler is installed with the first view. False when it cannot be watched (every
// place is taken, or the handler could not be installed): the view must not be read.
bool view_watch(const char* begin, size_t length);
// Ends the watch over the view at `begin`; called before it is unmapped. Returns the
// length it was watched with, the length to unmap.
size_t view_forget(const char* begin);
// Views marked cut by the handler and not yet asked about (kept by views_posix.cpp).
extern std::atomic<int> view_cuts_waiting;

// After a reader looked at a view: true when some view was marked cut and not yet
// asked about. A load, no system call.
inline bool view_cut_waiting() {
  // The reader's touches of the view come before the question, as the handler saw them.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return view_cuts_waiting.load(std::memory_order_relaxed) != 0;
}
// True when the view at `begin` was cut since it was last asked, with `offset` the
// first of its bytes that the handler replaced.
bool view_take_cut(const char* begin, uint64_t& offset);
// The byte before offset `to` of the view of `length` bytes at `begin` is zero, and so
// is every byte after it up to the end of its page (or of the view): what the system
// shows past a file's end within its last page.
bool view_zero_to_page_end(const char* begin, size_t length, size_t to);
