#include "core/engine/connect.h"

#include "core/display/display.h"
#include "core/script/globals.h"

void engine_connect_layers() { QBinterruptcheck = util_user_interrupted; }
