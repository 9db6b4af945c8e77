// The player control without a movie: a new one, its properties and their errors,
// the selection rules, the rate's storage, the file it owns, and its tag-23 record.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "controls/player/player.h"
#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/record_bytes.h"
#include "support/script_fixture.h"
#include "support/temp_folder.h"
#include "support/values.h"

namespace {

// The tests reach properties by these numbers, through the same getProperty and setProperty calls
// for each kind of value. The numbers must match the ones the player switches on.
enum : uint16_t {
  kPlayLoudness = 35,
  kRect = 199,
  kFileName = 238,
  kCallbacks = 316,
  kCurrentTime = 317,
  kDuration = 318,
  kLooping = 319,
  kPlayRate = 320,
  kShowController = 322,
  kStartTime = 325,
  kEndTime = 326,
  kTimeScale = 327,
  kPaused = 330,
  kTrackCount = 332,
  kMediaTypes = 335,
  kFormattedWidth = 452,
};

// Gives the value as text whatever kind the player returned, so one table can hold numbers,
// booleans and strings. A failed read marks the test but does not stop it; the property number in
// the message tells which one failed.
std::string get(QBObject& object, uint16_t property) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk) << property;
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return text_of(ep.getString());
}

// Hands the status back unchecked, because some tests expect kOk and others expect kError.
QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

class PlayerTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    player_connect();
  }
  void TearDown() override {
    // The error list is global. BadValuesAreErrorsAndChangeNothing fills it on purpose, and
    // whatever is left would be there when the next test starts.
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }

  // Each call writes the same file "out" again, so compare the returned strings and not the files.
  // The stream has to be closed before the file is read back, or buffered bytes could be absent.
  std::string written(QBControl& control) {
    const std::string p = path("out");
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(control.save(s), QBIOStatus::kNormal);
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Takes the tag byte off the stream first, since readByTag is given the tag separately and goes
  // on from the byte after it.
  static QBIOStatus read(const std::string& data, std::unique_ptr<QBControl>& out) {
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    uint8_t tag = 0;
    QBIOStatus status = io_read_u8(tag, s);
    QBControl* control = nullptr;
    if (status == QBIOStatus::kNormal) status = QBControl::readByTag(tag, s, "2.4", nullptr, control);
    // Ownership passes to the caller whatever the status is. A failed read that hands back no
    // control therefore leaves out null and drops the control of the previous read, which the
    // damaged-record test relies on.
    out.reset(control);
    os_close_file(s);
    return status;
  }
};

TEST_F(PlayerTest, ANewPlayerIsSquareAtRateOneWithNothingOpen) {
  std::unique_ptr<QBControl> made(QBControl::make(QB_TYPE_PLAYER));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getType(), QB_TYPE_PLAYER);
  EXPECT_STREQ(made->getTypeName(), "player");
  EXPECT_EQ(made->getRect().width, 128);
  EXPECT_EQ(made->getRect().height, 128);
  EXPECT_NE(made->getFlags() & QB_FLAG_TRAVERSAL_ON, 0u);
  struct Case {
    uint16_t property;
    const char* value;
  };
  // An unset start or end reads as empty and not as 0, because 0 is a real position: setting only
  // an end gives a start of "0".
  const Case cases[] = {{kPlayRate, "1"},       {kPlayLoudness, "100"}, {kFileName, ""},     {kStartTime, ""},
                        {kEndTime, ""},         {kTimeScale, "1000"},   {kDuration, "0"},    {kCurrentTime, "0"},
                        {kPaused, "true"},      {kTrackCount, "0"},     {kMediaTypes, ""},   {kFormattedWidth, "0"},
                        {kShowController, "false"}, {kLooping, "false"}};
  for (const Case& c : cases) EXPECT_EQ(get(*made, c.property), c.value) << c.property;
}

TEST_F(PlayerTest, TheSelectionKeepsItsStartBeforeItsEnd) {
  QBPlayer player;
  ASSERT_EQ(set(player, kStartTime, "800"), QBEvalStatus::kOk);
  // A closed movie lasts 0: the end comes up to the start.
  EXPECT_EQ(get(player, kEndTime), "800");
  // An end before the start is not refused. The start of 800 is pulled back to 500, which leaves
  // an empty selection at 500.
  ASSERT_EQ(set(player, kEndTime, "500"), QBEvalStatus::kOk);
  EXPECT_EQ(get(player, kStartTime), "500");
  EXPECT_EQ(get(player, kEndTime), "500");
  // Clearing the start clears the end too, so no end is left without a start.
  ASSERT_EQ(set(player, kStartTime, ""), QBEvalStatus::kOk);
  EXPECT_EQ(get(player, kStartTime), "");
  EXPECT_EQ(get(player, kEndTime), "");
  // An end alone starts the selection at 0.
  ASSERT_EQ(set(player, kEndTime, "300"), QBEvalStatus::kOk);
  EXPECT_EQ(get(player, kStartTime), "0");
}

