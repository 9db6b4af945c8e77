#include "core/engine/globals.h"

#include "core/engine/pending.h"

namespace {

// Start-up values.
constexpr uint32_t kStartIdleInterval = 200;

}  // namespace

QBPendingQueue QBpending;
uint32_t QBidleinterval = kStartIdleInterval;
bool QBnoui = false;
bool QBquit = false;
int32_t QBexitcode = 0;

void reset_engine_globals() {
  QBpending.clear();
  QBpending.setClock(nullptr);
  QBpending.setStepper(nullptr);
  QBpending.setWaker(nullptr);
  QBidleinterval = kStartIdleInterval;
  QBnoui = false;
  QBquit = false;
  QBexitcode = 0;
}
