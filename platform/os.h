// The platform seam: the only way the engine reaches the operating system.
// platform/posix implements it on Linux, platform/win32 on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

// Called once at start-up before anything else of the platform is used.
void os_startup();

// Records `code` as the platform's last error and returns it.
int os_set_error(int code);
// The last recorded error: non-zero after a failed system call or a floating-point
// range error (overflow, underflow, division by zero, invalid operation) since the
// last clearing. Underflow is tested in the flags because not every C library sets
// errno for it, and a result must not depend on the platform.
int os_get_error();

// Milliseconds since 1970-01-01 00:00 UTC: the clock's own whole count, from which
// every clock form is computed.
int64_t os_milliseconds();
// The same time in seconds (os_milliseconds / 1000).
double os_seconds();
// Re-bases the millisecond clock of os_seconds on the system time.
void os_sync_time();

uint32_t os_process_id();
// True while a process of that id runs, whoever owns it.
bool os_process_runs(uint32_t pid);
// The machine stack the calling thread may use from this frame on, in bytes (the
// main thread's stack limit where the system keeps one).
uint64_t os_stack_room();

// Text written in text mode ends its lines with CR LF on this platform (Windows);
// elsewhere a line feed is written as it is.
bool os_text_crlf();

// Advice on a block of `size` bytes at `block` whose contents are done with and that
// is about to be filled whole (a read of a whole file): the system may back it with
// large pages, so that filling it takes a few dozen page faults in place of tens of
// thousands. Only advice: a block too small to gain, or a system without such pages, is
// left as it is.
void os_advise_fill(void* block, size_t size);

// The process's standard input is a terminal.
bool os_stdin_is_terminal();

// The name of this host, owned by the caller (engine_delete); null when the system
// cannot tell it or memory ran out.
char* os_host_name();

// The interrupt key of a terminal (Ctrl-C): once watched, a press asks the running
// script to stop, and os_take_interrupt answers it once. A second press before the
// engine took the first ends the program, so that a script that never looks cannot
// hold it. os_peek_interrupt tells whether a press waits without taking it.
void os_watch_interrupt();
bool os_take_interrupt();
bool os_peek_interrupt();
// The end of an event forgets a press that waits (false), so that one made while no
// handler ran cannot stop the next; a nested event's end gives back the press of the
// event it interrupted (true), which then waits as if just made.
void os_set_interrupt(bool pending);

// The program's other signals, once watched: user signals 1 and 2 are counted for the
// engine to deliver as messages, and a request to end (SIGTERM) stops the running
// script as the interrupt key does and asks the engine to end, so that it shuts down
// and writes out what it holds; a second request before that ends it at once. The
// Windows build has none of them.
void os_watch_signals();
// The user signals `which` (1 or 2) received since the last call.
uint32_t os_take_user_signals(int which);
// Whether an end of the program was asked for.
bool os_end_requested();
// After shutdown, ends the program as the request to end would have (the default
// action of the signal), so that its parent sees how it ended.
void os_finish_end_request();
// A write past the file-size limit or to a closed pipe fails with its error instead of
// ending the program (the system's signals for them are ignored; the children the
// engine starts get them back). Nothing to do on Windows.
void os_ignore_write_signals();