TEST_F(PlayerTest, BadValuesAreErrorsAndChangeNothing) {
  QBPlayer player;
  struct Case {
    uint16_t property;
    const char* value;
    QBExecError error;
  };
  // A rate outside -10 to 10 fails with the same error as text that is no number: 10.5 and -11 are
  // refused just like "fast". Loudness differs, as its range is enforced by clamping and only text
  // that is no number fails.
  const Case cases[] = {
      {kPlayRate, "fast", QB_EE_PROPERTY_NOT_A_NUMBER}, {kPlayRate, "10.5", QB_EE_PROPERTY_NOT_A_NUMBER},
      {kPlayRate, "-11", QB_EE_PROPERTY_NOT_A_NUMBER},  {kStartTime, "soon", QB_EE_PROPERTY_NOT_A_NUMBER},
      {kLooping, "yes", QB_EE_NOT_A_BOOLEAN},          {kPlayLoudness, "loud", QB_EE_PROPERTY_NOT_A_NUMBER},
  };
  for (const Case& c : cases) {
    // Emptied for each case so that the code checked below comes from this set and not from the
    // one before.
    QBexecerrors.clear();
    EXPECT_EQ(set(player, c.property, c.value), QBEvalStatus::kError) << c.value;
    EXPECT_EQ(last_error_code(QBexecerrors), std::to_string(c.error)) << c.value;
  }
  EXPECT_EQ(get(player, kPlayRate), "1");
  EXPECT_EQ(get(player, kStartTime), "");
  // The limits themselves are rates, and loudness is kept within 0 to 100.
  EXPECT_EQ(set(player, kPlayRate, "-10"), QBEvalStatus::kOk);
  EXPECT_EQ(get(player, kPlayRate), "-10");
  EXPECT_EQ(set(player, kPlayLoudness, "250"), QBEvalStatus::kOk);
  EXPECT_EQ(get(player, kPlayLoudness), "100");
}

TEST_F(PlayerTest, TheRateIsStoredAsATenthOfTheWholeRange) {
  struct Case {
    double rate;
    int32_t stored;
  };
  // The stored word is rate / 10 * 2147483647 with the fraction cut off, not rounded: 2.5 gives
  // 536870911.75 and is kept as 536870911. Rates past the limit are clamped first, so 25 stores
  // the same word as 10, and -10 stores -2147483647, one above INT32_MIN.
  const Case cases[] = {{2.5, 536870911}, {1, 214748364}, {0, 0}, {-10, -2147483647}, {10, 2147483647},
                        {25, 2147483647}, {-1e9, -2147483647}};
  for (const Case& c : cases) EXPECT_EQ(QBPlayer::storedRate(c.rate), c.stored) << c.rate;
  // The lost fraction shows on the way back: 536870911 / 2147483647 * 10 is about 3.5e-9 short of
  // 2.5.
  EXPECT_NEAR(QBPlayer::readRate(536870911), 2.4999999965, 1e-10);
  // A record's most negative word still reads within the limit.
  EXPECT_EQ(QBPlayer::readRate(INT32_MIN), -QB_PLAYER_MAX_RATE);
  EXPECT_LE(QBPlayer::readRate(INT32_MAX), QB_PLAYER_MAX_RATE);
}

TEST_F(PlayerTest, TheRecordReadsBackByteForByte) {
  QBPlayer player;
  player.setId(12);
  ASSERT_TRUE(player.setName("movie"));
  ASSERT_EQ(set(player, kFileName, "clips/intro.mp4"), QBEvalStatus::kOk);
  ASSERT_EQ(set(player, kStartTime, "100"), QBEvalStatus::kOk);
  ASSERT_EQ(set(player, kEndTime, "900"), QBEvalStatus::kOk);
  ASSERT_EQ(set(player, kPlayRate, "2.5"), QBEvalStatus::kOk);
  ASSERT_EQ(set(player, kCallbacks, "200,halfway\n800,nearly done"), QBEvalStatus::kOk);
  const std::string data = written(player);
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(data, copy), QBIOStatus::kNormal);
  ASSERT_NE(copy, nullptr);
  // Saving the copy must give the same bytes even though its rate is now 2.4999999965. A
  // conversion that lost one more unit on each trip would turn 536870911 into 536870910 and fail
  // here.
  EXPECT_EQ(written(*copy), data);
  EXPECT_EQ(get(*copy, kFileName), "clips/intro.mp4");
  EXPECT_EQ(get(*copy, kStartTime), "100");
  EXPECT_EQ(get(*copy, kEndTime), "900");
  EXPECT_EQ(get(*copy, kCallbacks), "200,halfway\n800,nearly done");
  // Compared as a number with a tolerance, since the rate does not come back as exactly 2.5.
  EXPECT_NEAR(static_cast<QBPlayer*>(copy.get())->getPlayRate(), 2.4999999965, 1e-9);
  // The fields after the common part: the name, the selection, the stored rate.
  QBRecordBytes tail;
  tail.str2("clips/intro.mp4").u32(100).u32(900).u32(536870911);
  // Searched for anywhere in the record, because the common part comes before these fields and the
  // callbacks come after them.
  EXPECT_NE(data.find(tail.data), std::string::npos);
}

