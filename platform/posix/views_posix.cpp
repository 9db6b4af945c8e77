// The SIGBUS handler over mapped views and the table of views it looks in. The main
// thread enters and removes views; the handler only reads the table and marks a view
// as cut, through lock-free atomics.
#include "platform/posix/views_posix.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Views watched at once; a file opened while all are taken is read through its handle.
constexpr size_t kMaxViews = 256;
constexpr uintptr_t kNotCut = UINTPTR_MAX;

struct WatchedView {
  std::atomic<uintptr_t> begin{0};  // 0: a free place
  std::atomic<uintptr_t> end{0};
  std::atomic<uintptr_t> cut{kNotCut};  // offset of the first replaced byte
};

static_assert(std::atomic<uintptr_t>::is_always_lock_free, "the handler reads the table");
static_assert(std::atomic<int>::is_always_lock_free, "the handler counts cuts");

WatchedView views[kMaxViews];
uintptr_t page_size = 0;
bool installed = false;
struct sigaction previous {};

// A fault that is not in a view goes to the handler that was there before; with none,
// the default action ends the process as it would have without this handler.
void pass_on(int signal, siginfo_t* info, void* context) {
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction != nullptr) {
      previous.sa_sigaction(signal, info, context);
      return;
    }
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Pending until the handler returns: a signal that was sent, not a fault, ends the
  // process too.
  raise(signal);
}

// Replaces the view's pages from the faulting one to its end with zero pages; false
// when the address is in no view or the pages could not be replaced.
bool mend_view(uintptr_t at) {
  for (WatchedView& view : views) {
    const uintptr_t begin = view.begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin) continue;
    const uintptr_t end = view.end.load(std::memory_order_acquire);
    if (at >= end) continue;
    const uintptr_t page = at & ~(page_size - 1);
    void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                       MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS, -1, 0);
    if (zeros == MAP_FAILED) return false;
    // The earliest cut counts, and a view is counted once until it is asked about.
    uintptr_t cut = view.cut.load(std::memory_order_relaxed);
    while (page - begin < cut && !view.cut.compare_exchange_weak(cut, page - begin)) {
    }
    if (cut == kNotCut) view_cuts_waiting.fetch_add(1);
    return true;
  }
  return false;
}

void on_bus(int signal, siginfo_t* info, void* context) {
  const int saved = errno;
  // Only a fault of the system has a meaningful address.
  const bool fault = info != nullptr && info->si_code > 0;
  if (!fault || !mend_view(reinterpret_cast<uintptr_t>(info->si_addr))) pass_on(signal, info, context);
  errno = saved;
}

bool install() {
  if (installed) return true;
  const long size = sysconf(_SC_PAGESIZE);
  if (size <= 0) return false;
  page_size = static_cast<uintptr_t>(size);
  struct sigaction action {};
  action.sa_sigaction = on_bus;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  if (sigaction(SIGBUS, &action, &previous) != 0) return false;
  installed = true;
  return true;
}

}  // namespace

// While 0, a reader's question costs a load.
std::atomic<int> view_cuts_waiting{0};

bool view_watch(const char* begin, size_t length) {
  if (begin == nullptr || length == 0 || !install()) return false;
  const auto at = reinterpret_cast<uintptr_t>(begin);
  for (WatchedView& view : views) {
    if (view.begin.load(std::memory_order_relaxed) != 0) continue;
    view.cut.store(kNotCut, std::memory_order_relaxed);
    view.end.store(at + length, std::memory_order_relaxed);
    // Published last: the handler that sees the start sees the rest.
    view.begin.store(at, std::memory_order_release);
    return true;
  }
  return false;
}

size_t view_forget(const char* begin) {
  const auto at = reinterpret_cast<uintptr_t>(begin);
  for (WatchedView& view : views) {
    if (view.begin.load(std::memory_order_relaxed) != at) continue;
    view.begin.store(0, std::memory_order_release);
    if (view.cut.exchange(kNotCut) != kNotCut) view_cuts_waiting.fetch_sub(1);
    return view.end.load(std::memory_order_relaxed) - at;
  }
  return 0;
}

bool view_take_cut(const char* begin, uint64_t& offset) {
  if (!view_cut_waiting()) return false;
  const auto at = reinterpret_cast<uintptr_t>(begin);
  for (WatchedView& view : views) {
    if (view.begin.load(std::memory_order_relaxed) != at) continue;
    const uintptr_t cut = view.cut.exchange(kNotCut);
    if (cut == kNotCut) return false;
    view_cuts_waiting.fetch_sub(1);
    offset = cut;
    return true;
  }
  return false;
}

bool view_zero_to_page_end(const char* begin, size_t length, size_t to) {
  if (to == 0 || to > length || begin[to - 1] != 0) return false;
  // The page of the byte is mapped: the rest of it reads without a fault.
  const size_t page_end = (to + page_size - 1) & ~(page_size - 1);
  const size_t end = page_end < length ? page_end : length;
  for (size_t i = to; i < end; ++i) {
    if (begin[i] != 0) return false;
  }
  return true;
}
