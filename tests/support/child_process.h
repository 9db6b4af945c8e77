// Test programs play child processes of their own tests. A test file registers a
// child under a word; started with "--child-WORD=TEXT" the program runs it with TEXT
// instead of its tests and ends with its status. kill_loop starts a child again and
// again and kills it at a random moment, for tests of what survives a kill.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

using QBTestChild = int (*)(const char* text);

struct QBTestChildRegistration {
  QBTestChildRegistration(const char* word, QBTestChild run);
};

// When the program was started as a registered child, runs it and sets `status`.
bool run_test_child(int argc, char** argv, int& status);

// The running test program's own path.
const char* test_program_path();

// The argument that starts the test program as the child `word` with `text`.
std::string test_child_argument(const char* word, const char* text);

// Starts `program` with `argument` `rounds` times and ends each run by force after a
// random time of up to `most_ms` milliseconds (from `seed`, so a failure repeats);
// after each, `after(round)` looks at what the child left. Stops at the first false
// and returns it; false too when a child cannot start.
bool kill_loop(const char* program, const char* argument, int rounds, int most_ms, uint32_t seed,
               const std::function<bool(int)>& after);

// Starts `program` with `argument` and waits up to `seconds` for it to end: its exit
// code (128 plus the signal that ended it), or -1 when it could not start or ran on
// (it is ended then).
int32_t run_child(const char* program, const char* argument, int seconds);
