#include "core/engine/connect.h"

#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/globals.h"
#include "platform/os.h"

bool engine_interrupted() { return os_take_interrupt() || util_user_interrupted(); }

// The abort key typed while it could not stop the script is pending too.
bool engine_interrupt_pending() { return os_peek_interrupt() || util_user_interrupted() || QBinterrupted; }

void engine_connect_layers() { QBinterruptcheck = engine_interrupted; }
