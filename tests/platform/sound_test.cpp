// The sound output: ALSA's "null" device where the build has ALSA, on Windows the
// system's wave output where it has one, and a device that does not exist, which must
// answer no device. Nothing here is heard.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/sound_device.h"

namespace {

class SoundDeviceTest : public ::testing::Test {
 protected:
  void use(const char* name) { set_sound_device(name); }
  void TearDown() override { clear_sound_device(); }
};

TEST_F(SoundDeviceTest, ADeviceThatDoesNotExistOpensNone) {
  use(kNoSoundDevice);
  EXPECT_EQ(os_sound_open(1, 1, 8000), nullptr);
  // The volume is kept all the same, as the system keeps its wave volume.
  os_sound_set_volume(nullptr, 0x12345678);
  EXPECT_EQ(os_sound_volume(nullptr), 0x12345678u);
  QBSoundDevice* none = nullptr;
  os_sound_close(none);
  EXPECT_TRUE(os_sound_done(nullptr));
}

#if defined(QB_HAVE_ALSA) || defined(_WIN32)
#ifdef _WIN32
// The system's own output, silenced; the tests that play are skipped without one.
constexpr char kPlayingDevice[] = "";
constexpr uint32_t kSilent = 0;
#define QB_SKIP_WITHOUT(device) \
  if ((device) == nullptr) GTEST_SKIP() << "no wave-output device"
#else
constexpr char kPlayingDevice[] = "null";
constexpr uint32_t kSilent = 0x7FFF7FFF;
#define QB_SKIP_WITHOUT(device)
#endif

bool wait_done(QBSoundDevice* device) {
  for (int i = 0; i < 500 && !os_sound_done(device); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return os_sound_done(device);
}

TEST_F(SoundDeviceTest, TheNullDevicePlaysToTheEnd) {
  use(kPlayingDevice);
  const std::string samples(4000, '\x80');
  for (uint16_t width : {1, 2}) {
    for (uint16_t channels : {1, 2}) {
      SCOPED_TRACE(std::to_string(width) + " bytes, " + std::to_string(channels) + " channels");
      QBSoundDevice* device = os_sound_open(channels, width, 22050);
      QB_SKIP_WITHOUT(device);
      ASSERT_NE(device, nullptr);
      os_sound_set_volume(device, kSilent);
      EXPECT_EQ(os_sound_volume(device), kSilent);
      ASSERT_TRUE(os_sound_play(device, reinterpret_cast<const uint8_t*>(samples.data()),
                                static_cast<uint32_t>(samples.size()), false));
      // A device plays one set of samples.
      EXPECT_FALSE(os_sound_play(device, reinterpret_cast<const uint8_t*>(samples.data()), 2, false));
      EXPECT_TRUE(wait_done(device));
      os_sound_close(device);
      EXPECT_EQ(device, nullptr);
    }
  }
}

TEST_F(SoundDeviceTest, ALoopPlaysUntilClosed) {
  use(kPlayingDevice);
  const std::string samples(64, '\x80');
  QBSoundDevice* device = os_sound_open(1, 1, 8000);
  QB_SKIP_WITHOUT(device);
  ASSERT_NE(device, nullptr);
  os_sound_set_volume(device, kSilent);
  ASSERT_TRUE(os_sound_play(device, reinterpret_cast<const uint8_t*>(samples.data()), 64, true));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(os_sound_done(device));
  os_sound_close(device);
  // An empty play is done at once, and a format no device takes opens none.
  device = os_sound_open(2, 2, 44100);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(os_sound_play(device, nullptr, 0, false));
  EXPECT_TRUE(wait_done(device));
  os_sound_close(device);
  EXPECT_EQ(os_sound_open(3, 1, 8000), nullptr);
  EXPECT_EQ(os_sound_open(1, 3, 8000), nullptr);
}
#endif

}  // namespace
