// Saves that are interrupted from outside: a child process saving a stack again and
// again is killed at random moments, and one saving past the file-size limit fails;
// after each the stack's file opens whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/child_process.h"
#include "support/engine_state.h"
#include "support/temp_folder.h"
#include "support/values.h"

namespace {

// The saving child's stack: a script long enough that a kill often lands in the
// middle of writing it, of a length that changes from save to save.
bool save_round(QBDispatch& dispatch, const char* path, uint32_t round) {
  QBStack stack;
  stack.setName("Saved");
  std::string script = "on startUp\n  put " + std::to_string(round) + "\nend startUp\n";
  script.append(64 * 1024 + (round % 7) * 50 * 1024, '-');
  stack.setScript(script.c_str());
  return dispatch.saveStack(&stack, path) == QBStackFileStatus::kOk;
}

// Engine state of a child, as the test fixtures set it up.
struct ChildEngine {
  ChildEngine() {
    reset_engine_state();
    QBresult = &result;
    QBdispatcher = &dispatch;
  }
  ~ChildEngine() {
    QBdispatcher = nullptr;
    QBresult = nullptr;
  }
  QBVariable result;
  QBDispatch dispatch;
};

int save_forever(const char* path) {
  ChildEngine engine;
  for (uint32_t round = 1; round < 100000; ++round) {
    if (!save_round(engine.dispatch, path, round)) return 1;
  }
  return 0;
}

// One save: 0 when it worked, 1 when it failed as a full disk does, else 2.
int save_once(const char* path) {
  os_ignore_write_signals();
  ChildEngine engine;
  if (save_round(engine.dispatch, path, 7 * 1000 + 6)) return 0;
  return value_of(&engine.result) == "Error writing stack (disk full?)" ? 1 : 2;
}

const QBTestChildRegistration kSaveForever("save-forever", save_forever);
const QBTestChildRegistration kSaveOnce("save-once", save_once);

class SaveInterruptedTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    QBresult = &result_;
    QBdispatcher = &dispatch_;
    file_ = path("saved.qb");
    ASSERT_TRUE(save_round(dispatch_, file_.c_str(), 0));
  }
  void TearDown() override {
    reset_stack_globals();
    QBdefaultstack = nullptr;
    QBdispatcher = nullptr;
    QBresult = nullptr;
    TempFolderTest::TearDown();
  }

  // True when the stack's file reads whole as the saved stack.
  bool opens_whole() {
    QBStream* stream = os_open_file(file_.c_str(), "rb", true, false, 0);
    if (stream == nullptr) return false;
    QBStack* stack = nullptr;
    const QBStackFileStatus status = dispatch_.readStackFile(file_.c_str(), "Saved", stream, stack);
    os_close_file(stream);
    const bool whole = status == QBStackFileStatus::kOk && stack != nullptr && stack->getName() != nullptr &&
                       std::string(stack->getName()) == "Saved";
    if (stack != nullptr) dispatch_.deleteStack(stack, true);
    return whole;
  }

  // Files in the test's folder other than the stack's file.
  size_t leftovers() const {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.path().filename() != "saved.qb") ++n;
    }
    return n;
  }

  QBVariable result_;
  QBDispatch dispatch_;
  std::string file_;
};

#ifndef _WIN32
// Not under Wine: starting 200 processes there takes minutes.
TEST_F(SaveInterruptedTest, AChildKilledAtRandomWhileSavingAlwaysLeavesAWholeFile) {
  const std::string argument = test_child_argument("save-forever", file_.c_str());
  // Kills spread over twice the time a child takes to start and save once, so that
  // they land in saves on a slow build too (the sanitizers start a child slowly).
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_child(test_program_path(), test_child_argument("save-once", file_.c_str()).c_str(), 30), 0);
  const auto once = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const int most_ms = std::max(25, 2 * static_cast<int>(once.count()));
  std::string before = read_file(file_);
  int changed = 0;
  // A repeated run (tools/kill-saves) kills at other moments each time.
  const uint32_t seed = 30 + static_cast<uint32_t>(::testing::UnitTest::GetInstance()->random_seed());
  const bool survived = kill_loop(test_program_path(), argument.c_str(), 200, most_ms, seed, [&](int round) {
    EXPECT_TRUE(opens_whole()) << "after kill " << round;
    const std::string now = read_file(file_);
    if (now != before) ++changed;
    before = now;
    return !HasFailure();
  });
  EXPECT_TRUE(survived);
  // The kills came while the child was saving, not only before it started.
  EXPECT_GT(changed, 20);
  // What the killed saves left beside the file goes with the next save.
  ASSERT_TRUE(save_round(dispatch_, file_.c_str(), 1));
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(SaveInterruptedTest, ASavePastTheFileSizeLimitFailsAndKeepsThePreviousFile) {
  const std::string previous = read_file(file_);
  // Limits from the first block to near the end of the new file (over 360 KB, in the
  // shell's blocks of 512 or 1024 bytes), so that the write fails at many places.
  for (const int blocks : {1, 8, 64, 100, 200, 350}) {
    const std::string script = write_file("limited.sh", "ulimit -f " + std::to_string(blocks) + "\nexec '" +
                                                            std::string(test_program_path()) + "' '" +
                                                            test_child_argument("save-once", file_.c_str()) + "'\n");
    EXPECT_EQ(run_child("/bin/sh", script.c_str(), 30), 1) << blocks << " blocks";
    EXPECT_EQ(read_file(file_), previous) << blocks << " blocks";
    std::filesystem::remove(script);
    EXPECT_EQ(leftovers(), 0u) << blocks << " blocks";
  }
}
#endif

}  // namespace
