// Players with a real movie: a one-second movie of ten 64 x 48 test pictures, made by
// the ffmpeg program for the test (the tests skip without it, or without a movie
// backend in the build), opened, played on a fake clock with its messages, stepped,
// looped and closed, and one of its pictures drawn and compared with a stored one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/player/globals.h"
#include "controls/player/player.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "platform/movie.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/temp_folder.h"
#include "support/values.h"

namespace {

enum : uint16_t {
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
  kPlaySelection = 328,
  kPaused = 330,
  kTrackCount = 332,
  kTracks = 333,
  kEnabledTracks = 334,
  kMediaTypes = 335,
  kFormattedWidth = 452,
  kFormattedHeight = 453,
};

double fake_now = 0;
double fake_clock() { return fake_now; }

// The messages delivered to players, in order; the frame ticks go on to the player.
std::vector<std::string> delivered;
void record_delivery(QBPendingTarget* object, const char* name, QBParameter* params, const char* source) {
  if (strcmp(name, "internal") == 0) {
    object->pendingDue(name, params, source);
  } else {
    delivered.emplace_back(name);
  }
}

std::string get(QBObject& object, uint16_t property) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk) << property;
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return text_of(ep.getString());
}

QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

class PlayerMovieTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(display_.open());
    QBscreen = &display_;
    QBpending.setClock(fake_clock);
    QBpending.setDeliverer(record_delivery);
    delivered.clear();
    QBresult = &result_;
    fake_now = 100;
    if (!os_movie_available()) GTEST_SKIP() << "this build has no movie backend";
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg program to make the movie";
    movie_ = path("test.mp4");
    // Lossless and on one thread, so that the pictures are the same on every run.
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v libx264 -qp 0 "
                                "-threads 1 '" + movie_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void TearDown() override {
    player_.reset();
    QBpending.clear();
    QBpending.setClock(nullptr);
    QBpending.setDeliverer(nullptr);
    QBresult = nullptr;
    QBscreen = nullptr;
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }

  // A player of the movie, open as on a shown card, with its movie prepared.
  QBPlayer& opened() {
    player_.reset(new QBPlayer);
    EXPECT_EQ(set(*player_, kFileName, movie_), QBEvalStatus::kOk);
    player_->open();
    EXPECT_TRUE(player_->prepare());
    EXPECT_TRUE(player_->isMovieOpen());
    return *player_;
  }

  // Moves the clock on in steps of 10 ms, delivering what falls due.
  void advance(double seconds) {
    const double end = fake_now + seconds;
    while (fake_now < end - 1e-9) {
      fake_now += 0.01;
      double now = fake_now, next = 1e9;
      QBpending.dispatchPending(now, next, true);
    }
  }

  // The names of the messages delivered and then of those queued; both are emptied.
  std::vector<std::string> queued() {
    std::vector<std::string> names = delivered;
    delivered.clear();
    for (uint32_t i = 0; i < QBpending.count(); ++i) {
      const QBPendingMessage entry = QBpending.entry(i);
      if (entry.id != 0) names.emplace_back(entry.name);
    }
    for (uint32_t i = QBpending.count(); i > 0; --i) {
      const QBPendingMessage entry = QBpending.entry(i - 1);
      if (entry.id != 0) QBpending.cancelMessageId(entry.id);
    }
    return names;
  }

  QBRasterDisplay display_;
  QBVariable result_{QBString::fromCString("result")};
  std::string movie_;
  std::unique_ptr<QBPlayer> player_;
};

TEST_F(PlayerMovieTest, AnOpenMovieTellsItsSizeLengthAndTracks) {
  QBPlayer& player = opened();
  EXPECT_EQ(get(player, kFormattedWidth), "64");
  EXPECT_EQ(get(player, kFormattedHeight), "48");
  EXPECT_EQ(get(player, kDuration), "1000");
  EXPECT_EQ(get(player, kTimeScale), "1000");
  EXPECT_EQ(get(player, kTrackCount), "1");
  EXPECT_EQ(get(player, kTracks), "1,video,0,1000");
  EXPECT_EQ(get(player, kMediaTypes), "video");
  // The player took the movie's size and its 2-pixel border about its old centre
  // (63, 63).
  const QBRectangle rect = player.getRect();
  EXPECT_EQ(rect.x, 29);
  EXPECT_EQ(rect.y, 37);
  EXPECT_EQ(rect.width, 68);
  EXPECT_EQ(rect.height, 52);
  // The controller adds its bar below the picture.
  ASSERT_EQ(set(player, kShowController, "true"), QBEvalStatus::kOk);
  EXPECT_EQ(player.getRect().height, 52 + QB_PLAYER_CONTROLLER_HEIGHT);
  EXPECT_EQ(QBplayers, &player);
  EXPECT_TRUE(player.closeMovie());
  EXPECT_EQ(QBplayers, nullptr);
  EXPECT_EQ(get(player, kFormattedWidth), "0");
  EXPECT_FALSE(player.closeMovie());
}

