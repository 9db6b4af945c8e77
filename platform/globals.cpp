#include "platform/globals.h"

namespace {

// Start-up values.
constexpr bool kStartUseMmap = true;

}  // namespace

bool QBusemmap = kStartUseMmap;
bool QBlowresolutiontimers = false;

void reset_platform_globals() {
  QBusemmap = kStartUseMmap;
  QBlowresolutiontimers = false;
}
