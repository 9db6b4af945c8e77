#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/values/variable.h"
#include "support/engine_state.h"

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

  void install() {
    QBresult = &result;
    QBurlresult = &urlresult;
    QBmsg = &msg;
    QBeach = &each;
  }
};

}  // namespace

void fuzz_begin_input() {
  static StartupVariables startup;
  reset_engine_state();
  startup.result.clear(true);
  startup.urlresult.clear(true);
  startup.msg.clear(true);
  startup.each.clear(true);
  startup.install();
  engine_restore_reserves();
}

void fuzz_check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "fuzz check failed: %s\n", what);
  abort();
}