TEST_F(PlayerMovieTest, PlaysOnTheEngineClockAndStepsByPictures) {
  QBPlayer& player = opened();
  ASSERT_TRUE(player.play());
  EXPECT_EQ(queued(), std::vector<std::string>{"playStarted"});
  EXPECT_EQ(get(player, kPaused), "false");
  advance(0.35);
  EXPECT_EQ(get(player, kCurrentTime), "350");
  ASSERT_EQ(set(player, kPaused, "true"), QBEvalStatus::kOk);
  EXPECT_EQ(queued(), std::vector<std::string>{"playPaused"});
  advance(0.2);
  EXPECT_EQ(get(player, kCurrentTime), "350");
  // Steps go to the next picture's time and back.
  player.stepForward();
  EXPECT_EQ(get(player, kCurrentTime), "400");
  player.stepBackward();
  player.stepBackward();
  EXPECT_EQ(get(player, kCurrentTime), "200");
  // Twice as fast backwards, and a rate of 0 pauses.
  ASSERT_EQ(set(player, kPlayRate, "-2"), QBEvalStatus::kOk);
  ASSERT_TRUE(player.play());
  advance(0.05);
  EXPECT_EQ(get(player, kCurrentTime), "100");
  ASSERT_EQ(set(player, kPlayRate, "0"), QBEvalStatus::kOk);
  EXPECT_TRUE(player.isStopped());
  EXPECT_EQ(queued(), (std::vector<std::string>{"playStarted", "playPaused"}));
}

TEST_F(PlayerMovieTest, TheEndStopsOrLoopsAndCallbacksFire) {
  QBPlayer& player = opened();
  ASSERT_EQ(set(player, kCallbacks, "500,halfway\n950, nearlyDone with care\nno comma ends\n990,never"),
            QBEvalStatus::kOk);
  ASSERT_EQ(set(player, kCurrentTime, "400"), QBEvalStatus::kOk);
  ASSERT_TRUE(player.play());
  advance(0.7);
  EXPECT_TRUE(player.isStopped());
  EXPECT_EQ(get(player, kCurrentTime), "1000");
  EXPECT_EQ(queued(), (std::vector<std::string>{"playStarted", "halfway", "nearlyDone", "playStopped"}));
  // A play at the end starts again; looping wraps around the selection it plays.
  ASSERT_EQ(set(player, kCallbacks, ""), QBEvalStatus::kOk);
  ASSERT_EQ(set(player, kStartTime, "200"), QBEvalStatus::kOk);
  ASSERT_EQ(set(player, kEndTime, "600"), QBEvalStatus::kOk);
  ASSERT_EQ(set(player, kPlaySelection, "true"), QBEvalStatus::kOk);
  ASSERT_EQ(set(player, kLooping, "true"), QBEvalStatus::kOk);
  ASSERT_TRUE(player.play());
  EXPECT_EQ(get(player, kCurrentTime), "200");
  advance(0.5);
  EXPECT_FALSE(player.isStopped());
  EXPECT_EQ(get(player, kCurrentTime), "300");
  // A close before the end tells the player so, and the next open starts at 0.
  queued();
  EXPECT_TRUE(player.closeMovie());
  EXPECT_EQ(get(player, kCurrentTime), "0");
  EXPECT_TRUE(player.isStopped());
}

TEST_F(PlayerMovieTest, APictureIsDrawnWhereThePlayerIs) {
  QBPlayer& player = opened();
  ASSERT_EQ(set(player, kShowController, "true"), QBEvalStatus::kOk);
  // The picture at its natural size inside the border, the bar below it.
  player.setRect(QBRectangle{4, 4, 68, 52 + QB_PLAYER_CONTROLLER_HEIGHT});
  ASSERT_EQ(set(player, kCurrentTime, "550"), QBEvalStatus::kOk);
  QBDrawable* pixmap = display_.createPixmap(76, 76, 32, false);
  ASSERT_NE(pixmap, nullptr);
  display_.setDrawable(pixmap, false);
  display_.setForeground(display_.getWhite());
  display_.fillRect(QBRectangle{0, 0, 76, 76});
  player.draw(display_, QBRectangle{0, 0, 76, 76});
  EXPECT_TRUE(picture_matches(display_, pixmap, "player_frame"));
  display_.freePixmap(pixmap);
}

