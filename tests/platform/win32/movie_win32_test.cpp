// Movies through the MCI digital-video device: one-second AVI movies of ten 32 x 24 test
// pictures that the ffmpeg program made for the tests (make_movies.cmake), opened, their
// pictures drawn at times in any order and compared with what ffmpeg decodes of the same
// file, their PCM sound read back, and what is no movie refused. The device needs a
// screen for its window: without one (MCIERR_CREATEWINDOW) the tests skip, and
// tools/test-windows runs them again on a virtual screen, where none may skip.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>
#include <digitalv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "platform/movie.h"
#include "support/allocation_sweep.h"

namespace {

// The pictures run for 10 x 100 = 1000 ms, and one decoded frame takes 32 x 24 x 4 = 3072 bytes.
constexpr uint16_t kWidth = 32;
constexpr uint16_t kHeight = 24;
constexpr uint32_t kFrames = 10;
constexpr uint32_t kFrameTime = 100;
// Two decoders of the same Video 1 frame may round a colour differently.
constexpr int kColourTolerance = 8;

std::string movie_path(const char* name) { return std::string(QB_TEST_MOVIES) + "/" + name; }

// A file that cannot be opened gives an empty vector, not an error; SetUp uses that to tell that
// the movies were not made.
std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The largest difference in any of the three low bytes; the top byte is left out. For 0x102030 and
// 0x10262F the differences are 1, 6 and 0, so the result is 6.
int channel_distance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return most;
}

// Gives each test an open stereo.avi and the reference frames. The tests draw through picture_at,
// which checks that the call succeeds, and then count wrong pixels with misses, which looks up
// each reference colour with expected.
class MovieWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    frames_ = read_bytes(movie_path("silent.bgr0"));
    // The skip has to come before the size check, or a build without the movies would fail instead
    // of skipping.
    if (frames_.empty()) GTEST_SKIP() << "the test movies were not made (no ffmpeg program at configure time)";
    ASSERT_EQ(frames_.size(), size_t{kWidth} * kHeight * 4 * kFrames);
    QBMovieStatus status = QBMovieStatus::noBackend;
    movie_ = os_movie_open(movie_path("stereo.avi").c_str(), status);
    // A null movie alone does not tell a missing screen from a real fault, so the device is asked
    // directly; any other cause goes on to fail at the assertion below.
    if (movie_ == nullptr && device_has_no_window()) {
      GTEST_SKIP() << "MCI has no screen to make its window on (MCIERR_CREATEWINDOW)";
    }
    ASSERT_NE(movie_, nullptr);
    EXPECT_EQ(status, QBMovieStatus::opened);
  }
  // This also runs after a skipped SetUp, when movie_ is still null, and after a test that closed
  // the movie itself; the close accepts null.
  void TearDown() override { os_movie_close(movie_); }

  // Whether the device itself refuses the movie for want of a window.
  static bool device_has_no_window() {
    // The MCI structure takes a pointer to writable characters, so the path is kept in a local
    // string that outlives the call.
    std::string element = movie_path("stereo.avi");
    MCI_DGV_OPEN_PARMSA open{};
    open.lpstrElementName = element.data();
    open.dwStyle = WS_POPUP;
    const MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_DGV_OPEN_WS | MCI_WAIT,
                                           reinterpret_cast<DWORD_PTR>(&open));
    // An open that succeeds leaves a device behind, which has to be closed here because nothing
    // else holds its ID.
    if (error == 0) {
      MCI_GENERIC_PARMS close{};
      mciSendCommandA(open.wDeviceID, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
    }
    return error == MCIERR_CREATEWINDOW;
  }

  // The colour ffmpeg decoded at (x, y) of frame `frame`, as 0x00RRGGBB.
  uint32_t expected(uint32_t frame, uint32_t x, uint32_t y) const {
    // Frames follow one another without gaps, rows top first, four bytes a pixel. Frame 1, x 2, y
    // 3 starts at byte ((1 x 24 + 3) x 32 + 2) x 4 = 3464. The bytes are blue, green, red and one
    // that is ignored.
    const uint8_t* at = frames_.data() + ((size_t{frame} * kHeight + y) * kWidth + x) * 4;
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16;
  }

  // The pixels of `picture` (width x height) that are not within the tolerance of
  // frame `frame` as ffmpeg decoded it, each picture pixel taken from the source pixel
  // under its top left corner.
  uint32_t misses(const std::vector<uint32_t>& picture, uint16_t width, uint16_t height, uint32_t frame) const {
    uint32_t missed = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        // The integer division picks the source pixel: at width 64 column 5 reads source column 5
        // x 32 / 64 = 2, at width 16 it reads column 10.
        const uint32_t want = expected(frame, x * kWidth / width, y * kHeight / height);
        if (channel_distance(picture[size_t{y} * width + x], want) > kColourTolerance) ++missed;
      }
    }
    return missed;
  }

  std::vector<uint32_t> picture_at(uint32_t time, uint16_t width, uint16_t height, uint32_t& shown) {
    // The fill has its top byte set, so a pixel that the draw leaves untouched can be told from a
    // drawn one, whose top byte is clear. misses does not look at that byte.
    std::vector<uint32_t> picture(size_t{width} * height, 0xFF000000u);
    EXPECT_TRUE(os_movie_frame(movie_, time, width, height, picture.data(), shown)) << time;
    return picture;
  }

  // All ten reference frames in one block; empty when the file could not be read.
  std::vector<uint8_t> frames_;
  QBMovie* movie_ = nullptr;
};

