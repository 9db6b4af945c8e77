// Child processes through the platform seam: pipes both ways, the reader thread that
// gathers output, exit codes, and programs that cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/os.h"
#include "platform/process.h"
#include "platform/stream.h"

namespace {

// The test program itself plays the child (tests/support/test_main.cpp).
const char* self() {
  static const std::string path = ::testing::internal::GetArgvs()[0];
  return path.c_str();
}

// Reads the child's output until `n` bytes came or the child ended with all of it
// read; waits in small steps (bounded, so that a broken reader fails the test).
std::string collect(QBStream* out, size_t n, uint32_t pid, intptr_t& handle, int32_t& code) {
  std::string got;
  bool ended = false;
  for (int step = 0; step < 2000 && got.size() < n; ++step) {
    char buffer[4096];
    uint32_t count = sizeof buffer;
    os_read_file(buffer, 1, count, out);
    got.append(buffer, count);
    if (count != 0) continue;
    if (ended && os_is_eof(out)) break;
    if (!ended) ended = os_process_ended(pid, handle, code);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return got;
}

struct Child {
  QBStream* read = nullptr;
  QBStream* write = nullptr;
  uint32_t pid = 0;
  intptr_t handle = 0;
  int32_t code = -1;
  ~Child() {
    os_close_file(read);
    os_close_file(write);
    if (pid != 0 && !os_process_ended(pid, handle, code)) {
      os_kill_process(pid, handle, 9);
      os_reap_process(pid, handle);
    }
  }
};

TEST(Process, CatEchoesWhatItIsGivenInOrderAcrossBufferGrowth) {
  Child child;
  ASSERT_TRUE(os_start_process(self(), "--child-cat", true, true, child.read, child.write, child.pid, child.handle));
  ASSERT_NE(child.read, nullptr);
  ASSERT_NE(child.write, nullptr);
  std::string sent;
  for (int i = 0; sent.size() < 200000; ++i) sent += std::to_string(i) + "\n";
  // More than a pipe holds: each write takes what fits while the child copies.
  uint32_t done = 0;
  for (int step = 0; step < 20000 && done < sent.size(); ++step) {
    uint32_t written = 0;
    ASSERT_EQ(os_write_process(child.write, sent.data() + done, static_cast<uint32_t>(sent.size()) - done, written),
              QBIOStatus::kNormal);
    done += written;
    if (written == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(done, sent.size());
  os_close_file(child.write);  // cat sees the end of its input and ends
  EXPECT_EQ(collect(child.read, sent.size() + 1, child.pid, child.handle, child.code), sent);
  EXPECT_TRUE(os_is_eof(child.read));
  EXPECT_EQ(child.code, 0);
  child.pid = 0;
}

// A child that reads nothing: a write takes what the pipe holds and returns, a write
// to the full pipe takes nothing, and closing the input does not wait for the child.
TEST(Process, WritesToAChildThatDoesNotReadReturn) {
  Child child;
  ASSERT_TRUE(os_start_process(self(), "--child-idle", false, true, child.read, child.write, child.pid, child.handle));
  const std::string block(1 << 22, 'x');
  uint32_t written = 0;
  EXPECT_EQ(os_write_process(child.write, block.data(), static_cast<uint32_t>(block.size()), written),
            QBIOStatus::kNormal);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, block.size());
  EXPECT_EQ(os_write_process(child.write, block.data(), static_cast<uint32_t>(block.size()), written),
            QBIOStatus::kNormal);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(os_close_file(child.write), QBIOStatus::kNormal);
  EXPECT_EQ(child.write, nullptr);
  EXPECT_FALSE(os_process_ended(child.pid, child.handle, child.code));
}

// Once the child has ended its input is gone, whether it was ended or ended by itself.
// The system may release the child's end of the pipe a little after the child is seen
// to end: writes go on being taken until then, in a bounded wait.
TEST(Process, WritesAfterTheChildEndedFail) {
  for (const char* argument : {"--child-idle", "--child-exit-0"}) {
    Child child;
    ASSERT_TRUE(os_start_process(self(), argument, false, true, child.read, child.write, child.pid, child.handle));
    if (std::string(argument) == "--child-idle") os_kill_process(child.pid, child.handle, 9);
    os_reap_process(child.pid, child.handle);
    child.pid = 0;
    os_set_error(0);
    QBIOStatus status = QBIOStatus::kNormal;
    uint32_t written = 1;
    for (int step = 0; step < 400 && status == QBIOStatus::kNormal; ++step) {
      status = os_write_process(child.write, "y", 1, written);
      if (status == QBIOStatus::kNormal) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(status, QBIOStatus::kError) << argument;
    EXPECT_EQ(written, 0u) << argument;
    EXPECT_NE(os_get_error(), 0) << argument;
  }
}

TEST(Process, ExitCodesAreRecorded) {
  const struct {
    const char* argument;
    int32_t code;
  } cases[] = {{"--child-exit-0", 0}, {"--child-exit-1", 1}, {"--child-exit-42", 42}};
  for (const auto& c : cases) {
    Child child;
    ASSERT_TRUE(os_start_process(self(), c.argument, true, false, child.read, child.write, child.pid, child.handle));
    EXPECT_EQ(child.write, nullptr);
    collect(child.read, 1, child.pid, child.handle, child.code);
    EXPECT_EQ(child.code, c.code) << c.argument;
    child.pid = 0;
  }
}

#ifndef _WIN32

TEST(Process, TheArgumentReachesTheProgramAsItIs) {
  Child child;
  // No shell reads it: the quote and the semicolon are just characters.
  const char* argument = "a\" ; echo b";
  ASSERT_TRUE(os_start_process("/bin/echo", argument, true, false, child.read, child.write, child.pid, child.handle));
  EXPECT_EQ(collect(child.read, 100, child.pid, child.handle, child.code), std::string(argument) + "\n");
  child.pid = 0;
}

#endif

TEST(Process, ProgramsThatCannotStart) {
  for (const char* program : {"", "/nonexistent/program", "/nonexistent/program with words"}) {
    Child child;
    EXPECT_FALSE(os_start_process(program, nullptr, true, true, child.read, child.write, child.pid, child.handle))
        << program;
    EXPECT_EQ(child.read, nullptr);
    EXPECT_EQ(child.write, nullptr);
    EXPECT_EQ(child.pid, 0u);
  }
}

TEST(Process, ClosingTheOutputOfARunningChildStopsItsReader) {
  Child child;
  ASSERT_TRUE(os_start_process(self(), "--child-cat", true, true, child.read, child.write, child.pid, child.handle));
  // cat still runs with its output open: the close must not wait for it.
  os_close_file(child.read);
  EXPECT_EQ(child.read, nullptr);
  EXPECT_FALSE(os_kill_process(0, 0, 15));
  EXPECT_FALSE(os_kill_process(0x80000000u, 0, 15));
}

TEST(Process, PipeStreamsReadSeekAndStepBack) {
  Child child;
  ASSERT_TRUE(os_start_process(self(), "--child-cat", true, true, child.read, child.write, child.pid, child.handle));
  ASSERT_EQ(os_write_file("abc\n", 1, 4, child.write), QBIOStatus::kNormal);
  os_close_file(child.write);
  EXPECT_EQ(collect(child.read, 5, child.pid, child.handle, child.code), "abc\n");
  EXPECT_EQ(os_tell(child.read), 4u);
  EXPECT_EQ(os_seek_cur(child.read, -1), QBIOStatus::kNormal);
  char byte = 0;
  uint32_t count = 1;
  EXPECT_EQ(os_read_file(&byte, 1, count, child.read), QBIOStatus::kNormal);
  EXPECT_EQ(byte, '\n');
  count = 1;
  EXPECT_EQ(os_read_file(&byte, 1, count, child.read), QBIOStatus::kEof);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(os_write_file("x", 1, 1, child.read), QBIOStatus::kError);
}

}  // namespace
