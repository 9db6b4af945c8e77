#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "core/base/error.h"
#include "core/base/memory.h"
#include "core/globals.h"
#include "core/values/variable.h"

// A request larger than this comes back null, which the engine turns into its
// out-of-memory error: a script can ask for gigabytes, and the run must go on (and
// test that path) instead of stopping at the sanitizer's or libFuzzer's limit.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

namespace {

// What start-up makes before any script runs.
struct StartupVariables {
  QBVariable result{QBString::fromCString("result")};
  QBVariable urlresult{QBString::fromCString("urlresult")};
  QBVariable msg{QBString::fromCString("msg")};
  QBVariable each{QBString::fromCString("each")};

  StartupVariables() {
    QBresult = &result;
    QBurlresult = &urlresult;
    QBmsg = &msg;
    QBeach = &each;
  }
};

}  // namespace

void fuzz_begin_input() {
  static StartupVariables startup;
  startup.result.clear(true);
  startup.urlresult.clear(true);
  startup.msg.clear(true);
  startup.each.clear(true);
  while (QBglobals != nullptr) {
    QBVariable* next = QBglobals->getNext();
    delete QBglobals;
    QBglobals = next;
  }
  QBparseerrors.clear();
  QBexecerrors.clear();
  QBabortall = false;
  QBerrorobject = nullptr;
  QBcallpoint = nullptr;
  QBfilekey = nullptr;
  engine_fail_next_allocations(0);
  engine_restore_reserves();
}

void fuzz_check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "fuzz check failed: %s\n", what);
  abort();
}
