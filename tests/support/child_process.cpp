// Registered test children and the loop that kills them.
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/stream.h"

namespace {

struct Entry {
  const char* word;
  QBTestChild run;
};

// Built on first use, because registrations come from constructors that may run before main, in no
// fixed order between files.
std::vector<Entry>& registry() {
  static std::vector<Entry> entries;
  return entries;
}

std::string& program_path() {
  static std::string path;
  return path;
}

struct Started {
  uint32_t pid = 0;
  intptr_t handle = 0;
  bool start(const char* program, const char* argument) {
    QBStream* read = nullptr;
    QBStream* write = nullptr;
    return os_start_process(program, argument, false, false, read, write, pid, handle);
  }
  // A pid of 0 marks a child that never started or is already dealt with, so a second call does
  // nothing. The kill comes before the reap, which collects the dead process.
  void end() {
    if (pid == 0) return;
    os_kill_process(pid, handle, 9);
    os_reap_process(pid, handle);
    pid = 0;
  }
};

}  // namespace

QBTestChildRegistration::QBTestChildRegistration(const char* word, QBTestChild run) {
  registry().push_back({word, run});
}

bool run_test_child(int argc, char** argv, int& status) {
  if (argc >= 1) program_path() = argv[0];
  if (argc != 2 || strncmp(argv[1], "--child-", 8) != 0) return false;
  const char* word = argv[1] + 8;
  const char* equals = strchr(word, '=');
  if (equals == nullptr) return false;
  const size_t n = static_cast<size_t>(equals - word);
  for (const Entry& entry : registry()) {
    // The length has to match as well as the bytes: "--child-ab=x=y" finds the word "ab", not
    // "abc", and hands on "x=y", since only the first equals sign divides.
    if (strlen(entry.word) == n && strncmp(entry.word, word, n) == 0) {
      status = entry.run(equals + 1);
      return true;
    }
  }
  return false;
}

const char* test_program_path() {
  // Falls back on the arguments GoogleTest kept when run_test_child has not noted argv[0].
  if (program_path().empty()) program_path() = ::testing::internal::GetArgvs()[0];
  return program_path().c_str();
}

std::string test_child_argument(const char* word, const char* text) {
  return std::string("--child-") + word + "=" + text;
}

bool kill_loop(const char* program, const char* argument, int rounds, int most_ms, uint32_t seed,
               const std::function<bool(int)>& after) {
  std::mt19937 random(seed);
  // Drawn in microseconds for a finer spread: a most_ms of 5 gives 0 to 5000, both ends included.
  std::uniform_int_distribution<int> wait(0, most_ms * 1000);
  for (int round = 0; round < rounds; ++round) {
    Started child;
    if (!child.start(program, argument)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
    child.end();
    if (!after(round)) return false;
  }
  return true;
}

int32_t run_child(const char* program, const char* argument, int seconds) {
  Started child;
  if (!child.start(program, argument)) return -1;
  int32_t code = -1;
  // A hundred polls 10 ms apart make a second, so 2 seconds allow 200; with 0 the child is killed
  // without a poll.
  for (int step = 0; step < seconds * 100; ++step) {
    if (os_process_ended(child.pid, child.handle, code)) {
      child.pid = 0;
      return code;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  child.end();
  return -1;
}
