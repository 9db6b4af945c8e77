// The engine state of the engine layer: the queue of pending messages, what the
// main loop and its waits read, and what start-up takes from the command line.
// reset_engine_globals puts it back to its start-up values.
#pragma once

#include <cstdint>

#include "core/display/globals.h"  // QBnoui

class QBPendingQueue;
class QBEngineServices;
class QBSocket;

extern QBPendingQueue QBpending;  // the queue of pending messages and timers
extern uint32_t QBidleinterval;   // idleRate: milliseconds between "idle" messages
extern bool QBquit;               // the engine is to quit: ends the main loop and every wait
extern int32_t QBexitcode;        // the exit status of the process (quit sets it)
extern bool QBusageasked;         // start-up printed the usage because "-h" asked for it
extern bool QBnouiasked;          // "-u" was given: no user interface and no external libraries
extern uint16_t QBwaitdepth;      // waits of the pending queue running now, the outermost included
extern bool QBstdoutlost;         // a write command's bytes never reached the standard output

// The open sockets (core/engine/sockettable.h): an owned array of QBnsockets owned
// sockets, in the order they were opened.
extern QBSocket** QBsockets;
extern uint16_t QBnsockets;
extern double QBsockettimeout;  // socketTimeoutInterval, in seconds

// The command line.
extern const char* QBdisplayname;     // borrowed from the command line: -display, or null
extern const char* QBgeometry;        // borrowed from the command line: -geometry, or null
extern int32_t QBinputfd;             // -input: the descriptor commands are read from, or -1
extern bool QBnopixmaps;              // -nopixmaps, screenNoPixmaps: draw directly to the screen
extern bool QBpointerfocus;           // -pointerfocus, pointerFocus
extern bool QBsharedoff;              // -sharedoff
extern bool QBsharedon;               // +sharedon
extern uint32_t QBvisualid;           // -visualid
extern uint32_t QBwindowid;           // -windowid: while non-zero the main loop never ends by itself
extern const char** QBstartupstacks;  // owned array of borrowed words: the stack words
extern uint16_t QBnstartupstacks;
extern uint16_t QBnarguments;         // "$0", "$1", ... made so far

// The host's idle callback: called after every wait of QBidleinterval milliseconds.
using QBIdleCallback = void (*)();
extern QBIdleCallback QBidlecallback;

// What start-up, the main loop and shutdown ask of the object layer; borrowed from
// it, null until it is installed.
extern QBEngineServices* QBengineservices;

// Empties the queue (freeing its entries), gives it the system clock back, closes the
// open files and sockets and resets the rest (the standard streams stay).
void reset_engine_globals();
