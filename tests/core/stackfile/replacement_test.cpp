// Replacing a file by renaming a complete new one over it: the previous file survives
// every failure, and its permissions, owner and links stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/stackfile/iohelpers.h"
#include "core/stackfile/replacement.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "support/fault_sweep.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Works in a temporary folder made by TempFolderTest. A test arranges the old file and perhaps a
// fault, calls replace once or more, then looks at the folder.
class ReplacementTest : public TempFolderTest {
 protected:
  // Writes the new contents in pieces of three bytes, as a record writer does;
  // true when every write succeeded and the replacement was committed.
  bool replace(const std::string& target, const std::string& contents) {
    // The order is fixed: begin opens the new file, stream() is written to, and commit puts it in
    // place. Leaving the scope without a commit drops the new contents.
    QBFileReplacement replacement;
    if (replacement.begin(target.c_str()) != QB_REPLACE_OK) return false;
    // substr shortens the last piece, so 8 bytes go out as 3, 3 and 2. Several small writes let a
    // fault strike between pieces as well as inside one.
    for (size_t at = 0; at < contents.size(); at += 3) {
      const std::string piece = contents.substr(at, 3);
      if (io_write(piece.data(), 1, static_cast<uint32_t>(piece.size()), replacement.stream()) != QBIOStatus::kNormal) {
        return false;  // the replacement is undone as it goes out of scope
      }
    }
    return replacement.commit() == QB_REPLACE_OK;
  }
};

TEST_F(ReplacementTest, CommitReplacesAndDropsTheBackup) {
  const std::string target = write_file("s", "old contents");
  ASSERT_TRUE(replace(target, "new contents"));
  EXPECT_EQ(read_file(target), "new contents");
  // The name with "~" is the backup of the old file; once the new one is in place it has to be
  // gone.
  EXPECT_FALSE(exists(target + "~"));
}

TEST_F(ReplacementTest, ANewFileGetsTheMaskPermissionsWithExecuteWhereReadable) {
  const std::string target = path("n");
  // Mask 027 takes write from the group and everything from others. Read and write for all, less
  // the mask, is 0640; adding execute wherever read is left gives the expected 0750. The former
  // mask is kept because it belongs to the whole process.
  const uint32_t mask = os_set_umask(027);
  ASSERT_TRUE(replace(target, "x"));
  os_set_umask(mask);
#ifdef _WIN32
  // Only the read-only attribute exists there, and a new file is writable.
  EXPECT_FALSE(os_is_read_only(target.c_str()));
#else
  const auto perms = fs::status(target).permissions();
  EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
#endif
}

TEST_F(ReplacementTest, AFailedWriteAtEveryOffsetKeepsThePreviousFile) {
  const std::string old_contents = "the previous file, whole";
  const std::string new_contents = "a longer file that replaces the previous one";
  const std::string target = write_file("s", old_contents);
  // The first lambda makes the save that has to fail, the second looks at what it left behind. The
  // 44 new bytes go out in 15 pieces, so limits fall at the edges of pieces and inside them.
  // Writing straight into the target would show up as a damaged old file.
  qb_fault_sweep(
      QBFaultKind::kDiskFull, new_contents.size(),
      [&](uint64_t limit) { EXPECT_FALSE(replace(target, new_contents)) << limit; },
      [&](uint64_t limit) {
        EXPECT_EQ(read_file(target), old_contents) << limit;
        EXPECT_FALSE(exists(target + "~")) << limit;
      });
  // A save without a fault must work after all those failures, which shows that they left nothing
  // in its way.
  ASSERT_TRUE(replace(target, new_contents));
  EXPECT_EQ(read_file(target), new_contents);
}

// Here it does not matter which step notices the lost bytes. A write may return an error, or
// commit may be the first to find out; in both cases replace has to return false and the old file
// has to stay.
TEST_F(ReplacementTest, BytesThatNeverReachTheFileAtAnyOffsetKeepThePreviousFile) {
  const std::string old_contents = "the previous file, whole";
  const std::string new_contents = "a longer file that replaces the previous one";
  const std::string target = write_file("s", old_contents);
  qb_fault_sweep(
      QBFaultKind::kWriteError, new_contents.size(),
      [&](uint64_t limit) { EXPECT_FALSE(replace(target, new_contents)) << limit; },
      [&](uint64_t limit) {
        EXPECT_EQ(read_file(target), old_contents) << limit;
        EXPECT_FALSE(exists(target + "~")) << limit;
      });
}

// All three bytes may be accepted by the write, with the trouble showing up when the stream is
// flushed or closed. commit must check both before it touches the old file.
TEST_F(ReplacementTest, AFailedFlushOrCloseIsAFailure) {
  const std::string target = write_file("s", "old");
  stream_fail_next_flush();
  EXPECT_FALSE(replace(target, "new"));
  EXPECT_EQ(read_file(target), "old");
  stream_fail_next_close();
  EXPECT_FALSE(replace(target, "new"));
  EXPECT_EQ(read_file(target), "old");
  EXPECT_FALSE(exists(target + "~"));
}

