// The video clip: its properties and their errors, import, the temporary file it
// gives a player, its tag-21 record alone and inside a stack file, and the stack's
// clip ring (lookups, copies, the clipboard).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/expression.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "media/video/videoclip.h"
#include "objects/base/globals.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/stack.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/record_bytes.h"
#include "support/temp_folder.h"
#include "support/values.h"

namespace {

// The property numbers as getProperty and setProperty take them. kText carries the movie data
// itself, and kSize answers the length of that data in bytes.
enum : uint16_t {
  kSize = 283,
  kDontRefresh = 314,
  kFrameRate = 315,
  kScale = 348,
  kText = 461,
};

// Reads a property as text. A property may answer with a number, which is turned into a string
// first so that the tests can compare every answer in one way.
std::string get(QBObject& object, uint16_t property) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk) << property;
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return text_of(ep.getString());
}

// Sets a property from text and hands back the status without checking it, since some tests expect
// a refusal. The text goes in with its length, so the NUL in the movie bytes does not end it.
QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

// Bytes with a NUL and every high byte, as a movie file has.
std::string movie_bytes() {
  std::string bytes = "RIFF";
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

class VideoClipTest : public TempFolderTest {
 protected:
  void TearDown() override {
    // The list of execution errors is global, so the refusals one test provokes would otherwise
    // still be there for the next.
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }

  // Saves the clip alone to a file and returns the bytes of its record. Each call writes to the
  // same path, so only the returned string keeps an earlier result.
  std::string written(QBClip& clip) {
    const std::string p = path("out");
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(clip.save(s), QBIOStatus::kNormal);
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    return read_file(p);
  }

  // Reads one record from memory. The tag byte is taken off first because readByTag expects it as
  // an argument. The clip that out held before is replaced even on failure, so a test cannot
  // mistake an older clip for a result.
  static QBIOStatus read(const std::string& data, std::unique_ptr<QBClip>& out) {
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    uint8_t tag = 0;
    QBIOStatus status = io_read_u8(tag, s);
    QBClip* clip = nullptr;
    if (status == QBIOStatus::kNormal) status = QBClip::readByTag(tag, s, "2.4", nullptr, clip);
    out.reset(clip);
    os_close_file(s);
    return status;
  }

  void SetUp() override {
    TempFolderTest::SetUp();
    QBVideoClip::connect();
  }
};

TEST_F(VideoClipTest, PropertiesAndTheirErrors) {
  QBVideoClip clip;
  EXPECT_EQ(get(clip, kSize), "0");
  EXPECT_EQ(get(clip, kScale), "1");
  EXPECT_EQ(get(clip, kFrameRate), "");
  EXPECT_EQ(get(clip, kDontRefresh), "false");

  ASSERT_EQ(set(clip, kText, movie_bytes()), QBEvalStatus::kOk);
  EXPECT_EQ(get(clip, kText), movie_bytes());
  // The size is 260: the four letters and then 256 byte values.
  EXPECT_EQ(get(clip, kSize), std::to_string(movie_bytes().size()));
  ASSERT_EQ(set(clip, kFrameRate, "15"), QBEvalStatus::kOk);
  EXPECT_EQ(get(clip, kFrameRate), "15");
  // Empty text takes the frame rate away, and the property then answers empty again, not 0.
  ASSERT_EQ(set(clip, kFrameRate, ""), QBEvalStatus::kOk);
  EXPECT_EQ(get(clip, kFrameRate), "");
  ASSERT_EQ(set(clip, kDontRefresh, "TRUE"), QBEvalStatus::kOk);
  EXPECT_TRUE(clip.dontRefresh());

  // 70000 is a number, but it does not fit the 16 bits the record has for a frame rate, so it is
  // refused with the same code as a word. "yes" is no boolean, although "TRUE" in capitals was
  // taken above.
  const struct {
    uint16_t property;
    const char* value;
    QBExecError code;
  } refused[] = {
      {kDontRefresh, "yes", QB_EE_NOT_A_BOOLEAN},
      {kFrameRate, "fast", QB_EE_PROPERTY_NOT_A_NUMBER},
      {kFrameRate, "70000", QB_EE_PROPERTY_NOT_A_NUMBER},
      {kScale, "big", QB_EE_PROPERTY_NOT_A_NUMBER},
  };
  for (const auto& c : refused) {
    // Emptied before each case, so that the code found below comes from this refusal.
    QBexecerrors.clear();
    EXPECT_EQ(set(clip, c.property, c.value), QBEvalStatus::kError) << c.value;
    // The comma after the number keeps a longer code that begins with the same digits from
    // matching.
    EXPECT_NE(error_text(QBexecerrors).find(std::to_string(c.code) + ","), std::string::npos) << c.value;
  }
  // Nothing changed by the refusals.
  EXPECT_EQ(get(clip, kFrameRate), "");
  EXPECT_EQ(get(clip, kScale), "1");
  EXPECT_TRUE(clip.dontRefresh());
}

TEST_F(VideoClipTest, TheRecordKeepsEveryByteAndStoresOnlyWhatIsSet) {
  QBVideoClip clip;
  clip.setName("movie.avi");
  clip.setId(1005);
  ASSERT_EQ(set(clip, kText, movie_bytes()), QBEvalStatus::kOk);
  // Written while neither the frame rate nor the scale is set, as the measure for what these two
  // add: 2 + 4 = 6 bytes.
  const std::string plain = written(clip);
  ASSERT_EQ(set(clip, kFrameRate, "12"), QBEvalStatus::kOk);
  ASSERT_EQ(set(clip, kScale, "2.5"), QBEvalStatus::kOk);
  const std::string full = written(clip);
  // The frame rate and then 2.5 x 65535, truncated, after the data.
  const std::string tail = QBRecordBytes().u16(12).u32(163837).data;
  EXPECT_EQ(full.size(), plain.size() + tail.size());
  EXPECT_NE(full.find(movie_bytes() + tail), std::string::npos);

  std::unique_ptr<QBClip> copy;
  ASSERT_EQ(read(full, copy), QBIOStatus::kNormal);
  ASSERT_NE(copy, nullptr);
  // Saving the copy must give the same bytes. The scale came back as 163837 / 65535, about
  // 2.499992, and has to turn into 163837 again, or it would shrink with each load and save.
  EXPECT_EQ(written(*copy), full);
  EXPECT_EQ(get(*copy, kText), movie_bytes());
  EXPECT_EQ(get(*copy, kScale), "2.499992");
  EXPECT_EQ(get(*copy, kFrameRate), "12");
  EXPECT_EQ(std::string(copy->getName()), "movie.avi");
  // An empty frame rate leaves the record again.
  ASSERT_EQ(set(*copy, kFrameRate, ""), QBEvalStatus::kOk);
  // Only the two bytes of the frame rate go; the scale stays in the record.
  EXPECT_EQ(written(*copy).size(), full.size() - 2);

  // Scales beyond the 32-bit field are held at its ends.
  ASSERT_EQ(set(clip, kScale, "1e12"), QBEvalStatus::kOk);
  EXPECT_NE(written(clip).find(QBRecordBytes().u32(0x7FFFFFFF).data), std::string::npos);
  ASSERT_EQ(set(clip, kScale, "-1e12"), QBEvalStatus::kOk);
  EXPECT_NE(written(clip).find(QBRecordBytes().u32(0x80000000).data), std::string::npos);

  // A size past the stream, and every cut, fail without a clip.
  std::string huge = plain;
  // The length of the data is a 32-bit field directly before the data, so it starts four bytes
  // ahead of the first movie byte.
  const size_t size_at = plain.find(movie_bytes()) - 4;
  huge.replace(size_at, 4, QBRecordBytes().u32(0xFFFFFFF0u).data);
  EXPECT_EQ(read(huge, copy), QBIOStatus::kError);
  EXPECT_EQ(copy, nullptr);
  // Cuts begin at 1, so the tag is there each time and the failure has to come from reading the
  // record behind it. The last cut lacks a single byte of the scale.
  for (size_t cut = 1; cut < full.size(); ++cut) EXPECT_EQ(read(full.substr(0, cut), copy), QBIOStatus::kError) << cut;
}

TEST_F(VideoClipTest, ReadsUnderEveryAllocationFailure) {
  QBVideoClip clip;
  clip.setName("m");
  ASSERT_EQ(set(clip, kText, movie_bytes()), QBEvalStatus::kOk);
  ASSERT_EQ(set(clip, kScale, "0.5"), QBEvalStatus::kOk);
  const std::string data = written(clip);
  std::unique_ptr<QBClip> copy;
  QBSweepSteps steps;
  // Only the reading is swept; the record was written beforehand. A read may fail when memory runs
  // out, but one that reports success must have the whole record, which the next step checks by
  // writing the copy again.
  steps.work = [&] { return read(data, copy) == QBIOStatus::kNormal; };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    ASSERT_NE(copy, nullptr) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(written(*copy), data) << "failing from allocation " << run.failFrom;
  };
  // Drops the clip of the finished run, so that the next one starts without it.
  steps.undo = [&] { copy.reset(); };
  EXPECT_GT(qb_allocation_sweep("reading a video clip record", steps), 1u);
}

