// The engine's loop benchmark: compiles handlers whose counted repeat loop runs a
// simple arithmetic statement, runs each, and prints the fastest of three runs, the
// allocations the engine made in a run, and those each pass added. The program is
// linked with the C allocator wrapped (--wrap=malloc, realloc, calloc), so that every
// block the engine allocator asks the system for is counted; global operator new is
// replaced here to catch any allocation that bypasses it.
//   qb_engine_bench [passes]     (1000000 when not given)
// Columns: workload, passes, seconds, allocations, allocations per pass.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/values/variable.h"

namespace {

uint64_t allocations = 0;

}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_realloc(void* block, size_t size);
void* __real_calloc(size_t count, size_t size);

void* __wrap_malloc(size_t size) {
  ++allocations;
  return __real_malloc(size);
}
void* __wrap_realloc(void* block, size_t size) {
  ++allocations;
  return __real_realloc(block, size);
}
void* __wrap_calloc(size_t count, size_t size) {
  ++allocations;
  return __real_calloc(count, size);
}
}

void* operator new(size_t size) {
  ++allocations;
  if (void* block = __real_malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }

namespace {

// One workload: a handler "bench" whose loop body is the statement.
struct Workload {
  const char* name;
  const char* before;    // the statement before the loop
  const char* body;      // the statement run at every pass
  const char* after;     // the statement after the loop
  bool checkResult;      // the handler returns 2 * (1 + 2 + ... + passes)
};

const Workload kWorkloads[] = {
    {"if", "get 0", "if i * 2 + 1 < 0 then exit repeat", "return it", false},
    {"get", "get 0", "get it + i * 2", "return it", true},
};

// Runs done of each workload; the fastest counts.
constexpr int kRuns = 3;

std::string text_of(const QBString& s) { return std::string(s.sptr != nullptr ? s.sptr : "", s.length); }

std::string value_text(QBVariable& variable) {
  QBExecPoint ep;
  variable.fetch(ep, false);
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return std::string(ep.text != nullptr ? ep.text : "", ep.length);
}

struct Measure {
  double seconds = 0;        // the fastest run
  uint64_t allocations = 0;  // the most any run made
};

// Compiles the workload for that many passes and runs it kRuns times; false after
// an error (reported).
bool measure(const Workload& work, uint64_t passes, Measure& out) {
  char script[512];
  snprintf(script, sizeof script,
           "on bench\n  %s\n  repeat with i = 1 to %llu\n    %s\n  end repeat\n  %s\nend bench\n",
           work.before, static_cast<unsigned long long>(passes), work.body, work.after);
  QBHandlerlist handlers;
  QBparseerrors.clear();
  QBexecerrors.clear();
  if (handlers.parse(nullptr, script) != 1) {
    fprintf(stderr, "%s: the script does not compile: %s\n", work.name,
            text_of(QBparseerrors.getText()).c_str());
    return false;
  }
  QBHandler* handler = nullptr;
  if (handlers.findHandler(QB_HANDLER_MESSAGE, QBString::fromCString("bench"), handler) != 1) {
    fprintf(stderr, "%s: no handler bench\n", work.name);
    return false;
  }
  for (int i = 0; i < kRuns; ++i) {
    QBVariable result(QBString::fromCString("result"));
    QBresult = &result;
    QBExecPoint ep;
    ep.handlerList = &handlers;
    ep.handler = handler;
    const uint64_t before = allocations;
    const auto start = std::chrono::steady_clock::now();
    const int status = handler->exec(ep, nullptr);
    const auto end = std::chrono::steady_clock::now();
    const uint64_t made = allocations - before;
    QBresult = nullptr;
    if (status != 1) {
      fprintf(stderr, "%s: the handler failed: %s\n", work.name, text_of(QBexecerrors.getText()).c_str());
      return false;
    }
    if (work.checkResult) {
      const std::string expected = std::to_string(passes * (passes + 1));
      const std::string got = value_text(result);
      if (got != expected) {
        fprintf(stderr, "%s: the result is %s, not %s\n", work.name, got.c_str(), expected.c_str());
        return false;
      }
    }
    const double seconds = std::chrono::duration<double>(end - start).count();
    if (i == 0 || seconds < out.seconds) out.seconds = seconds;
    if (made > out.allocations) out.allocations = made;
  }
  return true;
}

// Measures the workload with one pass and with `passes`: the allocations the
// passes after the first add, per pass, are what the loop itself costs (the call's
// frame and first buffers are made once).
bool run(const Workload& work, uint64_t passes) {
  Measure once, all;
  if (!measure(work, 1, once) || !measure(work, passes, all)) return false;
  const uint64_t added = all.allocations > once.allocations ? all.allocations - once.allocations : 0;
  printf("%-8s %10llu %10.4f %12llu %12.6f\n", work.name, static_cast<unsigned long long>(passes),
         all.seconds, static_cast<unsigned long long>(all.allocations),
         static_cast<double>(added) / static_cast<double>(passes - 1));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t passes = 1000000;
  if (argc > 1) {
    char* end = nullptr;
    const unsigned long long n = strtoull(argv[1], &end, 10);
    // The checked sum must stay an exact integer.
    if (end == argv[1] || *end != '\0' || n < 2 || n > 10000000ULL) {
      fprintf(stderr, "usage: %s [passes from 2 to 10000000]\n", argv[0]);
      return 2;
    }
    passes = n;
  }
  engine_restore_reserves();
  printf("%-8s %10s %10s %12s %12s\n", "workload", "passes", "seconds", "allocations", "per pass");
  bool ok = true;
  for (const Workload& work : kWorkloads) ok = run(work, passes) && ok;
  engine_release_reserves();
  return ok ? 0 : 1;
}