TEST_F(ReplacementTest, WithoutAnOldFileAFailureLeavesNothing) {
  const std::string target = path("fresh");
  // With 2 bytes let through, the first piece of 3 cannot be written whole, so the save breaks off
  // at its start.
  stream_fail_writes_after(2);
  EXPECT_FALSE(replace(target, "contents"));
  // Ends the injected fault so that later stream work is not hit by it.
  stream_end_failures();
  EXPECT_FALSE(exists(target));
}

// The target is already damaged, so "s~" may be the last whole copy. A failed save must therefore
// neither delete nor overwrite it; it goes once a complete new file stands in the target's place.
TEST_F(ReplacementTest, ABackupOfAnEarlierSaveStaysUntilANewFileIsInPlace) {
  const std::string target = write_file("s", "cut by an earlier save");
  write_file("s~", "an earlier run's backup");
  stream_fail_writes_after(3);
  EXPECT_FALSE(replace(target, "first save"));
  stream_end_failures();
  EXPECT_EQ(read_file(target + "~"), "an earlier run's backup");
  ASSERT_TRUE(replace(target, "second save"));
  EXPECT_EQ(read_file(target), "second save");
  EXPECT_FALSE(exists(target + "~"));
}

TEST_F(ReplacementTest, NothingButTheFileIsLeftInItsFolder) {
  const std::string target = write_file("s", "old");
  stream_fail_writes_after(1);
  EXPECT_FALSE(replace(target, "new"));
  stream_end_failures();
  ASSERT_TRUE(replace(target, "newer"));
  // The entries are counted because the loop alone would also pass on an empty folder.
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename(), "s");
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

// New files that killed saves left go with the next save; those of a process that
// runs (this one) and names of other forms stay.
TEST_F(ReplacementTest, ASaveDeletesTheNewFilesOfKilledSaves) {
  const std::string target = write_file("s", "old");
  // New files are named after the target, a process id, a running number and ".new". This one
  // carries the id of the test process, which is alive, so it could belong to a save under way.
  const std::string running = "s." + std::to_string(os_process_id()) + "-1.new";
  const char* const killed[] = {"s.4000000000-1.new", "s.4000000001-17.new"};
  // Each name misses the form in one way: no number after the id, another target, a trailing "~",
  // an id that is no number, and an id above 4294967295, the largest unsigned 32-bit value.
  // Deleting on a loose match would take files that belong to someone else.
  const char* const others[] = {"s.4000000000.new", "t.4000000000-1.new", "s.4000000000-1.new~", "s.x-1.new",
                                "s.99999999999-1.new"};
  for (const char* name : killed) write_file(name, "cut");
  for (const char* name : others) write_file(name, "kept");
  write_file(running.c_str(), "under way");
  ASSERT_TRUE(replace(target, "new"));
  for (const char* name : killed) EXPECT_FALSE(exists(path(name))) << name;
  for (const char* name : others) EXPECT_TRUE(exists(path(name))) << name;
  EXPECT_TRUE(exists(path(running.c_str())));
}

#ifndef _WIN32
TEST_F(ReplacementTest, AFileSavedOverKeepsItsPermissions) {
  const std::string target = write_file("s", "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  // With an empty mask a file made afresh would get wider permissions than 0600, so finding 0600
  // after the save shows that they came from the old file.
  const uint32_t mask = os_set_umask(0);
  ASSERT_TRUE(replace(target, "new"));
  os_set_umask(mask);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ReplacementTest, ALinkIsSavedThroughToItsTarget) {
  fs::create_directories(path("real"));
  const std::string real = write_file("real/s", "old");
  // The targets are relative and are resolved from the folder that holds the link. Saving to
  // "chain" has to follow two links to reach real/s.
  fs::create_symlink("real/s", path("link"));
  fs::create_symlink("link", path("chain"));
  ASSERT_TRUE(replace(path("chain"), "new"));
  // is_symlink looks at the link itself. A rename over the given path would have put a plain file
  // in place of the link and left real/s with its old contents.
  EXPECT_TRUE(fs::is_symlink(path("chain")));
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(read_file(real), "new");
  // A link to a file not there yet makes the file.
  fs::create_symlink("real/later", path("ahead"));
  ASSERT_TRUE(replace(path("ahead"), "made"));
  EXPECT_TRUE(fs::is_symlink(path("ahead")));
  EXPECT_EQ(read_file(path("real/later")), "made");
}
#endif

TEST_F(ReplacementTest, AFileThatCannotBeCreatedChangesNothing) {
  const std::string target = path("missing/folder/s");
  QBFileReplacement replacement;
  // The folder does not exist and begin does not make it. The object is then destroyed after a
  // failed begin, so cleanup has to cope with a replacement that never opened.
  EXPECT_EQ(replacement.begin(target.c_str()), QB_REPLACE_OPEN_FAILED);
  EXPECT_FALSE(exists(target));
}

}  // namespace