TEST_F(MovieWin32Test, AnAviTellsItsSizeLengthAndTracks) {
  struct Case {
    const char* name;
    std::vector<QBMovieMedia> media;
  };
  // The media stand in track order, the picture before the sound, since the loop below compares
  // them index by index.
  const Case cases[] = {
      {"stereo.avi", {QB_MOVIE_VIDEO, QB_MOVIE_AUDIO}},
      {"mono8.avi", {QB_MOVIE_VIDEO, QB_MOVIE_AUDIO}},
      {"silent.avi", {QB_MOVIE_VIDEO}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QBMovieStatus status = QBMovieStatus::noBackend;
    QBMovie* movie = os_movie_open(movie_path(c.name).c_str(), status);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(status, QBMovieStatus::opened);
    uint16_t width = 0, height = 0;
    os_movie_size(movie, width, height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_NEAR(os_movie_duration(movie), 1000, 10);
    EXPECT_EQ(os_movie_frame_interval(movie), kFrameTime);
    ASSERT_EQ(os_movie_track_count(movie), c.media.size());
    for (uint32_t i = 0; i < c.media.size(); ++i) {
      QBMovieTrack track;
      ASSERT_TRUE(os_movie_track(movie, i, track));
      // Tracks are looked up by an index from 0 but carry IDs from 1, so the index equal to the
      // count is the first one refused.
      EXPECT_EQ(track.id, i + 1);
      EXPECT_EQ(track.media, c.media[i]);
      EXPECT_EQ(track.offset, 0u);
      EXPECT_NEAR(track.duration, 1000, 10);
    }
    QBMovieTrack past;
    EXPECT_FALSE(os_movie_track(movie, os_movie_track_count(movie), past));
    os_movie_close(movie);
    // The close takes the caller's pointer by reference and sets it to null.
    EXPECT_EQ(movie, nullptr);
  }
}

TEST_F(MovieWin32Test, EachPictureIsTheFramesWhateverTheOrderOfTimes) {
  // Frames after the first hold only their changes: a jump either way must still show
  // the frame of the time, not the changes drawn over another one.
  const uint32_t times[] = {0, 550, 900, 550, 150, 999, 0, 300, 310, 420, 1000};
  for (uint32_t time : times) {
    SCOPED_TRACE(time);
    // Starts at a value that is no frame time, so a call that never sets it cannot pass for frame
    // 0.
    uint32_t shown = UINT32_MAX;
    const std::vector<uint32_t> picture = picture_at(time, kWidth, kHeight, shown);
    // Time 550 falls in frame 5, which starts at 500. Time 1000 would give frame 10, one past the
    // last, and is held at 9.
    const uint32_t frame = std::min(time / kFrameTime, kFrames - 1);
    EXPECT_EQ(shown, frame * kFrameTime);
    EXPECT_EQ(misses(picture, kWidth, kHeight, frame), 0u);
    for (uint32_t pixel : picture) ASSERT_EQ(pixel & 0xFF000000u, 0u) << "the top byte stays clear";
  }
  // The test pictures do change over the second.
  uint32_t shown = 0;
  // Were all frames alike, the loop above would pass whichever frame was drawn.
  const std::vector<uint32_t> first = picture_at(0, kWidth, kHeight, shown);
  const std::vector<uint32_t> last = picture_at(900, kWidth, kHeight, shown);
  EXPECT_GT(misses(first, kWidth, kHeight, 9), 0u);
  EXPECT_NE(first, last);
}

TEST_F(MovieWin32Test, APictureOfAnotherSizeTakesTheNearestSourcePixels) {
  // Half size, double size, a shape narrower and taller than the source, and a single pixel.
  const struct {
    uint16_t width, height;
  } sizes[] = {{16, 12}, {64, 48}, {7, 30}, {1, 1}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    uint32_t shown = 0;
    // Time 350 lies inside frame 3, so the time reported is that frame's start, 300.
    const std::vector<uint32_t> picture = picture_at(350, size.width, size.height, shown);
    EXPECT_EQ(shown, 300u);
    EXPECT_EQ(misses(picture, size.width, size.height, 3), 0u);
  }
}

TEST_F(MovieWin32Test, ThePcmSoundTrackDecodesToTheDevicesSamples) {
  const struct {
    const char* movie;
    const char* samples;  // what ffmpeg decoded of the whole track
    uint16_t channels;
    uint32_t rate;
  } cases[] = {
      {"stereo.avi", "stereo.s16", 2, 22050},
      {"mono8.avi", "mono8.s16", 1, 11025},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movie);
    QBMovieStatus status;
    QBMovie* movie = os_movie_open(movie_path(c.movie).c_str(), status);
    ASSERT_NE(movie, nullptr);
    const std::vector<uint8_t> whole = read_bytes(movie_path(c.samples));
    // Samples are 16 bits wide, so a sample frame takes two bytes for each channel.
    const size_t frame_bytes = size_t{c.channels} * 2;
    ASSERT_EQ(whole.size(), size_t{c.rate} * frame_bytes);
    QBMovieSound sound;
    ASSERT_TRUE(os_movie_sound(movie, 250, 750, sound));
    EXPECT_EQ(sound.channels, c.channels);
    EXPECT_EQ(sound.rate, c.rate);
    // Each end is rounded down on its own. At 22050 Hz the span runs from 5512 to 16537, which is
    // 11025 sample frames or 44100 bytes in stereo; at 11025 Hz it runs from 2756 to 8268.
    const size_t first = size_t{c.rate} * 250 / 1000, last = size_t{c.rate} * 750 / 1000;
    ASSERT_EQ(sound.size, (last - first) * frame_bytes);
    EXPECT_TRUE(std::equal(sound.samples, sound.samples + sound.size, whole.begin() + first * frame_bytes));
    // The samples belong to the caller. A refused call must then reset the pointer to null, which
    // the check after the next call proves.
    engine_delete(sound.samples);
    // Past the end there is nothing to decode.
    EXPECT_FALSE(os_movie_sound(movie, 1000, 2000, sound));
    EXPECT_EQ(sound.samples, nullptr);
    // A span that ends where it starts holds no sound and is refused too.
    EXPECT_FALSE(os_movie_sound(movie, 600, 600, sound));
    os_movie_close(movie);
  }
  QBMovieStatus status;
  QBMovie* silent = os_movie_open(movie_path("silent.avi").c_str(), status);
  ASSERT_NE(silent, nullptr);
  QBMovieSound sound;
  EXPECT_FALSE(os_movie_sound(silent, 0, 1000, sound));
  EXPECT_EQ(sound.samples, nullptr);
  os_movie_close(silent);
}

TEST_F(MovieWin32Test, ThePictureTrackCanBeLeftOutAndChosenAgain) {
  QBMovieTrack sound;
  // The 1 is an index, the second track; choosing a picture below goes by the track's ID instead.
  ASSERT_TRUE(os_movie_track(movie_, 1, sound));
  ASSERT_EQ(sound.media, QB_MOVIE_AUDIO);
  EXPECT_FALSE(os_movie_choose_picture(movie_, sound.id)) << "a sound track is no picture";
  EXPECT_FALSE(os_movie_choose_picture(movie_, 3));
  // ID 0 leaves the picture out: the size becomes 0 x 0 and no frame can be drawn until a picture
  // track is chosen again.
  ASSERT_TRUE(os_movie_choose_picture(movie_, 0));
  // Starts at 1 so that the zeros checked below must have been written by the call.
  uint16_t width = 1, height = 1;
  os_movie_size(movie_, width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  std::vector<uint32_t> picture(size_t{kWidth} * kHeight);
  uint32_t shown = 0;
  EXPECT_FALSE(os_movie_frame(movie_, 0, kWidth, kHeight, picture.data(), shown));
  ASSERT_TRUE(os_movie_choose_picture(movie_, 1));
  os_movie_size(movie_, width, height);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  picture = picture_at(700, kWidth, kHeight, shown);
  EXPECT_EQ(misses(picture, kWidth, kHeight, 7), 0u);
}

TEST_F(MovieWin32Test, OpensDrawsAndDecodesUnderEveryAllocationFailure) {
  // Closed here so that the sweep opens the movie afresh in each run; movie_ is null afterwards,
  // so TearDown has nothing left to close.
  os_movie_close(movie_);
  const std::string name = movie_path("stereo.avi");
  std::vector<uint32_t> picture(size_t{kWidth} * kHeight);
  uint32_t sound_size = 0;
  QBSweepSteps steps;
  // Counts as a success only if the open, the picture and the sound all work. After an open that
  // worked, the samples and the movie are released whether or not the rest did, so a failed run
  // keeps nothing.
  steps.work = [&] {
    QBMovieStatus status = QBMovieStatus::opened;
    QBMovie* movie = os_movie_open(name.c_str(), status);
    if (movie == nullptr) return false;
    uint32_t shown = 0;
    QBMovieSound sound;
    // If the picture fails, the sound is not asked for and keeps its initial state.
    const bool whole = os_movie_frame(movie, 500, kWidth, kHeight, picture.data(), shown) &&
                       os_movie_sound(movie, 0, 1000, sound);
    sound_size = sound.size;
    engine_delete(sound.samples);
    os_movie_close(movie);
    return whole;
  };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    // Time 500 is the start of frame 5; the whole second of stereo sound is 22050 frames of 4
    // bytes.
    EXPECT_EQ(misses(picture, kWidth, kHeight, 5), 0u) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(sound_size, 22050u * 4) << "failing from allocation " << run.failFrom;
  };
  // Clears the size so that a later run cannot pass on the result of an earlier one.
  steps.undo = [&] { sound_size = 0; };
  EXPECT_GT(qb_allocation_sweep("opening and decoding a movie", steps), 1u);
}

TEST_F(MovieWin32Test, WhatIsNoMovieDoesNotOpen) {
  const std::string text = movie_path("notes.avi");
  const std::string empty = movie_path("empty.avi");
  {
    // The inner block closes both streams, so the text is on disk before the movie is opened.
    std::ofstream out(text, std::ios::binary);
    out << "These are notes, not a movie.\r\n";
    std::ofstream none(empty, std::ios::binary);
  }
  // A missing file, a text under a movie's name, an empty file, and a path longer than MAX_PATH.
  const std::string names[] = {movie_path("missing.avi"), text, empty, movie_path("") + std::string(MAX_PATH, 'x')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 80));
    // Starts at the opposite of what is expected, so the open has to set it on failure as well.
    QBMovieStatus status = QBMovieStatus::opened;
    QBMovie* movie = os_movie_open(name.c_str(), status);
    EXPECT_EQ(movie, nullptr);
    EXPECT_EQ(status, QBMovieStatus::cantOpen);
    os_movie_close(movie);
  }
  std::remove(text.c_str());
  std::remove(empty.c_str());
  QBMovie* none = nullptr;
  os_movie_close(none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
