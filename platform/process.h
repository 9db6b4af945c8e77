// Child processes. A process starts without a shell: the program and its argument
// reach it as they are, so no character of a name can add arguments or commands.
#pragma once

#include <cstdint>

#include "platform/io_status.h"

struct QBStream;

// Starts the program words[0] with the words after it as its arguments (the list
// ends with a null word); a program name without a folder is looked up along PATH.
// With `engine_reads` its standard output and error come back through `read`, a pipe
// stream that a reader thread fills; with `engine_writes` its standard input is
// `write`. False when it cannot start; the streams are then null.
bool os_start_process_words(const char* const* words, bool engine_reads, bool engine_writes, QBStream*& read,
                            QBStream*& write, uint32_t& pid, intptr_t& handle);
// The same for `program` with `argument` as its one argument when not null.
inline bool os_start_process(const char* program, const char* argument, bool engine_reads, bool engine_writes,
                             QBStream*& read, QBStream*& write, uint32_t& pid, intptr_t& handle) {
  const char* const words[3] = {program, argument, nullptr};
  return os_start_process_words(words, engine_reads, engine_writes, read, write, pid, handle);
}
// Writes to a child's input (the `write` stream of os_start_process) what its pipe
// has room for now, without waiting for the child to read: `written` tells how much
// went, 0 while the pipe is full. kError when the child's input is closed or the
// system refuses.
QBIOStatus os_write_process(QBStream* stream, const char* data, uint32_t length, uint32_t& written);
// True when the process has ended, with its exit code; its handle is released then
// and cleared.
bool os_process_ended(uint32_t pid, intptr_t& handle, int32_t& exitcode);
// Sends `signal` to the process (on Windows any signal but 0 ends it). False when the
// system refuses.
bool os_kill_process(uint32_t pid, intptr_t handle, int signal);
// Waits for a process that was sent its end and releases its handle.
void os_reap_process(uint32_t pid, intptr_t& handle);
