// The engine's three entry points, called by the program's entry in this order:
// engine_startup builds the engine's state from the command line and the
// environment and opens the first stacks; engine_main_loop handles events until the
// engine quits or has nothing left to show; engine_shutdown closes everything and
// gives the exit status.
#pragma once

#include <cstdint>

#include "core/engine/globals.h"
#include "core/script/messagetarget.h"

struct QBExternalEntry;

// The most command-line words the engine keeps: the program path and nine more.
inline constexpr int QB_MAX_ARGUMENTS = 10;

// `args` holds `count` words, the first being the program path; `environment` holds
// "NAME=value" entries and ends with a null entry (may itself be null). `externals`
// is a host table of external commands and functions, or null. False after an option
// error (its message on standard error), after the usage text, or when the first
// stack failed to open.
bool engine_startup(int count, char** args, char** environment, const QBExternalEntry* externals);
// The status of the final "shutDown" message (kNotHandled with no engine services to
// send it), or kHandled when quit ended the loop.
QBMessageStatus engine_main_loop();
// Closes the stacks and the display; the process exit status (QBexitcode).
int32_t engine_shutdown(QBMessageStatus loopResult);

// Fills the sine table and seeds the random generator from the clock and the process
// id (part of start-up).
void engine_seed_utilities();

// A command-line word becomes the global "$N" (N the arguments made so far) and a
// start-up stack word. False when memory ran out.
bool engine_add_stack_argument(const char* word);
// True on a host that stores integers least-significant byte first.
bool engine_byte_order();
void engine_set_idle_callback(QBIdleCallback callback);
void engine_set_idle_interval(uint32_t milliseconds);
