// Files and folders by path, whole-file reads and writes for URLs, and the stream
// layer's failure seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/bytebuilder.h"
#include "core/base/memory.h"
#include "platform/files.h"
#include "platform/globals.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using FilesTest = TempFolderTest;

// The second argument picks the kind asked for: true matches a file, false a folder, and a path of
// the other kind counts as absent.
TEST_F(FilesTest, ExistsTellsFilesFromFolders) {
  const std::string file = write_file("a", "x");
  EXPECT_TRUE(os_exists(file.c_str(), true));
  EXPECT_FALSE(os_exists(file.c_str(), false));
  EXPECT_TRUE(os_exists(path("").c_str(), false));
  EXPECT_FALSE(os_exists(path("").c_str(), true));
  EXPECT_FALSE(os_exists(path("missing").c_str(), true));
}

TEST_F(FilesTest, ReadOnlyMeansAFolderOrNoOwnerWriteBit) {
  const std::string file = write_file("a", "x");
  EXPECT_FALSE(os_is_read_only(file.c_str()));
  ASSERT_TRUE(os_set_permissions(file.c_str(), 0444));
  EXPECT_TRUE(os_is_read_only(file.c_str()));
  EXPECT_TRUE(os_is_read_only(path("").c_str()));
  // A missing path is not read-only either, so a false answer does not prove that the file is
  // there.
  EXPECT_FALSE(os_is_read_only(path("missing").c_str()));
  EXPECT_FALSE(os_set_permissions(path("missing").c_str(), 0644));
}

TEST_F(FilesTest, RenameNeverReplacesAndDeleteRemoves) {
  const std::string a = write_file("a", "one");
  const std::string b = write_file("b", "two");
  // POSIX rename() would silently replace b, so os_rename has to refuse by itself; the same call
  // succeeds below once b is deleted.
  EXPECT_FALSE(os_rename(a.c_str(), b.c_str()));
  EXPECT_EQ(read_file(b), "two");
  ASSERT_TRUE(os_delete_file(b.c_str()));
  EXPECT_FALSE(exists(b));
  ASSERT_TRUE(os_rename(a.c_str(), b.c_str()));
  EXPECT_EQ(read_file(b), "one");
  EXPECT_FALSE(exists(a));
  EXPECT_FALSE(os_delete_file(a.c_str()));
}

TEST_F(FilesTest, CurrentFolderRoundTrips) {
  // The caller owns the returned string and frees it with engine_delete.
  char* before = os_get_current_folder();
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(os_set_current_folder(path("").c_str()));
  char* now = os_get_current_folder();
  ASSERT_NE(now, nullptr);
  // The temporary folder may be reached through a symbolic link, while the system reports the
  // resolved path, hence canonical().
  EXPECT_EQ(fs::path(now), fs::canonical(dir_));
  // The current folder belongs to the whole process, so later tests would run in the temporary one
  // without this step.
  EXPECT_TRUE(os_set_current_folder(before));
  EXPECT_FALSE(os_set_current_folder(path("missing").c_str()));
  engine_delete(now);
  engine_delete(before);
}

// The listing of the current folder, its lines sorted (the folder's own order is
// the platform's).
std::vector<std::string> listing(bool files, bool detailed) {
  QBByteBuilder out;
  EXPECT_TRUE(os_list_files(files, detailed, out));
  std::vector<std::string> lines;
  std::istringstream in(std::string(out.text() != nullptr ? out.text() : "", out.length()));
  // A final line feed adds no empty entry, and empty output gives no lines at all.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Splits at every comma and keeps empty fields: "a,,b" gives "a", "" and "b", so n commas make n +
// 1 fields.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    fields.push_back(line.substr(start, comma - start));
  }
  // The rest is added even when it is empty; a detailed line ends in an empty file type, which
  // would otherwise go missing from the count of 11.
  fields.push_back(line.substr(start));
  return fields;
}

TEST_F(FilesTest, ListsFilesAndFoldersOfTheCurrentFolder) {
  write_file("a.txt", "12345");
  write_file("b c", "");
  write_file("x,y", "1");
  fs::create_directory(dir_ / "sub");
  // os_list_files takes no path and reads the current folder, so the test has to stand in it.
  EnterFolder inside(dir_);
  EXPECT_EQ(listing(true, false), (std::vector<std::string>{"a.txt", "b c", "x,y"}));
  // "." is left out; ".." is a folder like any other.
  EXPECT_EQ(listing(false, false), (std::vector<std::string>{"..", "sub"}));
}