TEST_F(VideoClipTest, ImportTakesTheWholeFileAndItsName) {
  const std::string file = write_file("clip.mov", movie_bytes());
  QBStream* stream = os_open_file(file.c_str(), "rb", false, false, 0);
  ASSERT_NE(stream, nullptr);
  QBVideoClip clip;
  EXPECT_TRUE(clip.importFile(file.c_str(), stream));
  os_close_file(stream);
  // The name is the last part of the path, without the folder.
  EXPECT_EQ(std::string(clip.getName()), "clip.mov");
  EXPECT_EQ(get(clip, kText), movie_bytes());
  QBVideoClip none;
  EXPECT_FALSE(none.importFile("x", nullptr));
}

TEST_F(VideoClipTest, GetFileMakesAPrivateFileOfTheData) {
  QBVideoClip empty;
  // A clip without data has nothing to put into a file and answers null.
  EXPECT_EQ(empty.getFile(), nullptr);
  QBVideoClip clip;
  ASSERT_EQ(set(clip, kText, movie_bytes()), QBEvalStatus::kOk);
  // The caller owns the returned path and frees it with engine_delete. That frees the string
  // alone, so the files themselves are removed at the end of the test.
  std::unique_ptr<char, void (*)(void*)> first(clip.getFile(), engine_delete);
  std::unique_ptr<char, void (*)(void*)> second(clip.getFile(), engine_delete);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Two calls on one clip give two files, so one player's file is not shared with another.
  EXPECT_STRNE(first.get(), second.get());
  EXPECT_EQ(read_file(first.get()), movie_bytes());
#ifndef _WIN32
  // Readable and writable by its owner alone.
  struct stat info {};
  ASSERT_EQ(stat(first.get(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
  std::remove(first.get());
  std::remove(second.get());
}

TEST_F(VideoClipTest, TheStackHoldsFindsCopiesAndSavesItsClips) {
  QBStack stack;
  stack.setName("Movies");
  ASSERT_TRUE(stack.ensureCard());
  for (const char* name : {"one", "two", "three"}) {
    auto* clip = new QBVideoClip;
    clip->setName(name);
    // The data begins with the clip's name, so a lookup or copy that picks the wrong clip shows in
    // the bytes.
    ASSERT_EQ(set(*clip, kText, std::string(name) + movie_bytes()), QBEvalStatus::kOk);
    // The stack holds the clip from here on; the test does not delete it.
    stack.addClip(clip);
  }
  QBClip* two = stack.findClipByName(QB_TYPE_VIDEOCLIP, QBString::fromCString("two"));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(stack.findClipById(QB_TYPE_VIDEOCLIP, two->getId()), two);
  EXPECT_EQ(stack.getClip(11, QB_TYPE_VIDEOCLIP, QBString()), two);     // second
  // With 27 the text picks the clip: a number, where "2" is the second and "0" finds none, or the
  // type followed by a quoted name.
  EXPECT_EQ(stack.getClip(27, QB_TYPE_VIDEOCLIP, QBString("2", 1)), two);
  EXPECT_EQ(stack.getClip(27, QB_TYPE_VIDEOCLIP, QBString::fromCString("videoclip \"two\"")), two);
  EXPECT_EQ(stack.getClip(20, QB_TYPE_VIDEOCLIP, QBString()), stack.findClipByName(QB_TYPE_VIDEOCLIP, QBString::fromCString("three")));
  EXPECT_EQ(stack.getClip(27, QB_TYPE_VIDEOCLIP, QBString("0", 1)), nullptr);
  EXPECT_EQ(stack.getClip(21, QB_TYPE_VIDEOCLIP, QBString()), nullptr);  // next
  // The ring holds video clips only, so asking for another type finds nothing even though clips
  // are there.
  EXPECT_EQ(stack.getClip(10, QB_TYPE_AUDIOCLIP, QBString()), nullptr);
  EXPECT_EQ(stack.getObjectByName(QB_TYPE_VIDEOCLIP, QBString::fromCString("three")),
            stack.findClipByName(QB_TYPE_VIDEOCLIP, QBString::fromCString("three")));
  uint16_t count = 0;
  stack.count(QB_TYPE_VIDEOCLIP, 0, nullptr, count);
  EXPECT_EQ(count, 3);

  // The stack's record carries the clips and reads back byte for byte.
  const std::string file = path("movies.qb");
  QBStream* out = os_open_file(file.c_str(), "wb", false, false, 0);
  ASSERT_EQ(stack.writeRecord(out), QBIOStatus::kNormal);
  ASSERT_EQ(os_close_file(out), QBIOStatus::kNormal);
  const std::string bytes = read_file(file);
  // The end tag of a stack file follows the record.
  const std::string ended = bytes + std::string(1, '\0');
  QBStream* in = os_open_memory_stream(ended.data(), static_cast<uint32_t>(ended.size()));
  uint8_t tag = 0;
  // readRecord wants the tag already read and passed in, as readByTag does for a single clip.
  ASSERT_EQ(io_read_u8(tag, in), QBIOStatus::kNormal);
  QBStack again;
  ASSERT_EQ(again.readRecord(in, "2.4", tag), QBIOStatus::kNormal);
  os_close_file(in);
  again.count(QB_TYPE_VIDEOCLIP, 0, nullptr, count);
  EXPECT_EQ(count, 3);
  QBClip* read_two = again.findClipByName(QB_TYPE_VIDEOCLIP, QBString::fromCString("two"));
  ASSERT_NE(read_two, nullptr);
  EXPECT_EQ(read_two->getId(), two->getId());
  EXPECT_EQ(get(*read_two, kText), "two" + movie_bytes());
  const std::string file2 = path("again.qb");
  out = os_open_file(file2.c_str(), "wb", false, false, 0);
  ASSERT_EQ(again.writeRecord(out), QBIOStatus::kNormal);
  ASSERT_EQ(os_close_file(out), QBIOStatus::kNormal);
  EXPECT_EQ(read_file(file2), bytes);

  // A copy of the stack copies the clips with their ids.
  bool ok = true;
  // A constructor cannot return a status, so the copy reports through ok, which has to be checked
  // before the copy is used.
  QBStack copy(stack, ok);
  ASSERT_TRUE(ok);
  QBClip* copied = copy.findClipById(QB_TYPE_VIDEOCLIP, two->getId());
  ASSERT_NE(copied, nullptr);
  // The ids match but the objects differ: each stack has a clip of its own.
  EXPECT_NE(copied, two);
  EXPECT_EQ(get(*copied, kText), "two" + movie_bytes());

  // Cut, then paste into the default stack: a copy with a new id.
  QBObject* saved_default = QBdefaultstack;
  QBdefaultstack = &copy;
  // The cut takes the clip out of its stack, which leaves two of three. The pointer is not used
  // after this.
  ASSERT_TRUE(two->cut(true));
  stack.count(QB_TYPE_VIDEOCLIP, 0, nullptr, count);
  EXPECT_EQ(count, 2);
  QBObject* pasted = nullptr;
  ASSERT_TRUE(QBclipboard.paste(pasted));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->getOwner(), &copy);
  EXPECT_EQ(get(*pasted, kText), "two" + movie_bytes());
  copy.count(QB_TYPE_VIDEOCLIP, 0, nullptr, count);
  // The copy already had three clips, one of them a "two" of its own. The pasted clip joins them
  // and replaces none.
  EXPECT_EQ(count, 4);
  QBclipboard.clear();
  // The default stack is global and still points at copy, a local that ends with this test, so the
  // earlier value is put back.
  QBdefaultstack = saved_default;
}

}  // namespace
