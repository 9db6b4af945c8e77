// The tables of open files and child processes that scripts name: records in the
// order they were opened, found from the newest, and the engine's standard streams.
#pragma once

#include <cstdint>

struct QBStream;

// One open file or child process. The open commands and the platform's process
// start fill it.
struct QBOpenFile {
  char* name = nullptr;          // owned: the path or command as the script gave it
  uint32_t mode = 0;             // files: 0 append, 3 read, 4 write, 5 update
  QBStream* read = nullptr;      // owned: reading or update; a process's output
  QBStream* write = nullptr;     // owned: writing, appending or update (then the read
                                 // stream itself); a process's input
  uint32_t processid = 0;        // non-zero while a process runs
  intptr_t process = 0;          // platform handle of a process
  intptr_t thread = 0;           // platform handle of a process's reader thread
  int32_t exitcode = 0;          // recorded when a process ends
  bool textmode = false;         // the open command's text or binary choice
};
using QBProcess = QBOpenFile;

inline constexpr uint32_t QB_OPEN_APPEND = 0;
inline constexpr uint32_t QB_OPEN_NEITHER = 1;
inline constexpr uint32_t QB_OPEN_READ = 3;
inline constexpr uint32_t QB_OPEN_WRITE = 4;
inline constexpr uint32_t QB_OPEN_UPDATE = 5;

extern QBOpenFile* QBopenfiles;  // owned array of QBnopenfiles records
extern uint16_t QBnopenfiles;
// Moves with every open and close of a file, so that a statement may keep the index
// its name found while the stamp stays the same.
extern uint32_t QBopenfilesstamp;
extern QBProcess* QBprocesses;  // owned array of QBnprocesses records
extern uint16_t QBnprocesses;
// The engine's standard streams, made at start-up; owned.
extern QBStream* QBstdin;
extern QBStream* QBstdout;
extern QBStream* QBstderr;

// Searches from the last record to the first for `name`, the same pointer or the same
// text (exact, case-sensitive); true with its index when found.
bool io_find_in_table(const QBOpenFile* table, uint16_t count, const char* name, uint16_t& index);
bool io_find_open_file(const char* name, uint16_t& index);
// The same for a name of `length` bytes that holds no zero byte.
bool io_find_open_file(const char* name, uint32_t length, uint16_t& index);
// Appends the record, which then owns its name and streams. False when the table is
// full or memory ran out; the record stays the caller's then.
bool io_add_open_file(const QBOpenFile& record);
// Closes the newest file of that name: a file without a read stream closes its write
// stream, first cutting the file at its position when it was written and not
// repositioned; otherwise the read stream (for update also the write stream) closes.
// The record leaves the table, the later ones keeping their order, also when the
// written bytes could not all be handed to the file.
enum QBCloseStatus : int {
  QB_CLOSE_OK = 0,
  QB_CLOSE_NOT_OPEN = 1,      // no file has that name
  QB_CLOSE_WRITE_FAILED = 2,  // closed, but what was written did not all reach the file
};
QBCloseStatus io_close_open_file(const char* name);
// Closes every open file (the end of the run, and engine resets).
void io_close_all_open_files();

// Starts the program `name` (no shell; `argument`, when not null, its one argument)
// and appends its record: the engine reads its output for mode read or update and
// writes its input for append, write or update. False when it cannot start or the
// table is full.
bool io_open_process(const char* name, uint32_t mode, bool text, const char* argument = nullptr);
// The same for the process text of "open process": its words are the program and its
// arguments, split at blanks, a double-quoted run keeping its blanks (the quotes go);
// a program without a folder is found along PATH. The record keeps the whole text as
// its name.
bool io_open_process_words(const char* name, uint32_t mode, bool text);
// Purges ended processes (io_check_processes), then finds the newest of that name.
bool io_find_process(const char* name, uint16_t& index);
// Notes the processes that ended, and removes those that ended and whose output was
// read (or that have none), closing their streams.
void io_check_processes();
// Notes the processes that ended (their exit code kept, the system's record of them
// released) without removing any entry; the waits run it so that no child that
// ended stays a zombie while the script looks elsewhere.
void io_note_ended_processes();
// Closes the streams of process `index` (it no longer reads or writes); its record
// goes once the process has ended. False when closing its input reported a failure.
bool io_close_process(uint16_t index);
// Closes every process's streams and ends the processes still running (the end of
// the run, and engine resets).
void io_close_all_processes();

// Makes the standard streams (start-up); false when memory ran out.
bool io_open_standard_streams();
