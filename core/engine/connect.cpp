#include "core/engine/connect.h"

#include "core/display/display.h"
#include "core/script/globals.h"
#include "platform/os.h"

namespace {

// The terminal's interrupt key counts as the display's abort key.
bool engine_interrupted() { return os_take_interrupt() || util_user_interrupted(); }

}  // namespace

void engine_connect_layers() { QBinterruptcheck = engine_interrupted; }
