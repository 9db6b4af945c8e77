// The platform seam on Linux: time, the process id and advice on memory.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/text_copy.h"

namespace {

// The clock runs on the monotonic clock, based on the wall clock at the last sync,
// so that queue times never jump backwards between two syncs.
bool clock_based = false;
int64_t clock_base_wall = 0;  // milliseconds
int64_t clock_base_mono = 0;

int64_t read_clock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + static_cast<int64_t>(ts.tv_nsec / 1000000);
}

}  // namespace

void os_startup() { os_sync_time(); }

uint64_t os_stack_room() {
  // A stack without a limit grows until it meets another mapping: assume a size that
  // is safe on any 64-bit system.
  constexpr uint64_t kUnlimited = uint64_t{1} << 30;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return uint64_t{8} << 20;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kUnlimited) return kUnlimited;
  return static_cast<uint64_t>(limit.rlim_cur);
}

void os_sync_time() {
  clock_base_wall = read_clock(CLOCK_REALTIME);
  clock_base_mono = read_clock(CLOCK_MONOTONIC);
  clock_based = true;
}

int64_t os_milliseconds() {
  if (!clock_based) os_sync_time();
  return clock_base_wall + (read_clock(CLOCK_MONOTONIC) - clock_base_mono);
}

double os_seconds() { return static_cast<double>(os_milliseconds()) / 1000.0; }

uint32_t os_process_id() { return static_cast<uint32_t>(getpid()); }

bool os_process_runs(uint32_t pid) {
  if (pid == 0 || pid > static_cast<uint32_t>(INT32_MAX)) return false;
  // Signal 0 only asks: refused permission still means the process is there.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool os_text_crlf() { return false; }

void os_advise_fill(void* block, size_t size) {
#ifdef MADV_HUGEPAGE
  // Blocks this large come from a mapping of their own, never from the C library's
  // shared heap, so the advice falls on nothing else.
  constexpr size_t kLeast = size_t{32} << 20;
  if (block == nullptr || size < kLeast) return;
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const auto page = static_cast<uintptr_t>(page_size);
  const auto at = reinterpret_cast<uintptr_t>(block);
  const uintptr_t start = (at + page - 1) & ~(page - 1);
  const uintptr_t end = (at + size) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

bool os_stdin_is_terminal() { return isatty(0) == 1; }

char* os_host_name() {
  // A name that fills the buffer may have been cut without its NUL.
  char name[256];
  if (gethostname(name, sizeof name) != 0) return nullptr;
  name[sizeof name - 1] = '\0';
  const size_t length = strlen(name);
  return platform_copy_text(name, length);
}
