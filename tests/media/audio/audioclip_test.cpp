// The audio clip: its record, its properties and its play, with no sound device (a
// device name that does not exist) and with ALSA's null device where the build has
// ALSA.
#include "media/audio/audioclip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/parameter.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "media/audio/globals.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/sound_services.h"
#include "objects/stack/stack.h"
#include "objects/stack/templates.h"
#include "platform/sound.h"
#include "support/allocation_sweep.h"
#include "support/sound_device.h"
#include "support/sound_files.h"
#include "support/temp_folder.h"

namespace {

using namespace sound_files;

// Time in seconds, shared by all tests of this file; SetUp puts it back to 1000, so that expected
// times can be written as plain numbers.
double fake_now = 1000;
double fake_clock() { return fake_now; }

// Gives each test a stack with one card as the default stack, a fixed clock and no sound device.
// The engine's globals point into the fixture's members, so TearDown has to unhook them before the
// members are destroyed.
class AudioClipTest : public TempFolderTest {
 protected:
  // The device name is set before anything can open a device. The card gets its id from the stack
  // and is then handed over by appendCard; card_ stays as a plain pointer for comparisons.
  void SetUp() override {
    TempFolderTest::SetUp();
    set_sound_device(kNoSoundDevice);
    QBresult = &result_;
    QBpending.setClock(fake_clock);
    fake_now = 1000;
    stack_.setName("s");
    card_ = new QBCard;
    card_->setId(stack_.newObjectId());
    stack_.appendCard(card_);
    QBdefaultstack = &stack_;
    ASSERT_TRUE(templates_create());
  }
  // Audio is stopped first, while the stack, the clock and the message queue are still in place.
  // The queue is cleared next, because its entries hold pointers to objects such as the card.
  void TearDown() override {
    util_stop_audio();
    QBpending.clear();
    QBpending.setClock(nullptr);
    QBdefaultstack = nullptr;
    QBresult = nullptr;
    QBexecerrors.clear();
    clear_sound_device();
    TempFolderTest::TearDown();
  }

