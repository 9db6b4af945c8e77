// The table of open files: lookups find the newest of a name, closing keeps the
// order of the others, a write-only file is cut after what was written unless it was
// repositioned, and an update file's one stream closes once; an ended process stays in
// its table with its exit code while its output waits to be read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/base/memory.h"
#include "core/engine/openfiles.h"
#include "platform/stream.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

class OpenFilesTest : public TempFolderTest {
 protected:
  void TearDown() override {
    io_close_all_open_files();
    TempFolderTest::TearDown();
  }

  // Opens the file in the mode and adds it under its path; the record's name.
  const char* open(const std::string& p, uint32_t mode) {
    const char* how = mode == QB_OPEN_READ ? "rb" : mode == QB_OPEN_UPDATE ? "r+b" : mode == QB_OPEN_APPEND ? "ab" : "wb";
    QBOpenFile record;
    record.name = static_cast<char*>(engine_malloc(p.size() + 1));
    memcpy(record.name, p.c_str(), p.size() + 1);
    record.mode = mode;
    QBStream* stream = os_open_file(p.c_str(), how, false, false, 0);
    EXPECT_NE(stream, nullptr) << p;
    if (mode == QB_OPEN_READ || mode == QB_OPEN_UPDATE) record.read = stream;
    if (mode != QB_OPEN_READ) record.write = stream;
    EXPECT_TRUE(io_add_open_file(record));
    return record.name;
  }
};

TEST_F(OpenFilesTest, TheNewestOfANameIsFoundAndClosedFirst) {
  const std::string a = write_file("a", "one");
  const std::string b = write_file("b", "two");
  open(a, QB_OPEN_READ);
  open(b, QB_OPEN_READ);
  const char* newest = open(a, QB_OPEN_READ);
  uint16_t index = 9;
  ASSERT_TRUE(io_find_open_file(a.c_str(), index));
  EXPECT_EQ(index, 2);
  ASSERT_TRUE(io_find_open_file(newest, index));  // the same pointer
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(io_find_open_file("nothing", index));

  ASSERT_EQ(io_close_open_file(a.c_str()), QB_CLOSE_OK);
  ASSERT_EQ(QBnopenfiles, 2);
  EXPECT_STREQ(QBopenfiles[0].name, a.c_str());
  EXPECT_STREQ(QBopenfiles[1].name, b.c_str());
  ASSERT_EQ(io_close_open_file(a.c_str()), QB_CLOSE_OK);
  ASSERT_EQ(QBnopenfiles, 1);
  EXPECT_STREQ(QBopenfiles[0].name, b.c_str());
  EXPECT_EQ(io_close_open_file(a.c_str()), QB_CLOSE_NOT_OPEN);
}

TEST_F(OpenFilesTest, ClosingAWriteOnlyFileCutsItAfterWhatWasWrittenUnlessRepositioned) {
  struct Case {
    bool reposition;
    const char* expected;
  };
  for (const Case& c : {Case{false, "abc"}, Case{true, "abcdefgh"}}) {
    // Opened for update, so that the old tail shows whether closing cut the file.
    const std::string p = write_file("cut", "12345678");
    QBStream* stream = os_open_file(p.c_str(), "r+b", false, false, 0);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(os_write_file("abcdefgh", 1, 8, stream), QBIOStatus::kNormal);
    ASSERT_EQ(os_seek_set(stream, 3), QBIOStatus::kNormal);
    stream->flags = static_cast<uint16_t>(QB_STREAM_WRITTEN | (c.reposition ? QB_STREAM_REPOSITIONED : 0));
    QBOpenFile record;
    record.name = static_cast<char*>(engine_malloc(4));
    memcpy(record.name, "cut", 4);
    record.mode = QB_OPEN_WRITE;
    record.write = stream;
    ASSERT_TRUE(io_add_open_file(record));
    ASSERT_EQ(io_close_open_file("cut"), QB_CLOSE_OK);
    EXPECT_EQ(read_file(p), c.expected) << c.reposition;
  }
}

TEST_F(OpenFilesTest, AnUpdateFileClosesItsOneStreamOnce) {
  const std::string p = write_file("u", "text");
  open(p, QB_OPEN_UPDATE);
  EXPECT_EQ(QBopenfiles[0].read, QBopenfiles[0].write);
  EXPECT_EQ(io_close_open_file(p.c_str()), QB_CLOSE_OK);
  EXPECT_EQ(QBnopenfiles, 0);
}

// A child that writes its text and ends with status 3.
int print_and_fail(const char* text) {
  fputs(text, stdout);
  return 3;
}
const QBTestChildRegistration print_and_fail_child("print-and-fail", print_and_fail);

TEST(ProcessTable, AnEndedProcessKeepsItsExitCodeUntilItsOutputIsRead) {
  const std::string argument = test_child_argument("print-and-fail", "left over");
  ASSERT_TRUE(io_open_process(test_program_path(), QB_OPEN_READ, true, argument.c_str()));
  const std::string name = QBprocesses[0].name;
  uint16_t index = 0;
  for (int tries = 0; tries < 500 && QBprocesses[0].processid != 0; ++tries) {
    io_note_ended_processes();
    if (QBprocesses[0].processid != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Ended, and still found by name while its output waits.
  ASSERT_TRUE(io_find_process(name.c_str(), index));
  EXPECT_EQ(QBprocesses[index].processid, 0u);
  EXPECT_EQ(QBprocesses[index].exitcode, 3);
  std::string got;
  for (int tries = 0; tries < 500 && got.size() < 9; ++tries) {
    char buffer[32];
    uint32_t count = sizeof buffer;
    os_read_file(buffer, 1, count, QBprocesses[index].read);
    got.append(buffer, count);
    if (count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(got, "left over");
  // Read to its end, it leaves the table.
  for (int tries = 0; tries < 500 && QBnprocesses != 0; ++tries) {
    char buffer[8];
    uint32_t count = sizeof buffer;
    os_read_file(buffer, 1, count, QBprocesses[0].read);
    io_check_processes();
    if (QBnprocesses != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(io_find_process(name.c_str(), index));
  io_close_all_processes();
}

}  // namespace