TEST_F(PlayerMovieTest, TheEnabledTracksChooseThePictureDrawn) {
  // A second picture track, 32 x 16 and red.
  const std::string two = path("two.mp4");
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -f lavfi "
                              "-i color=c=red:size=32x16:rate=10 -map 0 -map 1 -t 1 -c:v libx264 -qp 0 -threads 1 '" +
                              two + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  player_.reset(new QBPlayer);
  ASSERT_EQ(set(*player_, kFileName, two), QBEvalStatus::kOk);
  player_->open();
  ASSERT_TRUE(player_->prepare());
  QBPlayer& player = *player_;
  EXPECT_EQ(get(player, kEnabledTracks), "1\n2");
  ASSERT_EQ(set(player, kEnabledTracks, "2"), QBEvalStatus::kOk);
  EXPECT_EQ(get(player, kEnabledTracks), "2");
  EXPECT_EQ(get(player, kFormattedWidth) + "x" + get(player, kFormattedHeight), "32x16");
  // The border of 2 on each side around the picture.
  EXPECT_EQ(player.getRect().width, 36);
  EXPECT_EQ(player.getRect().height, 20);
  QBDrawable* pixmap = display_.createPixmap(200, 200, 32, false);
  ASSERT_NE(pixmap, nullptr);
  display_.setDrawable(pixmap, false);
  player.draw(display_, QBRectangle{0, 0, 200, 200});
  const QBRectangle rect = player.getRect();
  QBImageBuffer* pixel =
      display_.getImage(pixmap, static_cast<int16_t>(rect.x + 10), static_cast<int16_t>(rect.y + 8), 1, 1);
  ASSERT_NE(pixel, nullptr);
  // Red, give or take the rounding of the colour conversion.
  const uint32_t word = display_.getPixel(*pixel, 0, 0);
  EXPECT_GE((word >> 16) & 0xFF, 0xF0u);
  EXPECT_LE((word >> 8) & 0xFF, 0x10u);
  display_.destroyImage(pixel);
  display_.freePixmap(pixmap);
  // No picture track enabled: only the controller's bar is left.
  ASSERT_EQ(set(player, kEnabledTracks, ""), QBEvalStatus::kOk);
  EXPECT_EQ(get(player, kFormattedWidth) + "x" + get(player, kFormattedHeight), "0x0");
  EXPECT_EQ(player.getRect().height, QB_PLAYER_CONTROLLER_HEIGHT + 4);
  ASSERT_EQ(set(player, kEnabledTracks, "1"), QBEvalStatus::kOk);
  EXPECT_EQ(get(player, kFormattedWidth) + "x" + get(player, kFormattedHeight), "64x48");
  EXPECT_EQ(set(player, kEnabledTracks, "3"), QBEvalStatus::kError);
  EXPECT_EQ(get(player, kEnabledTracks), "1");
}

TEST_F(PlayerMovieTest, TheSoundTrackDecodesToTheDevicesSamples) {
  // One second of a 440 Hz tone at 8000 samples a second, kept as 16-bit samples.
  const std::string noisy = path("tone.mov");
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -f lavfi "
                              "-i sine=frequency=440:sample_rate=8000 -t 1 -c:v libx264 -qp 0 -threads 1 "
                              "-c:a pcm_s16le '" + noisy + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  QBMovieStatus status = QBMovieStatus::cantOpen;
  QBMovie* movie = os_movie_open(noisy.c_str(), status);
  ASSERT_NE(movie, nullptr);
  QBMovieSound sound;
  ASSERT_TRUE(os_movie_sound(movie, 250, 750, sound));
  EXPECT_EQ(sound.channels, 1);
  EXPECT_EQ(sound.rate, 8000u);
  // Half a second: 4000 samples of two bytes, from sample 2000 on.
  EXPECT_EQ(sound.size, 8000u);
  int peak = 0;
  for (uint32_t i = 0; i + 1 < sound.size; i += 2) {
    const auto v = static_cast<int16_t>(sound.samples[i] | (sound.samples[i + 1] << 8));
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  }
  EXPECT_GT(peak, 1000);
  engine_delete(sound.samples);
  // Nothing lies after the end, and a movie without a sound track has none.
  EXPECT_FALSE(os_movie_sound(movie, 1000, 2000, sound));
  EXPECT_EQ(sound.samples, nullptr);
  os_movie_close(movie);
  movie = os_movie_open(movie_.c_str(), status);
  ASSERT_NE(movie, nullptr);
  EXPECT_FALSE(os_movie_sound(movie, 0, 1000, sound));
  os_movie_close(movie);
}

TEST_F(PlayerMovieTest, AFileThatIsNoMovieDoesNotOpen) {
  const std::string text = write_file("notes.mov", "not a movie at all");
  QBPlayer player;
  ASSERT_EQ(set(player, kFileName, text), QBEvalStatus::kOk);
  // A player that is not on a shown card opens nothing.
  EXPECT_FALSE(player.prepare());
  player.open();
  EXPECT_FALSE(player.prepare());
  EXPECT_EQ(value_of(QBresult), QB_PLAYER_CANT_OPEN);
  EXPECT_FALSE(player.isMovieOpen());
  ASSERT_EQ(set(player, kFileName, path("missing.mp4")), QBEvalStatus::kOk);
  EXPECT_FALSE(player.play());
}

}  // namespace