TEST_F(PlayerTest, DamagedRecordsAreRefused) {
  QBRecordBytes bytes;
  // A start and end of 0xFFFFFFFF stand for no selection, and so read back as empty. The rate word
  // 214748364 reads as just under 1 and is shown as "1".
  bytes.u8(QB_TAG_PLAYER).object(4, "p", QB_FLAG_VISIBLE).str2("a.mov").u32(0xFFFFFFFF).u32(0xFFFFFFFF);
  bytes.u32(214748364).str2(nullptr).u32(0);
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(bytes.data, copy), QBIOStatus::kNormal);
  EXPECT_EQ(get(*copy, kStartTime), "");
  EXPECT_EQ(get(*copy, kPlayRate), "1");
  // Cuts the record at each length from the tag alone up to five bytes short of the whole. Cuts
  // that lose only bytes of the last word, the u32(0), are not tried.
  for (size_t cut = 1; cut + 4 < bytes.data.size(); ++cut) {
    EXPECT_EQ(read(bytes.data.substr(0, cut), copy), QBIOStatus::kError) << cut;
    EXPECT_EQ(copy, nullptr);
  }
}

TEST_F(PlayerTest, ReadsUnderEveryAllocationFailure) {
  QBPlayer player;
  ASSERT_EQ(set(player, kFileName, "intro.mp4"), QBEvalStatus::kOk);
  ASSERT_EQ(set(player, kCallbacks, "10,tick"), QBEvalStatus::kOk);
  const std::string data = written(player);
  std::unique_ptr<QBControl> copy;
  QBSweepSteps steps;
  // A read that fails for lack of memory is an accepted outcome here. One that reports success
  // must have produced the whole control, which checkSuccess proves by saving it and comparing the
  // bytes.
  steps.work = [&] { return read(data, copy) == QBIOStatus::kNormal; };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    ASSERT_NE(copy, nullptr) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(written(*copy), data) << "failing from allocation " << run.failFrom;
  };
  // Drops the control between runs, so that no run starts with the result of an earlier one.
  steps.undo = [&] { copy.reset(); };
  EXPECT_GT(qb_allocation_sweep("reading a player record", steps), 1u);
}

TEST_F(PlayerTest, ANewFileNameLetsGoOfTheFileThePlayerOwned) {
  const std::string owned = write_file("clip.mov", "movie");
  const std::string other = write_file("other.mov", "movie");
  QBPlayer player;
  // The last argument, true, hands the file over to the player, which from then on deletes it when
  // it lets go of it.
  ASSERT_TRUE(player.setClip("clip", owned.c_str(), true));
  EXPECT_TRUE(player.ownsFile());
  // A new name deletes the file the player owned.
  ASSERT_EQ(set(player, kFileName, other), QBEvalStatus::kOk);
  EXPECT_FALSE(os_exists(owned.c_str(), true));
  EXPECT_FALSE(player.ownsFile());
  // So does its own name again: nothing owned is left for a close to delete.
  ASSERT_TRUE(player.setClip("clip", other.c_str(), true));
  ASSERT_EQ(set(player, kFileName, other), QBEvalStatus::kOk);
  EXPECT_FALSE(player.ownsFile());
  EXPECT_FALSE(os_exists(other.c_str(), true));
  // The name stays set though its file is now gone: the property holds the text it was given.
  EXPECT_EQ(get(player, kFileName), other);
  // A file it does not own stays when the player goes.
  const std::string kept = write_file("kept.mov", "movie");
  {
    // The inner block ends this player's life before the file is looked for, so its destructor has
    // already run.
    QBPlayer borrowing;
    ASSERT_EQ(set(borrowing, kFileName, kept), QBEvalStatus::kOk);
  }
  EXPECT_TRUE(os_exists(kept.c_str(), true));
}

TEST_F(PlayerTest, ABuildWithoutMoviesSaysSo) {
  if (os_movie_available()) GTEST_SKIP() << "this build plays movies";
  QBVariable result(QBString::fromCString("result"));
  // play() reports its refusal in the global result, which here points at a local variable. It is
  // set back to null at the end, before that variable goes out of scope.
  QBresult = &result;
  const std::string movie = write_file("clip.mp4", "movie");
  QBPlayer player;
  ASSERT_EQ(set(player, kFileName, movie), QBEvalStatus::kOk);
  player.open();
  EXPECT_FALSE(player.play());
  EXPECT_EQ(value_of(&result), QB_PLAYER_NO_BACKEND);
  EXPECT_FALSE(player.isMovieOpen());
  QBresult = nullptr;
}

}  // namespace