TEST_F(FilesTest, DetailedLinesCarryEncodedNamesSizesTimesAndPermissions) {
  write_file("a.txt", "12345");
  write_file("b c", "");
  write_file("x,y", "1");
  const double now = os_seconds();
  EnterFolder inside(dir_);
  const std::vector<std::string> lines = listing(true, true);
  ASSERT_EQ(lines.size(), 3u);
  struct Expected {
    const char* encoded;
    const char* size;
    const char* file;
  };
  // In the order of the sorted lines. A space becomes a plus sign and a comma %2C, so a comma in a
  // name cannot be taken for a field separator.
  const Expected expected[] = {{"a.txt", "5", "a.txt"}, {"b+c", "0", "b c"}, {"x%2Cy", "1", "x,y"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = fields_of(lines[i]);
    ASSERT_EQ(fields.size(), 11u) << lines[i];
    EXPECT_EQ(fields[0], expected[i].encoded);
    EXPECT_EQ(fields[1], expected[i].size);
    EXPECT_EQ(fields[2], "");  // no resource fork
    // Three times in seconds on the same clock as os_seconds; the wide window keeps coarse file
    // times from failing the test.
    for (size_t t = 3; t <= 5; ++t) {
      EXPECT_NEAR(std::strtod(fields[t].c_str(), nullptr), now, 600.0) << lines[i];
    }
    EXPECT_EQ(fields[6] + fields[7] + fields[8], "000");
    // The bare name resolves because the folder is still current. The expected value is read from
    // disk, since the umask decides it; mode 0644 is listed as "644".
    const auto perms = static_cast<unsigned>(fs::status(expected[i].file).permissions() & fs::perms::mask) & 0777u;
    char octal[8];
    snprintf(octal, sizeof octal, "%03o", perms);
    EXPECT_EQ(fields[9], octal);
    EXPECT_EQ(fields[10], "");  // no file type
  }
}

TEST_F(FilesTest, AFolderThatIsGoneListsNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps the current folder from being removed";
#else
  fs::create_directory(dir_ / "gone");
  EnterFolder inside(dir_ / "gone");
  // POSIX lets an empty folder be removed while it is current. The listing must then succeed with
  // no entries, not even "..", because listing() also expects os_list_files to return true.
  fs::remove(dir_ / "gone");
  EXPECT_TRUE(listing(true, false).empty());
  EXPECT_TRUE(listing(false, true).empty());
#endif
}

TEST_F(FilesTest, UmaskReturnsThePreviousMask) {
  // A mask can be read only by setting another, so the second call both restores the old mask and
  // reports the 0 set here.
  const uint32_t old = os_set_umask(0);
  EXPECT_EQ(os_set_umask(old), 0u);
}

TEST_F(FilesTest, UrlFilesReadAndWriteWhole) {
  const std::string p = path("u");
  ASSERT_EQ(os_write_url_file(p.c_str(), "long contents", 13), QBUrlFileStatus::kOk);
  ASSERT_EQ(os_write_url_file(p.c_str(), "short", 5), QBUrlFileStatus::kOk);  // cut after the new bytes
  char* bytes = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(os_read_url_file(p.c_str(), bytes, length), QBUrlFileStatus::kOk);
  EXPECT_EQ(std::string(bytes, length), "short");
  // The terminating NUL lies past the counted length, so the buffer holds length + 1 bytes.
  EXPECT_EQ(bytes[length], '\0');
  engine_delete(bytes);
  ASSERT_EQ(os_write_url_file(p.c_str(), "", 0), QBUrlFileStatus::kOk);
  ASSERT_EQ(os_read_url_file(p.c_str(), bytes, length), QBUrlFileStatus::kOk);
  // An empty file reads successfully with null bytes, so the status, not the pointer, tells
  // success from failure, and there is nothing to free.
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(os_read_url_file(path("missing").c_str(), bytes, length), QBUrlFileStatus::kCantOpen);
  // Missing parent folders are not created.
  EXPECT_EQ(os_write_url_file(path("no/such/folder").c_str(), "x", 1), QBUrlFileStatus::kCantOpen);
}

TEST_F(FilesTest, UrlFilesAreRefusedWithoutFileAccess) {
  const std::string p = write_file("u", "secret");
  // This global outlives the test and must be cleared again, or later tests would be refused too.
  // The refusal looks the same as a file that cannot be opened.
  QBnofiles = true;
  char* bytes = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(os_read_url_file(p.c_str(), bytes, length), QBUrlFileStatus::kCantOpen);
  EXPECT_EQ(os_write_url_file(p.c_str(), "x", 1), QBUrlFileStatus::kCantOpen);
  QBnofiles = false;
  // The old contents show that the refused write did not even truncate the file.
  EXPECT_EQ(read_file(p), "secret");
}

TEST_F(FilesTest, WriteSeamFailsAtTheLimitAfterWritingWhatFits) {
  const std::string p = path("w");
  QBStream* stream = os_open_file(p.c_str(), "wb", false, false, 0);
  ASSERT_NE(stream, nullptr);
  // The limit counts bytes across writes: "abc" leaves room for 2, so "defg" puts down "de" and
  // fails, and "h" finds no room. Once the failures end, "i" follows directly, which gives
  // "abcdei".
  stream_fail_writes_after(5);
  EXPECT_EQ(os_write_file("abc", 1, 3, stream), QBIOStatus::kNormal);
  EXPECT_EQ(os_write_file("defg", 1, 4, stream), QBIOStatus::kError);
  EXPECT_EQ(os_write_file("h", 1, 1, stream), QBIOStatus::kError);
  stream_end_failures();
  EXPECT_EQ(os_write_file("i", 1, 1, stream), QBIOStatus::kNormal);
  EXPECT_EQ(os_close_file(stream), QBIOStatus::kNormal);
  EXPECT_EQ(read_file(p), "abcdei");
}

TEST_F(FilesTest, FlushAndCloseSeamsFailOnce) {
  QBStream* stream = os_open_file(path("f").c_str(), "wb", false, false, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(os_flush_file(stream), QBIOStatus::kNormal);
  // Armed for a single flush: the next one fails and the one after it succeeds on the same stream.
  stream_fail_next_flush();
  EXPECT_EQ(os_flush_file(stream), QBIOStatus::kError);
  EXPECT_EQ(os_flush_file(stream), QBIOStatus::kNormal);
  stream_fail_next_close();
  EXPECT_EQ(os_close_file(stream), QBIOStatus::kError);
  // A failed close still nulls the caller's pointer, so it cannot be tried again.
  EXPECT_EQ(stream, nullptr);
  static const char bytes[] = "m";
  QBStream* memory = os_open_memory_stream(bytes, 1);
  // No failure is armed here: a memory stream refuses a flush by itself.
  EXPECT_EQ(os_flush_file(memory), QBIOStatus::kError);
  os_close_file(memory);
}

}  // namespace
