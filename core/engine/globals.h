// The engine state of the engine layer: the queue of pending messages and what the
// main loop and its waits read. reset_engine_globals puts it back to its start-up
// values.
#pragma once

#include <cstdint>

class QBPendingQueue;

extern QBPendingQueue QBpending;  // the queue of pending messages and timers
extern uint32_t QBidleinterval;   // idleRate: milliseconds between "idle" messages
extern bool QBnoui;                // no graphical user interface: errors go to standard error
extern bool QBquit;               // the engine is to quit: ends the main loop and every wait
extern int32_t QBexitcode;        // the exit status of the process (quit sets it)

// Empties the queue (freeing its entries), gives it the system clock back and resets
// the rest.
void reset_engine_globals();