  static std::unique_ptr<QBAudioClip> clip_of(const std::string& file, const char* path = "dir/beep.snd") {
    std::unique_ptr<QBAudioClip> clip(new QBAudioClip);
    EXPECT_TRUE(clip->importBytes(path, reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    return clip;
  }

  // Each call overwrites the same file. It is read back only after the close, when buffered bytes
  // are sure to be written.
  std::string written(QBAudioClip& clip) {
    const std::string p = path("out");
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(clip.save(s), QBIOStatus::kNormal);
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    return read_file(p);
  }

  // The tag byte is taken off the stream first, as readByTag expects it as an argument. The clip
  // goes to out whatever the status, so one left by a failed read is freed as well.
  QBIOStatus read(const std::string& data, std::unique_ptr<QBClip>& out) {
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    uint8_t tag = 0;
    QBIOStatus status = io_read_u8(tag, s);
    QBClip* clip = nullptr;
    if (status == QBIOStatus::kNormal) status = QBClip::readByTag(tag, s, "2.4", &stack_, clip);
    out.reset(clip);
    os_close_file(s);
    return status;
  }

  // Numbers are turned into text, so that tests can compare every property as a string.
  std::string property(QBAudioClip& clip, uint16_t id) {
    QBExecPoint ep;
    EXPECT_EQ(clip.getProperty(0, id, ep, QBString(), false), QBEvalStatus::kOk);
    if (ep.kind == QB_VALUE_NUMBER) {
      EXPECT_TRUE(ep.numberToString());
    }
    return std::string(ep.text, ep.length);
  }

  QBVariable result_{QBString::fromCString("result")};
  QBStack stack_;
  QBCard* card_ = nullptr;
};

// These numbers are passed straight to getProperty and setPropertyText, so they must agree with
// the ones the clip uses.
constexpr uint16_t kPlayLoudness = 35;
constexpr uint16_t kPlayDestination = 36;
constexpr uint16_t kSize = 283;

TEST_F(AudioClipTest, ImportNamesTheClipAfterThePath) {
  auto clip = clip_of(snd(1, 8000, 1, "abc"));
  EXPECT_STREQ(clip->getName(), "beep.snd");
  EXPECT_EQ(clip->stored().format, QBSoundFormat::MuLaw);
  // Bytes without a known header are not refused but taken as raw samples at 11000 Hz; only the
  // empty file fails.
  auto bare = clip_of("raw", "noslash");
  EXPECT_STREQ(bare->getName(), "noslash");
  EXPECT_EQ(bare->stored().rate, 11000);
  // A file that is no sound leaves the clip as it was.
  EXPECT_FALSE(bare->importBytes("x", reinterpret_cast<const uint8_t*>(""), 0));
  EXPECT_STREQ(bare->getName(), "noslash");
}

TEST_F(AudioClipTest, RecordsReadBackByteForByte) {
  auto clip = clip_of(snd(3, 22050, 2, "\x01\x02\x03\x04"));
  clip->setId(1004);
  EXPECT_EQ(clip->setPropertyText(kPlayLoudness, "50"_qb), QBEvalStatus::kOk);
  EXPECT_EQ(clip->setPropertyText(kPlayDestination, "External"_qb), QBEvalStatus::kOk);
  const std::string first = written(*clip);
  std::unique_ptr<QBClip> back;
  // The zero byte behind the record must not become part of the clip: the copy writes back exactly
  // the bytes of first.
  ASSERT_EQ(read(first + std::string(1, '\0'), back), QBIOStatus::kNormal);
  auto* audio = static_cast<QBAudioClip*>(back.get());
  EXPECT_EQ(audio->getLoudness(), 50);
  EXPECT_EQ(property(*audio, kPlayDestination), "external");
  EXPECT_EQ(property(*audio, kSize), "4");
  EXPECT_EQ(audio->stored().rate, 22050);
  EXPECT_EQ(written(*audio), first);
  // A record cut anywhere fails.
  for (size_t cut = 1; cut < first.size(); ++cut) {
    // The shortest cut leaves only the tag byte. The owner is made anew for each length, so that a
    // partly read clip is freed before the next try.
    std::unique_ptr<QBClip> partial;
    EXPECT_NE(read(first.substr(0, cut), partial), QBIOStatus::kNormal) << cut;
  }
}

TEST_F(AudioClipTest, LoudnessIsClampedAndStoredOnlyWhenNotFull) {
  auto clip = clip_of(snd(2, 8000, 1, "ab"));
  const size_t full = written(*clip).size();
  // Values are held within 0 to 100 and fractions are rounded, so 7.6 becomes 8.
  const std::pair<const char*, const char*> cases[] = {{"-3", "0"}, {"250", "100"}, {"42", "42"}, {"7.6", "8"}};
  for (const auto& [given, stored] : cases) {
    EXPECT_EQ(clip->setPropertyText(kPlayLoudness, QBString::fromCString(given)), QBEvalStatus::kOk);
    EXPECT_EQ(property(*clip, kPlayLoudness), stored) << given;
  }
  // The last case left the loudness at 8, so the record is two bytes longer; at 100 the flag is
  // cleared and those two bytes go away again.
  EXPECT_EQ(written(*clip).size(), full + 2);
  EXPECT_EQ(clip->setPropertyText(kPlayLoudness, "100"_qb), QBEvalStatus::kOk);
  EXPECT_EQ((clip->getFlags() & QB_ACLIP_LOUDNESS), 0u);
  EXPECT_EQ(written(*clip).size(), full);
  // Text that is no number reports an error and leaves the old loudness of 100 in place.
  EXPECT_EQ(clip->setPropertyText(kPlayLoudness, "loud"_qb), QBEvalStatus::kError);
  EXPECT_FALSE(QBexecerrors.isEmpty());
  EXPECT_EQ(property(*clip, kPlayLoudness), "100");
  // Unlike a bad loudness, an unknown destination is no error: it gives "internal".
  EXPECT_EQ(clip->setPropertyText(kPlayDestination, "speaker"_qb), QBEvalStatus::kOk);
  EXPECT_EQ(property(*clip, kPlayDestination), "internal");
}

TEST_F(AudioClipTest, PlayingKeepsTheStoredFormOfAMuLawClip) {
  // In mu-law 0xFF is silence and 0x00 the lowest value; as unsigned 8-bit samples they become
  // 0x80 and 0x02.
  auto clip = clip_of(snd(1, 8000, 1, std::string("\xFF\x00", 2)));
  const std::string before = written(*clip);
  // The play fails for want of a device, yet the samples are converted before that, which the
  // checks below rely on.
  EXPECT_FALSE(clip->play());
  // Played as 8-bit device samples, saved as mu-law.
  EXPECT_EQ(clip->current().format, QBSoundFormat::Device);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip->current().data.get()), 2), "\x80\x02");
  EXPECT_EQ(written(*clip), before);
}

TEST_F(AudioClipTest, ASignedClipIsSavedInDeviceOrderOncePlayed) {
  auto clip = clip_of(snd(3, 8000, 1, "\x12\x34"));
  EXPECT_FALSE(clip->play());
  std::unique_ptr<QBClip> back;
  ASSERT_EQ(read(written(*clip), back), QBIOStatus::kNormal);
  const QBSoundData& sound = static_cast<QBAudioClip*>(back.get())->stored();
  EXPECT_EQ(sound.format, QBSoundFormat::Device);
  // The stored form is high byte first, 0x12 0x34; playing swaps the bytes in the clip itself.
  // Unlike a mu-law clip, it keeps no copy of the first form, so the record changes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sound.data.get()), 2), "\x34\x12");
}

