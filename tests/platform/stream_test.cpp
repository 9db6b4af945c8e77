/*
 * Drives the os_* stream calls over real temporary files and over memory, checking bytes, item
 * counts, positions, statuses and flags after each step. Most file tests build on StreamFiles,
 * which gives each test its own folder; StreamReading adds a parameter, so its cases run once on a
 * mapped view and once through the handle. Tests write a file with make_file, open it, read
 * through read_bytes, and look at the result on disk with contents once the stream is closed.
 * QBusemmap, QBlowmemory and the hand-over failure setting are not tied to one stream, so whoever
 * changes them must put them back: TearDown, the LowMemory guard and stream_end_failures do that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/globals.h"
#include "platform/globals.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "platform/stream_memory.h"

namespace {

namespace fs = std::filesystem;

// Memory runs low for the lifetime of the guard.
struct LowMemory {
  // The flag is global and the destructor clears it instead of restoring an earlier value, so
  // guards must not be nested: the inner one would end the low memory of the outer one.
  LowMemory() { QBlowmemory = true; }
  ~LowMemory() { QBlowmemory = false; }
};

// Files of one test live in a folder of their own under the system's temporary folder.
class StreamFiles : public ::testing::Test {
 protected:
  // The process id together with suite and test name keeps test programs that run at the same time
  // out of each other's folders.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("qb_stream_") + std::to_string(os_process_id()) + "_" +
                       info->test_suite_name() + "_" + info->name();
    // Parameterised tests carry slashes in their names, as in MappedAndUnmapped/StreamReading.
    // Left in, they would make nested folders, of which TearDown would remove only the innermost.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() / name;
    // A run that ended early may have left a folder of the same name, since process ids are used
    // again; its files must not be seen by tests that expect a file to be missing.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Tests switch mapping off and may leave early on a failed ASSERT, so the switch is turned on
    // again here and not at the end of each test.
    QBusemmap = true;
    // With an error code the removal does not throw, for example when a failed test left a file
    // open that the system will not delete.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  // Replaces a file of the same name. The output stream is closed when the function returns, so
  // all bytes are in the file before the caller opens it, even within one expression.
  std::string make_file(const char* name, const std::string& bytes) const {
    std::string p = path(name);
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  // Reads with the standard library and not with the calls under test, so that the check stands on
  // its own. Bytes still held in a stream's buffer do not show here, so close the stream first.
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

// Asks for n items of one byte. The count goes in as the number wanted and comes back as the
// number read, and the text is cut to it, so a refused read shows as an empty string.
std::string read_bytes(QBStream* stream, uint32_t n, QBIOStatus& status) {
  std::string out(n, '\0');
  uint32_t count = n;
  status = os_read_file(out.data(), 1, count, stream);
  out.resize(count);
  return out;
}

// Every read test runs on a mapped file and on a file read through its handle.
class StreamReading : public StreamFiles, public ::testing::WithParamInterface<bool> {
 protected:
  // The caller's wish to map is always given as true, so the global switch alone decides. It is
  // read at opening and therefore has to be set before the call.
  QBStream* open_read(const std::string& p, uint64_t start = 0) {
    QBusemmap = GetParam();
    return os_open_file(p.c_str(), "rb", true, false, start);
  }
};

// Of 10 bytes the first read takes 4 and the second asks for 10 and gets 6. A read that comes up
// short reports the end of the data even though it delivered bytes.
TEST_P(StreamReading, ReadsToTheEndWithAShortCount) {
  QBStream* s = open_read(make_file("a", "0123456789"));
  ASSERT_NE(s, nullptr);
  // Makes sure that each run really takes the path its parameter names; otherwise both runs could
  // test the same one.
  EXPECT_EQ((s->flags & QB_STREAM_MAPPED) != 0, GetParam());
  EXPECT_EQ(os_file_size(s), 10u);
  QBIOStatus status = QBIOStatus::kError;
  EXPECT_EQ(read_bytes(s, 4, status), "0123");
  EXPECT_EQ(status, QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 4u);
  EXPECT_FALSE(os_is_eof(s));
  EXPECT_EQ(read_bytes(s, 10, status), "456789");
  EXPECT_EQ(status, QBIOStatus::kEof);
  EXPECT_TRUE(os_is_eof(s));
  EXPECT_EQ(read_bytes(s, 1, status), "");
  EXPECT_EQ(status, QBIOStatus::kEof);
  EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
  // Closing takes the pointer by reference and sets it to null.
  EXPECT_EQ(s, nullptr);
}

// Nine bytes hold two items of 4. The ninth byte is not consumed: the position stays at 8 and a
// later read of single bytes still gets it.
TEST_P(StreamReading, ShortReadTakesWholeItemsOnly) {
  QBStream* s = open_read(make_file("a", "012345678"));
  ASSERT_NE(s, nullptr);
  char items[40] = {};
  uint32_t count = 10;
  EXPECT_EQ(os_read_file(items, 4, count, s), QBIOStatus::kEof);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::string(items, 8), "01234567");
  EXPECT_EQ(os_tell(s), 8u);
  QBIOStatus status = QBIOStatus::kError;
  EXPECT_EQ(read_bytes(s, 1, status), "8");
  EXPECT_EQ(status, QBIOStatus::kNormal);
  os_close_file(s);
}

// The start offset only sets the first position. A seek to 0 goes to the start of the file, before
// that offset.
TEST_P(StreamReading, StartOffsetBeginsThereAndPositionsStayFileOffsets) {
  const std::string p = make_file("a", "0123456789");
  QBStream* s = open_read(p, 4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(os_tell(s), 4u);
  QBIOStatus status = QBIOStatus::kError;
  EXPECT_EQ(read_bytes(s, 2, status), "45");
  EXPECT_EQ(os_seek_set(s, 0), QBIOStatus::kNormal);
  EXPECT_EQ(read_bytes(s, 1, status), "0");
  os_close_file(s);

  // Opening exactly at the end, 10 of 10 bytes, is allowed and gives an empty read; one byte
  // further is refused at opening.
  s = open_read(p, 10);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(read_bytes(s, 1, status), "");
  EXPECT_EQ(status, QBIOStatus::kEof);
  os_close_file(s);

  EXPECT_EQ(open_read(p, 11), nullptr);
}

// From 6 back by 2 is offset 4; 3 before the end of 10 bytes is 7, where a read of 5 gets the last
// 3.
TEST_P(StreamReading, SeeksFromEachBase) {
  QBStream* s = open_read(make_file("a", "0123456789"));
  ASSERT_NE(s, nullptr);
  QBIOStatus status = QBIOStatus::kError;
  EXPECT_EQ(os_seek_set(s, 6), QBIOStatus::kNormal);
  EXPECT_EQ(os_seek_cur(s, -2), QBIOStatus::kNormal);
  EXPECT_EQ(read_bytes(s, 1, status), "4");
  EXPECT_EQ(os_seek_end(s, -3), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 7u);
  EXPECT_EQ(read_bytes(s, 5, status), "789");
  EXPECT_TRUE(os_is_eof(s));
  // A seek ends the end-of-data state.
  EXPECT_EQ(os_seek_set(s, 0), QBIOStatus::kNormal);
  EXPECT_FALSE(os_is_eof(s));
  // Syncing must leave the position alone, which is why it is asked for again afterwards.
  EXPECT_EQ(os_sync_file(s), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 0u);
  os_close_file(s);
}

// The system cannot make a view of zero bytes, so even the run with mapping switched on gets a
// stream without the mapped flag.
TEST_P(StreamReading, EmptyFileIsNeverMappedAndEndsAtOnce) {
  QBStream* s = open_read(make_file("empty", ""));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags & QB_STREAM_MAPPED, 0);
  QBIOStatus status = QBIOStatus::kError;
  EXPECT_EQ(read_bytes(s, 4, status), "");
  EXPECT_EQ(status, QBIOStatus::kEof);
  EXPECT_EQ(os_file_size(s), 0u);
  os_close_file(s);
}

TEST_P(StreamReading, ReadsFailWhileMemoryIsLow) {
  QBStream* s = open_read(make_file("a", "0123"));
  ASSERT_NE(s, nullptr);
  QBIOStatus status = QBIOStatus::kNormal;
  {
    LowMemory low;
    // A refused read hands back no bytes.
    EXPECT_EQ(read_bytes(s, 3, status), "");
    EXPECT_EQ(status, QBIOStatus::kError);
  }
  // The first byte comes now, so the refused read did not move the position and the stream is
  // still usable.
  EXPECT_EQ(read_bytes(s, 1, status), "0");
  os_close_file(s);
}

TEST_P(StreamReading, ReadOnlyStreamsRefuseWritesAndCuts) {
  QBStream* s = open_read(make_file("a", "0123"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(os_write_file("x", 1, 1, s), QBIOStatus::kError);
  EXPECT_EQ(os_truncate_file(s), QBIOStatus::kError);
  os_close_file(s);
  // The refusals must also leave the file itself as it was, not just report an error.
  EXPECT_EQ(contents(path("a")), "0123");
}

// Bytes that tell their own offset apart, for reads long enough that a mapped file is
// read through its handle.
std::string long_bytes(size_t n) {
  // Steps of 7 alone would repeat every 256 bytes. Adding i / 251 shifts them: byte 0 is 0, but
  // byte 256 is 1792 + 1, whose low byte is 1.
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST_P(StreamReading, LongReadsGiveTheBytesFromThePosition) {
  // 13 bytes over a megabyte, so that the length is no multiple of the 8-byte items used below.
  const size_t n = (size_t{1} << 20) + 13;
  const std::string bytes = long_bytes(n);
  // In the last case 1048588 bytes follow offset 1 and 131074 items of 8 are asked for. 131073
  // fit, taking 1048584 bytes, so the position ends at 1048585 with 4 bytes unread.
  const struct {
    uint64_t start;
    size_t item;
    uint32_t items;
    QBIOStatus status;
    uint32_t got;  // whole items read
  } cases[] = {
      {0, 1, static_cast<uint32_t>(n), QBIOStatus::kNormal, static_cast<uint32_t>(n)},
      {5, 1, 1u << 19, QBIOStatus::kNormal, 1u << 19},
      {0, 1, static_cast<uint32_t>(n) + 100, QBIOStatus::kEof, static_cast<uint32_t>(n)},
      // Part of the last item stays unread.
      {1, 8, static_cast<uint32_t>(n / 8) + 1, QBIOStatus::kEof, static_cast<uint32_t>((n - 1) / 8)},
  };
  const std::string p = make_file("long", bytes);
  for (const auto& c : cases) {
    QBStream* s = open_read(p, c.start);
    ASSERT_NE(s, nullptr);
    std::string out(static_cast<size_t>(c.items) * c.item, '\0');
    uint32_t count = c.items;
    EXPECT_EQ(os_read_file(out.data(), c.item, count, s), c.status) << c.start << " " << c.items;
    EXPECT_EQ(count, c.got) << c.start << " " << c.items;
    const size_t took = static_cast<size_t>(c.got) * c.item;
    // Compared as a condition, so that a mismatch prints the start offset and not a megabyte of
    // bytes.
    EXPECT_TRUE(out.compare(0, took, bytes, static_cast<size_t>(c.start), took) == 0) << c.start;
    EXPECT_EQ(os_tell(s), c.start + took);
    // What follows comes from where the long read stopped.
    QBIOStatus status = QBIOStatus::kError;
    // Where the long read took everything, the expected text is empty, since substr at exactly the
    // end gives an empty string; the stream must then give nothing as well.
    EXPECT_EQ(read_bytes(s, 1, status), bytes.substr(static_cast<size_t>(c.start) + took, 1));
    os_close_file(s);
  }
}

// Bool gives false and true, which become the name endings Handle and Mapped, so a test filter can
// pick one way of reading.
INSTANTIATE_TEST_SUITE_P(MappedAndUnmapped, StreamReading, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Mapped") : std::string("Handle");
                         });

// Another program cuts a file while it is mapped: a long read gives what is left and
// the end of the data, not a fault on the view's missing pages.
TEST_F(StreamFiles, LongReadOfAMappedFileCutMeanwhileEndsShort) {
#ifdef _WIN32
  GTEST_SKIP() << "a mapped file cannot be cut on Windows";
#else
  const std::string bytes = long_bytes(size_t{1} << 20);
  const std::string p = make_file("cut", bytes);
  QBStream* s = os_open_file(p.c_str(), "rb", true, false, 0);
  ASSERT_NE(s, nullptr);
  // Without a mapped view the cut below would be an ordinary short file and the test would prove
  // nothing.
  ASSERT_NE(s->flags & QB_STREAM_MAPPED, 0);
  // The cut comes after opening: the view was made for the full megabyte, and only the first 100
  // bytes still exist.
  fs::resize_file(p, 100);
  QBIOStatus status = QBIOStatus::kError;
  EXPECT_EQ(read_bytes(s, static_cast<uint32_t>(bytes.size()), status), bytes.substr(0, 100));
  EXPECT_EQ(status, QBIOStatus::kEof);
  EXPECT_EQ(os_tell(s), 100u);
  os_close_file(s);
#endif
}

#ifndef _WIN32

// Letters and no zero byte: a zero in a result is a byte the file never held.
std::string letters(size_t n) {
  // 7 and 26 share no factor, so each run of 26 bytes holds 26 different letters, and i / 26
  // shifts the next run by one: byte 0 is a, byte 26 is b.
  std::string bytes(n, 'a');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return bytes;
}

// Short reads of a mapped file cut by another program meanwhile: copying from the
// view meets pages past the new end. Each read gives the whole items before the cut
// and the end of the data; reads before the cut are as before. The offsets lie on both
// sides of 128 KB, so that each read that passes the cut also leaves the page the cut
// is in for any page size up to 64 KB.
TEST_F(StreamFiles, ShortReadsOfAMappedFileCutMeanwhileEndAtTheCut) {
  const std::string bytes = letters(200000);
  // With the cut at 70000 and the start at 69000, 1000 bytes are left. Items of 4 give 250 and end
  // at the cut; items of 3 give 333, take 999 bytes and leave the position at 69999.
  const struct {
    uint64_t cut;
    uint64_t start;
    size_t item;
    uint32_t items;
    QBIOStatus status;
    uint32_t got;  // whole items read
  } cases[] = {
      {70000, 0, 1, 1000, QBIOStatus::kNormal, 1000},
      {70000, 69000, 1, 100000, QBIOStatus::kEof, 1000},
      {70000, 69000, 4, 30000, QBIOStatus::kEof, 250},
      {70000, 69000, 3, 40000, QBIOStatus::kEof, 333},
      {100, 140000, 1, 100, QBIOStatus::kEof, 0},
      {0, 0, 1, 150000, QBIOStatus::kEof, 0},
      // Within the page the cut falls in, whose rest the system shows as zeros.
      {70000, 69990, 1, 20, QBIOStatus::kEof, 10},
      {70000, 70010, 1, 10, QBIOStatus::kEof, 0},
  };
  for (const auto& c : cases) {
    // Written anew in each round, because the round before cut it.
    const std::string p = make_file("cut", bytes);
    QBStream* s = os_open_file(p.c_str(), "rb", true, false, c.start);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->flags & QB_STREAM_MAPPED, 0);
    fs::resize_file(p, c.cut);
    std::string out(c.item * c.items, '\0');
    uint32_t count = c.items;
    EXPECT_EQ(os_read_file(out.data(), c.item, count, s), c.status) << c.cut << " " << c.start;
    EXPECT_EQ(count, c.got) << c.cut << " " << c.start;
    // A start beyond the cut is pulled back to it: for the cut at 100 and the start at 140000
    // nothing is read and the position becomes 100.
    const uint64_t from = c.start < c.cut ? c.start : c.cut;
    EXPECT_EQ(out.substr(0, size_t{count} * c.item), bytes.substr(from, size_t{count} * c.item));
    EXPECT_EQ(os_tell(s), from + uint64_t{count} * c.item);
    if (c.status == QBIOStatus::kEof) {
      // The stream now ends at the cut, and what is before it still reads.
      EXPECT_EQ(os_file_size(s), c.cut);
      // Single bytes always use up what is before the cut. Larger items may leave a rest, as the
      // one byte left by items of 3, and then the stream is not at its end.
      EXPECT_TRUE(os_is_eof(s) || c.item != 1);
      QBIOStatus status = QBIOStatus::kError;
      ASSERT_EQ(os_seek_set(s, 0), QBIOStatus::kNormal);
      EXPECT_EQ(read_bytes(s, 64, status), bytes.substr(0, c.cut < 64 ? c.cut : 64));
    }
    os_close_file(s);
  }
}

// Byte by byte across the cut, as the reads of a many-byte delimiter go.
TEST_F(StreamFiles, ByteReadsOfAMappedFileCutMeanwhileEndAtTheCut) {
  // Ten bytes lie between the start at 69990 and the cut at 70000, so ten reads succeed and the
  // eleventh reports the end.
  const std::string bytes = letters(200000);
  const std::string p = make_file("cut", bytes);
  QBStream* s = os_open_file(p.c_str(), "rb", true, false, 69990);
  ASSERT_NE(s, nullptr);
  fs::resize_file(p, 70000);
  std::string got;
  QBIOStatus status = QBIOStatus::kNormal;
  // The limit of 100 ends the loop even if the stream kept handing out the zeros behind the cut.
  for (int i = 0; i < 100 && status == QBIOStatus::kNormal; ++i) got += read_bytes(s, 1, status);
  EXPECT_EQ(got, bytes.substr(69990, 10));
  EXPECT_EQ(status, QBIOStatus::kEof);
  os_close_file(s);
}

// A file that really ends in zeros is not taken for a cut one.
TEST_F(StreamFiles, MappedFileEndingInZerosReadsWhole) {
  // The 10000 bytes are read in steps of 300: 33 full reads give 9900, and the last gives 100 with
  // the end status. The zeros must count as data, and the size must not shrink to where the
  // letters stop.
  const std::string bytes = letters(5000) + std::string(5000, '\0');
  QBStream* s = os_open_file(make_file("zeros", bytes).c_str(), "rb", true, false, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->flags & QB_STREAM_MAPPED, 0);
  std::string got;
  QBIOStatus status = QBIOStatus::kNormal;
  while (status == QBIOStatus::kNormal) got += read_bytes(s, 300, status);
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(status, QBIOStatus::kEof);
  EXPECT_EQ(os_file_size(s), bytes.size());
  os_close_file(s);
}

// A view that was cut and one that was not, side by side: the cut is the first one's.
TEST_F(StreamFiles, ACutFileLeavesOtherMappedFilesWhole) {
  const std::string bytes = letters(200000);
  const std::string p = make_file("cut", bytes);
  const std::string q = make_file("whole", bytes);
  QBStream* cut = os_open_file(p.c_str(), "rb", true, false, 0);
  QBStream* whole = os_open_file(q.c_str(), "rb", true, false, 0);
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(whole, nullptr);
  // Cut to nothing while both views are open. The read of the first file has to end at once, and
  // the same read of the second must be complete.
  fs::resize_file(p, 0);
  QBIOStatus status = QBIOStatus::kError;
  EXPECT_EQ(read_bytes(cut, 150000, status), "");
  EXPECT_EQ(status, QBIOStatus::kEof);
  EXPECT_EQ(read_bytes(whole, 150000, status), bytes.substr(0, 150000));
  EXPECT_EQ(status, QBIOStatus::kNormal);
  uint32_t length = 0;
  // After 150000 of 200000 bytes the peek has to offer the remaining 50000, and no cut may be
  // reported for this stream.
  ASSERT_NE(os_peek_file(whole, length), nullptr);
  EXPECT_EQ(length, 50000u);
  EXPECT_FALSE(os_peek_cut(whole, 0));
  os_close_file(cut);
  os_close_file(whole);
}

// Views are watched up to a limit; a file opened past it is read through its handle.
TEST_F(StreamFiles, FilesPastTheWatchedViewsReadThroughTheirHandle) {
  const std::string p = make_file("many", "0123456789");
  std::vector<QBStream*> open;
  QBStream* s = nullptr;
  // Opens the same file again and again until one stream comes back unmapped. That stream stays in
  // s and is not put in the vector, so it is closed separately. Should all 1000 be mapped, the
  // flag check after the loop fails.
  for (int i = 0; i < 1000; ++i) {
    s = os_open_file(p.c_str(), "rb", true, false, 0);
    ASSERT_NE(s, nullptr);
    if (!(s->flags & QB_STREAM_MAPPED)) break;
    open.push_back(s);
  }
  EXPECT_EQ(s->flags & QB_STREAM_MAPPED, 0);
  EXPECT_GE(open.size(), 64u);
  QBIOStatus status = QBIOStatus::kError;
  EXPECT_EQ(read_bytes(s, 20, status), "0123456789");
  EXPECT_EQ(status, QBIOStatus::kEof);
  os_close_file(s);
  // Taken by reference, because closing sets the pointer it is given to null.
  for (QBStream*& mapped : open) os_close_file(mapped);
  // Closing has to give the watched places back: the next file opened is mapped again.
  s = os_open_file(p.c_str(), "rb", true, false, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->flags & QB_STREAM_MAPPED, 0);
  os_close_file(s);
}

// A SIGBUS that is no fault on a view still ends the process.
TEST(StreamDeathTest, ABusSignalOutsideTheViewsIsNotSwallowed) {
  const std::string p = (fs::temp_directory_path() / ("qb_bus_" + std::to_string(os_process_id()))).string();
  std::ofstream(p, std::ios::binary) << "abc";
  // The statement runs in a child process, so the signal ends only that one. It is raised while a
  // view is open, and only if the file was mapped; otherwise the child lives on and the test
  // fails.
  EXPECT_DEATH(
      {
        QBStream* s = os_open_file(p.c_str(), "rb", true, false, 0);
        if (s != nullptr && (s->flags & QB_STREAM_MAPPED)) std::raise(SIGBUS);
      },
      "");
  // This test has no fixture to clean up after it, so it removes its file itself.
  fs::remove(p);
}

#endif

// Each half withholds one of the two conditions: first the caller does not ask for mapping while
// the switch is on, then the caller asks while it is off.
TEST_F(StreamFiles, MappingNeedsTheCallerAndTheGlobalSwitch) {
  const std::string p = make_file("a", "0123");
  QBStream* s = os_open_file(p.c_str(), "rb", false, false, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags & QB_STREAM_MAPPED, 0);
  os_close_file(s);
  QBusemmap = false;
  s = os_open_file(p.c_str(), "rb", true, false, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags & QB_STREAM_MAPPED, 0);
  os_close_file(s);
}

// Besides the missing file, a folder, the mode r without its b and a null path each give no
// stream.
TEST_F(StreamFiles, RefusesMissingFilesFoldersAndUnknownModes) {
  EXPECT_EQ(os_open_file(path("missing").c_str(), "rb", true, false, 0), nullptr);
  EXPECT_EQ(os_open_file(dir_.string().c_str(), "rb", true, false, 0), nullptr);
  EXPECT_EQ(os_open_file(make_file("a", "x").c_str(), "r", true, false, 0), nullptr);
  EXPECT_EQ(os_open_file(nullptr, "rb", true, false, 0), nullptr);
}

TEST_F(StreamFiles, WritingReplacesTheFile) {
  const std::string p = make_file("a", "old contents");
  QBStream* s = os_open_file(p.c_str(), "wb", true, false, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags & QB_STREAM_MAPPED, 0);
  const uint32_t items[2] = {0x01020304, 0x05060708};
  EXPECT_EQ(os_write_file("new", 1, 3, s), QBIOStatus::kNormal);
  EXPECT_EQ(os_write_file(items, 4, 2, s), QBIOStatus::kNormal);
  // Three single bytes and two items of 4 bytes: 3 + 8 = 11. Positions count bytes, not items.
  EXPECT_EQ(os_tell(s), 11u);
  EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
  std::string expected = "new";
  // The expected bytes are taken from the array in memory, so the check holds for either byte
  // order.
  expected.append(reinterpret_cast<const char*>(items), 8);
  EXPECT_EQ(contents(p), expected);
}

TEST_F(StreamFiles, AppendAndUpdateCreateMissingFiles) {
  const std::string p = path("new");
  QBStream* s = os_open_file(p.c_str(), "ab", false, false, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(os_write_file("abc", 1, 3, s), QBIOStatus::kNormal);
  os_close_file(s);
  s = os_open_file(p.c_str(), "ab", false, false, 0);
  ASSERT_NE(s, nullptr);
  // Append mode starts at the end of what is there, so the position is 3 before anything is
  // written.
  EXPECT_EQ(os_tell(s), 3u);
  EXPECT_EQ(os_write_file("def", 1, 3, s), QBIOStatus::kNormal);
  os_close_file(s);
  EXPECT_EQ(contents(p), "abcdef");

  const std::string q = path("update");
  // Update mode creates a missing file too, and writes, seeks and reads on the one stream.
  s = os_open_file(q.c_str(), "r+b", true, false, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags & QB_STREAM_MAPPED, 0);
  EXPECT_EQ(os_write_file("12345", 1, 5, s), QBIOStatus::kNormal);
  EXPECT_EQ(os_seek_set(s, 1), QBIOStatus::kNormal);
  QBIOStatus status = QBIOStatus::kError;
  EXPECT_EQ(read_bytes(s, 2, status), "23");
  os_close_file(s);
  EXPECT_EQ(contents(q), "12345");
}

// The x goes to offset 4 and the position moves to 5, so the cut keeps 5 bytes, the one just
// written among them.
TEST_F(StreamFiles, TruncateCutsAtThePosition) {
  const std::string p = make_file("a", "0123456789");
  QBStream* s = os_open_file(p.c_str(), "r+b", false, false, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(os_seek_set(s, 4), QBIOStatus::kNormal);
  EXPECT_EQ(os_write_file("x", 1, 1, s), QBIOStatus::kNormal);
  EXPECT_EQ(os_truncate_file(s), QBIOStatus::kNormal);
  EXPECT_EQ(os_file_size(s), 5u);
  EXPECT_EQ(os_sync_file(s), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 5u);
  os_close_file(s);
  EXPECT_EQ(contents(p), "0123x");
}

// Targets before offset 0 are refused and leave the position where it was; 5 before the end of 4
// bytes would be -1. Memory streams clamp such seeks instead.
TEST_F(StreamFiles, HandleSeekBeforeTheStartFails) {
  const std::string p = make_file("a", "0123");
  QBusemmap = false;
  QBStream* s = os_open_file(p.c_str(), "rb", true, false, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(os_seek_set(s, -1), QBIOStatus::kError);
  EXPECT_EQ(os_seek_cur(s, -1), QBIOStatus::kError);
  EXPECT_EQ(os_seek_end(s, -5), QBIOStatus::kError);
  EXPECT_EQ(os_tell(s), 0u);
  os_close_file(s);
}

// Bytes 0, 1, 2, ... of a file being written, so that a misplaced block shows.
std::string pattern(size_t n) {
  // The values run 0, 7, 14 and on, keeping the low byte, and i / 251 shifts them so that blocks
  // displaced by 256 bytes do not look alike.
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// The first three writes make 306 bytes, so the fourth brings the total to kStreamBufferSize + 206
// and has to cross the buffer's end.
TEST_F(StreamFiles, BufferedWritesKeepPositionsExactAndAllReachTheFile) {
  // Small writes, one that crosses the buffer's end, and one larger than the buffer.
  const size_t sizes[] = {1, 5, 300, kStreamBufferSize - 100, 250, 3 * kStreamBufferSize + 17, 9};
  const std::string p = path("w");
  QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
  ASSERT_NE(s, nullptr);
  size_t total = 0;
  for (size_t size : sizes) total += size;
  const std::string bytes = pattern(total);
  size_t at = 0;
  for (size_t size : sizes) {
    ASSERT_EQ(os_write_file(bytes.data() + at, 1, static_cast<uint32_t>(size), s), QBIOStatus::kNormal) << size;
    at += size;
    // The position counts bytes still in the buffer as well as those already handed over.
    EXPECT_EQ(os_tell(s), at) << size;
  }
  EXPECT_EQ(os_file_size(s), total);
  // Asked again because finding the size must not move the position; the next write has to go at
  // the end.
  EXPECT_EQ(os_tell(s), total);
  // No flush: closing writes what is buffered.
  EXPECT_EQ(os_write_file("end", 1, 3, s), QBIOStatus::kNormal);
  EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
  const std::string written = contents(p);
  EXPECT_EQ(written.size(), total + 3);
  EXPECT_TRUE(written == bytes + "end");
}

// The file goes from 0123456789 to ab23456789, then ab23cd6789, and X at offset 3 makes
// ab2Xcd6789. With tail it has 14 bytes; the mark at 12 replaces the i, and the cut at 13 drops
// the l. Each seek, read or cut must find the bytes written before it in place.
TEST_F(StreamFiles, BufferedBytesAreInPlaceForSeeksReadsAndCuts) {
  const std::string p = make_file("u", "0123456789");
  QBStream* s = os_open_file(p.c_str(), "r+b", false, false, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(os_write_file("ab", 1, 2, s), QBIOStatus::kNormal);
  QBIOStatus status = QBIOStatus::kError;
  EXPECT_EQ(read_bytes(s, 2, status), "23");  // reading goes on after the written bytes
  EXPECT_EQ(os_write_file("cd", 1, 2, s), QBIOStatus::kNormal);
  EXPECT_EQ(os_seek_cur(s, -3), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 3u);
  EXPECT_EQ(os_write_file("X", 1, 1, s), QBIOStatus::kNormal);
  EXPECT_EQ(os_seek_end(s, 0), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 10u);
  EXPECT_EQ(os_write_file("tail", 1, 4, s), QBIOStatus::kNormal);
  EXPECT_EQ(os_file_size(s), 14u);
  EXPECT_EQ(os_seek_set(s, 12), QBIOStatus::kNormal);
  EXPECT_EQ(os_write_file("!", 1, 1, s), QBIOStatus::kNormal);
  EXPECT_EQ(os_truncate_file(s), QBIOStatus::kNormal);
  EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
  EXPECT_EQ(contents(p), "ab2Xcd6789ta!");
}

TEST_F(StreamFiles, AHandOverFailureAtAnyOffsetIsReportedAndNothingAfterItIsWritten) {
  const size_t total = 3 * kStreamBufferSize;
  const std::string bytes = pattern(total);
  // The limits lie at the start, around the buffer's edges, and one byte before the end, where
  // only the last byte is lost.
  const uint64_t limits[] = {0, 1, 999, kStreamBufferSize - 1, kStreamBufferSize, kStreamBufferSize + 1,
                             2 * kStreamBufferSize + 5, total - 1};
  for (uint64_t limit : limits) {
    SCOPED_TRACE(limit);
    const std::string p = path("h");
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    ASSERT_NE(s, nullptr);
    stream_fail_handoff_after(limit);
    bool failed = false;
    // Buffering may hide a failure for a while: a write can succeed although its bytes are lost
    // later. So the loop does not expect a certain write to fail, only that none succeeds after
    // the first failure.
    for (size_t at = 0; at < total; at += 1000) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(1000, total - at));
      const QBIOStatus written = os_write_file(bytes.data() + at, 1, n, s);
      // Once bytes are lost, every later write fails too.
      if (failed) {
        EXPECT_EQ(written, QBIOStatus::kError) << at;
      }
      failed = failed || written != QBIOStatus::kNormal;
    }
    // If no write has failed yet, this one is still accepted; the flush and the close then have to
    // report the loss.
    EXPECT_EQ(os_write_file("x", 1, 1, s), failed ? QBIOStatus::kError : QBIOStatus::kNormal);
    EXPECT_EQ(os_flush_file(s), QBIOStatus::kError);
    EXPECT_EQ(os_close_file(s), QBIOStatus::kError);
    // The failure setting names no stream, so it is ended before the next round opens one.
    stream_end_failures();
    const std::string written = contents(p);
    // Exactly the bytes up to the limit are in the file: none are missing before it, and nothing
    // was written after the gap.
    EXPECT_EQ(written.size(), limit);
    EXPECT_TRUE(written == bytes.substr(0, limit));
  }
}

TEST_F(StreamFiles, BufferedBytesThatCannotBeHandedOverFailTheFlushOrTheClose) {
  for (bool flush : {true, false}) {
    SCOPED_TRACE(flush);
    const std::string p = path("f");
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    ASSERT_NE(s, nullptr);
    // Three bytes fit in the buffer, so the write succeeds. Only one of them can be handed over
    // afterwards, and without a flush the close is the only call left to report it.
    EXPECT_EQ(os_write_file("abc", 1, 3, s), QBIOStatus::kNormal);
    stream_fail_handoff_after(1);
    if (flush) {
      EXPECT_EQ(os_flush_file(s), QBIOStatus::kError);
    }
    // The close reports the loss even if the flush has already done so.
    EXPECT_EQ(os_close_file(s), QBIOStatus::kError);
    stream_end_failures();
    EXPECT_EQ(contents(p), "a");
  }
}

TEST(StreamModes, ModeTextsAndWhatTheyMean) {
  struct Case {
    const char* text;
    QBOpenMode mode;
    bool reads_only;
    bool at_end;
  };
  const Case cases[] = {
      {"rb", QBOpenMode::read, true, false},
      {"wb", QBOpenMode::write, false, false},
      {"wxb", QBOpenMode::write_new, false, false},
      {"wxpb", QBOpenMode::write_new_private, false, false},
      {"r+b", QBOpenMode::read_write, false, false},
      {"ab", QBOpenMode::append, false, true},
  };
  for (const Case& c : cases) {
    QBOpenMode mode = QBOpenMode::read;
    ASSERT_TRUE(stream_parse_mode(c.text, mode)) << c.text;
    EXPECT_EQ(mode, c.mode) << c.text;
    EXPECT_EQ(stream_mode_reads_only(mode), c.reads_only) << c.text;
    EXPECT_EQ(stream_mode_at_end(mode), c.at_end) << c.text;
  }
  // A mode must match as a whole: other order, capitals, a missing b or a trailing space are
  // refused, and the caller's variable keeps its value.
  for (const char* text : {"", "r", "w", "a", "rb+", "RB", "rb ", "wpxb", "a+b"}) {
    QBOpenMode mode = QBOpenMode::append;
    EXPECT_FALSE(stream_parse_mode(text, mode)) << text;
    EXPECT_EQ(mode, QBOpenMode::append) << text;
  }
}

TEST(MemoryStream, ReadsWholeItemsAndClampsSeeks) {
  const char bytes[] = "0123456789ABC";  // 13 bytes used
  // The size is given as 13 to leave out the terminating zero of the array.
  QBStream* s = os_open_memory_stream(bytes, 13);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags & QB_STREAM_MEMORY, QB_STREAM_MEMORY);
  EXPECT_EQ(os_file_size(s), 13u);
  ASSERT_EQ(os_seek_set(s, 4), QBIOStatus::kNormal);
  // Ten items of 4 bytes with 9 left: 2 items, and 1 byte stays.
  char items[40] = {};
  uint32_t count = 10;
  EXPECT_EQ(os_read_file(items, 4, count, s), QBIOStatus::kEof);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::string(items, 8), "456789AB");
  // The stream's pointer lies in the caller's own array, which therefore has to outlive the
  // stream.
  EXPECT_EQ(s->pointer, bytes + 12);
  EXPECT_FALSE(os_is_eof(s));

  // Memory streams clamp seeks and still report success: 12 + 100 stops at 13, and 13 - 100 stops
  // at 0.
  EXPECT_EQ(os_seek_cur(s, 100), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 13u);
  EXPECT_TRUE(os_is_eof(s));
  EXPECT_EQ(os_seek_cur(s, -100), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 0u);
  EXPECT_EQ(os_seek_set(s, -5), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 0u);
  EXPECT_EQ(os_seek_end(s, -3), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 10u);
  // The extreme offsets would overflow if simply added to the position; they have to end at the
  // limits as well.
  EXPECT_EQ(os_seek_end(s, INT64_MAX), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 13u);
  EXPECT_EQ(os_seek_cur(s, INT64_MIN), QBIOStatus::kNormal);
  EXPECT_EQ(os_tell(s), 0u);

  EXPECT_EQ(os_write_file("x", 1, 1, s), QBIOStatus::kError);
  EXPECT_EQ(os_truncate_file(s), QBIOStatus::kError);
  EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
  EXPECT_EQ(s, nullptr);
  EXPECT_STREQ(bytes, "0123456789ABC");
}

// A null pointer is accepted only with size 0. Such a stream is at its end before any read, while
// null with 5 bytes opens nothing.
TEST(MemoryStream, EmptyStreamEndsAtOnce) {
  QBStream* s = os_open_memory_stream(nullptr, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(os_is_eof(s));
  char c = 0;
  uint32_t count = 1;
  EXPECT_EQ(os_read_file(&c, 1, count, s), QBIOStatus::kEof);
  EXPECT_EQ(count, 0u);
  os_close_file(s);
  EXPECT_EQ(os_open_memory_stream(nullptr, 5), nullptr);
}

TEST(MemoryStream, RefusesNullArgumentsAndLowMemory) {
  const char bytes[] = "ab";
  QBStream* s = os_open_memory_stream(bytes, 2);
  ASSERT_NE(s, nullptr);
  uint32_t count = 1;
  EXPECT_EQ(os_read_file(nullptr, 1, count, s), QBIOStatus::kError);
  char c = 0;
  EXPECT_EQ(os_read_file(&c, 1, count, nullptr), QBIOStatus::kError);
  {
    LowMemory low;
    EXPECT_EQ(os_read_file(&c, 1, count, s), QBIOStatus::kError);
    EXPECT_EQ(count, 0u);
  }
  // The refused read set the count to 0, so it has to be filled in again. The read then gets the
  // first byte, as the refusals did not move the position.
  count = 1;
  EXPECT_EQ(os_read_file(&c, 1, count, s), QBIOStatus::kNormal);
  EXPECT_EQ(c, 'a');
  os_close_file(s);
  // Closing a null stream counts as success, so callers need not check first.
  QBStream* none = nullptr;
  EXPECT_EQ(os_close_file(none), QBIOStatus::kNormal);
}

}  // namespace
