// The FFmpeg backend loads FFmpeg's libraries when the first movie opens: a process
// that opens none (this one, until the test opens a movie) has none of them mapped.
// The movie is one second of ten 64 x 48 test pictures made by the ffmpeg program;
// the test skips without it or without a movie backend in the build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/movie.h"
#include "support/temp_folder.h"

namespace {

// Whether a file whose path holds `name` is mapped into this process.
bool mapped(const std::string& name) {
  std::ifstream in("/proc/self/maps");
  const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !maps.empty() && maps.find(name) != std::string::npos;
}

class MoviePosixTest : public TempFolderTest {};

TEST_F(MoviePosixTest, FFmpegLoadsWithTheFirstMovieOnly) {
  if (!os_movie_available()) GTEST_SKIP() << "this build has no movie backend";
  ASSERT_FALSE(mapped("/libavformat.so."));
  ASSERT_FALSE(mapped("/libavcodec.so."));
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg program to make the movie";
  const std::string movie_path = path("test.mp4");
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v libx264 -qp 0 "
                              "-threads 1 '" + movie_path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // What is no movie still fails as a file that does not open, with the libraries loaded.
  QBMovieStatus status = QBMovieStatus::opened;
  EXPECT_EQ(os_movie_open(write_file("notes.mp4", "not a movie").c_str(), status), nullptr);
  EXPECT_EQ(status, QBMovieStatus::cantOpen);
  EXPECT_TRUE(mapped("/libavformat.so."));
  // The libraries are loaded once: every later movie opens and decodes through them.
  for (int round = 0; round < 2; ++round) {
    status = QBMovieStatus::cantOpen;
    QBMovie* movie = os_movie_open(movie_path.c_str(), status);
    ASSERT_NE(movie, nullptr) << round;
    EXPECT_EQ(status, QBMovieStatus::opened);
    uint16_t width = 0, height = 0;
    os_movie_size(movie, width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(os_movie_duration(movie), 1000u);
    std::vector<uint32_t> pixels(64 * 48, 0);
    uint32_t shown = UINT32_MAX;
    EXPECT_TRUE(os_movie_frame(movie, 500, 64, 48, pixels.data(), shown));
    EXPECT_EQ(shown, 500u);
    // The test picture is coloured bars and a counter, not one colour.
    std::set<uint32_t> colours;
    for (const uint32_t pixel : pixels) colours.insert(pixel & 0xFFFFFF);
    EXPECT_GT(colours.size(), 8u);
    os_movie_close(movie);
    EXPECT_EQ(movie, nullptr);
  }
}

}  // namespace