TEST_F(AudioClipTest, WithoutADevicePlayStoppedComesAfterTheDuration) {
  ASSERT_NE(QBsoundservices, nullptr);
  // 8000 bytes of 16-bit mono at 8000 Hz: half a second.
  QBClip* clip = QBsoundservices->importClip("a/tone", reinterpret_cast<const uint8_t*>(
                                                 snd(3, 8000, 1, std::string(8000, '\0')).c_str()),
                                             24 + 8000, true);
  ASSERT_NE(clip, nullptr);
  // The clip is temporary and may be deleted inside play, so the pointer must not be used after
  // this line.
  ASSERT_TRUE(QBsoundservices->play(clip, false));
  // The clip ended at once (and, temporary, is gone); its end is queued.
  EXPECT_EQ(QBplayingclip, nullptr);
  ASSERT_EQ(QBpending.count(), 1u);
  const QBPendingMessage entry = QBpending.entry(0);
  EXPECT_STREQ(entry.name, "playStopped");
  // 8000 bytes are 4000 samples of 16 bits, which last 0.5 seconds at 8000 Hz, counted from the
  // fixed clock's 1000.
  EXPECT_DOUBLE_EQ(entry.time, 1000.5);
  EXPECT_EQ(entry.object, static_cast<QBPendingTarget*>(card_));
  ASSERT_NE(entry.params, nullptr);
  EXPECT_EQ(std::string(entry.params->text.sptr, entry.params->text.length), "tone");
}

TEST_F(AudioClipTest, TheTemplateReadsNoLoudnessWithoutADevice) {
  QBObject* master = QBtemplateaudioclip;
  ASSERT_NE(master, nullptr);
  // The template's loudness is that of the device and not a stored value, so with no device it is
  // 0.
  EXPECT_EQ(property(*static_cast<QBAudioClip*>(master), kPlayLoudness), "0");
}

TEST_F(AudioClipTest, AClipThatIsNotPcmDoesNotPlay) {
  // Format tag 2 is a compressed WAVE form, where PCM is 1. The import still succeeds; only play
  // refuses it, and then no playStopped is queued.
  const std::string file = wave(wave_fmt(2, 1, 8000, 8) + chunk("data", "\x80", false));
  QBClip* clip = QBsoundservices->importClip("x.wav", reinterpret_cast<const uint8_t*>(file.data()), file.size(), true);
  ASSERT_NE(clip, nullptr);
  EXPECT_FALSE(QBsoundservices->play(clip, false));
  EXPECT_EQ(QBplayingclip, nullptr);
  EXPECT_EQ(QBpending.count(), 0u);
}

TEST_F(AudioClipTest, ReadingARecordOutOfMemoryLeavesNothing) {
  auto clip = clip_of(snd(2, 8000, 1, "abcdef"));
  // A loudness below 100 adds the optional field to the record, so the sweep reads that path as
  // well.
  clip->setPropertyText(kPlayLoudness, "30"_qb);
  const std::string record = written(*clip);
  std::unique_ptr<QBClip> back;
  QBSweepSteps steps;
  steps.work = [&] { return read(record, back) == QBIOStatus::kNormal; };
  steps.checkSuccess = [&](const QBSweepRun&) {
    EXPECT_EQ(static_cast<QBAudioClip*>(back.get())->getLoudness(), 30);
  };
  steps.undo = [&] { back.reset(); };
  qb_allocation_sweep("reading an audio clip record", steps);
}

#ifdef QB_HAVE_ALSA
TEST_F(AudioClipTest, OnTheNullDeviceTheClipPlaysToItsEnd) {
  set_sound_device("null");
  // Four bytes without a header are taken as raw sound, so the clip is over almost at once.
  QBClip* clip = QBsoundservices->importClip("a/tone", reinterpret_cast<const uint8_t*>("\x80\x80\x80\x80"), 4, true);
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(QBsoundservices->play(clip, false));
  // While it plays, it polls itself every 250 ms until its end.
  for (int i = 0; i < 200 && QBplayingclip != nullptr; ++i) {
    // The fake clock moves by one poll interval per turn, so the next poll is due. The short real
    // sleep gives the device time to work, and 200 turns bound the wait to about two seconds of
    // sleep.
    fake_now += 0.25;
    double next = 0;
    QBpending.dispatchPending(fake_now, next, true);
    if (QBplayingclip != nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(QBplayingclip, nullptr);
  EXPECT_EQ(QBsounddevice, nullptr);
  EXPECT_EQ(QBplayingstack, nullptr);
}

TEST_F(AudioClipTest, TheTemplateHoldsTheMasterVolume) {
  set_sound_device("null");
  auto* master = static_cast<QBAudioClip*>(QBtemplateaudioclip);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(property(*master, kPlayLoudness), "100");
  // Setting the loudness on the template changes the device's volume, and the next read takes it
  // back from there.
  EXPECT_EQ(master->setPropertyText(kPlayLoudness, "50"_qb), QBEvalStatus::kOk);
  EXPECT_EQ(property(*master, kPlayLoudness), "50");
  // A play at clip loudness 50 sets 0x3FFF on both channels.
  auto clip = clip_of(snd(2, 8000, 1, std::string(800, '\0')));
  clip->setPropertyText(kPlayLoudness, "50"_qb);
  // The device is opened without a play, so that its volume can be asked for. Each 16-bit half of
  // the result is one channel, and 0x3FFF is half of 0x7FFF, rounded down.
  ASSERT_TRUE(clip->openDevice());
  EXPECT_EQ(os_sound_volume(QBsounddevice), 0x3FFF3FFFu);
  clip->stop();
}
#endif

}  // namespace
