// The main of every test program: GoogleTest with a listener that resets the engine
// state before each test. Started with one of the child words, the program instead
// plays a child process for the process tests: "--child-cat" copies its input to its
// output, "--child-exit-N" ends with exit code N, "--child-idle" reads nothing and
// ends after ten seconds. The children that test files register (child_process.h)
// start the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/stream.h"
#include "support/child_process.h"
#include "support/engine_state.h"

namespace {

class EngineStateReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reset_engine_state(); }
};

int copy_input_to_output() {
  QBStream* in = os_open_standard_stream(0);
  QBStream* out = os_open_standard_stream(1);
  char buffer[4096];
  for (;;) {
    uint32_t count = sizeof buffer;
    const QBIOStatus status = os_read_file(buffer, 1, count, in);
    if (count != 0 && os_write_file(buffer, 1, count, out) != QBIOStatus::kNormal) break;
    if (status != QBIOStatus::kNormal) break;
  }
  os_close_file(out);
  os_close_file(in);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  if (run_test_child(argc, argv, status)) return status;
  if (argc == 2 && strcmp(argv[1], "--child-cat") == 0) return copy_input_to_output();
  if (argc == 2 && strncmp(argv[1], "--child-exit-", 13) == 0) return atoi(argv[1] + 13);
  if (argc == 2 && strcmp(argv[1], "--child-idle") == 0) {
    std::this_thread::sleep_for(std::chrono::seconds(10));
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new EngineStateReset);
  return RUN_ALL_TESTS();
}
