// Files and folders by path, whole-file reads and writes for URLs, and the stream
// layer's failure seams.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/memory.h"
#include "platform/files.h"
#include "platform/globals.h"
#include "platform/stream.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using FilesTest = TempFolderTest;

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
  ASSERT_EQ(os_set_permissions(file.c_str(), 0444), 0);
  EXPECT_TRUE(os_is_read_only(file.c_str()));
  EXPECT_TRUE(os_is_read_only(path("").c_str()));
  EXPECT_FALSE(os_is_read_only(path("missing").c_str()));
  EXPECT_EQ(os_set_permissions(path("missing").c_str(), 0644), 2);
}

TEST_F(FilesTest, RenameNeverReplacesAndDeleteRemoves) {
  const std::string a = write_file("a", "one");
  const std::string b = write_file("b", "two");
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
  char* before = os_get_current_folder();
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(os_set_current_folder(path("").c_str()));
  char* now = os_get_current_folder();
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(fs::path(now), fs::canonical(dir_));
  EXPECT_TRUE(os_set_current_folder(before));
  EXPECT_FALSE(os_set_current_folder(path("missing").c_str()));
  engine_delete(now);
  engine_delete(before);
}

TEST_F(FilesTest, UmaskReturnsThePreviousMask) {
  const uint32_t old = os_set_umask(0);
  EXPECT_EQ(os_set_umask(old), 0u);
}

TEST_F(FilesTest, UrlFilesReadAndWriteWhole) {
  const std::string p = path("u");
  ASSERT_EQ(os_write_url_file(p.c_str(), "long contents", 13), QB_URL_FILE_OK);
  ASSERT_EQ(os_write_url_file(p.c_str(), "short", 5), QB_URL_FILE_OK);  // cut after the new bytes
  char* bytes = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(os_read_url_file(p.c_str(), bytes, length), QB_URL_FILE_OK);
  EXPECT_EQ(std::string(bytes, length), "short");
  EXPECT_EQ(bytes[length], '\0');
  engine_delete(bytes);
  ASSERT_EQ(os_write_url_file(p.c_str(), "", 0), QB_URL_FILE_OK);
  ASSERT_EQ(os_read_url_file(p.c_str(), bytes, length), QB_URL_FILE_OK);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(os_read_url_file(path("missing").c_str(), bytes, length), QB_URL_FILE_CANT_OPEN);
  EXPECT_EQ(os_write_url_file(path("no/such/folder").c_str(), "x", 1), QB_URL_FILE_CANT_OPEN);
}

TEST_F(FilesTest, UrlFilesAreRefusedWithoutFileAccess) {
  const std::string p = write_file("u", "secret");
  QBnofiles = true;
  char* bytes = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(os_read_url_file(p.c_str(), bytes, length), QB_URL_FILE_CANT_OPEN);
  EXPECT_EQ(os_write_url_file(p.c_str(), "x", 1), QB_URL_FILE_CANT_OPEN);
  QBnofiles = false;
  EXPECT_EQ(read_file(p), "secret");
}

TEST_F(FilesTest, WriteSeamFailsAtTheLimitAfterWritingWhatFits) {
  const std::string p = path("w");
  QBStream* stream = os_open_file(p.c_str(), "wb", false, false, 0);
  ASSERT_NE(stream, nullptr);
  stream_fail_writes_after(5);
  EXPECT_EQ(os_write_file("abc", 1, 3, stream), QB_IO_NORMAL);
  EXPECT_EQ(os_write_file("defg", 1, 4, stream), QB_IO_ERROR);
  EXPECT_EQ(os_write_file("h", 1, 1, stream), QB_IO_ERROR);
  stream_end_failures();
  EXPECT_EQ(os_write_file("i", 1, 1, stream), QB_IO_NORMAL);
  EXPECT_EQ(os_close_file(stream), QB_IO_NORMAL);
  EXPECT_EQ(read_file(p), "abcdei");
}

TEST_F(FilesTest, FlushAndCloseSeamsFailOnce) {
  QBStream* stream = os_open_file(path("f").c_str(), "wb", false, false, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(os_flush_file(stream), QB_IO_NORMAL);
  stream_fail_next_flush();
  EXPECT_EQ(os_flush_file(stream), QB_IO_ERROR);
  EXPECT_EQ(os_flush_file(stream), QB_IO_NORMAL);
  stream_fail_next_close();
  EXPECT_EQ(os_close_file(stream), QB_IO_ERROR);
  EXPECT_EQ(stream, nullptr);
  static const char bytes[] = "m";
  QBStream* memory = os_open_memory_stream(bytes, 1);
  EXPECT_EQ(os_flush_file(memory), QB_IO_ERROR);
  os_close_file(memory);
}

}  // namespace
