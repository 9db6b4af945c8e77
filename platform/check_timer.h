// The check timer: while it runs, the system's timer thread sets the check flag once
// a period, and the abort key looks at the user's input only when it finds the flag
// set, so that a running script does not pay for a look at every statement. Sending
// a message starts it; the main loop stops it after each pass.
#pragma once

// Starts the periodic timer when none runs (seconds > 0) or stops it (0). Nothing
// without a user interface: no abort key reads the flag there.
void os_set_check_timer(double seconds);
// Takes the check flag: true when the timer set it since the last take.
bool os_take_check_flag();
