// The check timer on Linux: the program has no user interface, so no abort key reads
// the flag and no timer runs.
#include "platform/check_timer.h"

void os_set_check_timer(double) {}

bool os_take_check_flag() { return false; }
