// Builds without a movie backend (Linux without FFmpeg): no movie opens, and a player
// says it has no movie support.
#include "platform/movie.h"

#if !defined(QB_HAVE_FFMPEG) && !defined(QB_HAVE_MCI)

bool os_movie_available() { return false; }

QBMovie* os_movie_open(const char*, QBMovieStatus& status) {
  status = QBMovieStatus::noBackend;
  return nullptr;
}

void os_movie_size(const QBMovie*, uint16_t& width, uint16_t& height) { width = height = 0; }

uint32_t os_movie_duration(const QBMovie*) { return 0; }

uint32_t os_movie_frame_interval(const QBMovie*) { return 1; }

uint32_t os_movie_track_count(const QBMovie*) { return 0; }

bool os_movie_track(const QBMovie*, uint32_t, QBMovieTrack&) { return false; }

bool os_movie_choose_picture(QBMovie*, uint32_t) { return false; }

bool os_movie_frame(QBMovie*, uint32_t, uint16_t, uint16_t, uint32_t*, uint32_t&) { return false; }

bool os_movie_sound(QBMovie*, uint32_t, uint32_t, QBMovieSound& sound) {
  sound = QBMovieSound{};
  return false;
}

void os_movie_close(QBMovie*& movie) { movie = nullptr; }

#endif
