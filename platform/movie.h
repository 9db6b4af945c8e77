// Movies: the one backend that opens a movie or sound file, tells its size, length and
// tracks, and decodes the picture shown at a time. Linux decodes through FFmpeg's
// libraries where the build found them, Windows through the MCI digital-video device;
// elsewhere no backend is built, and every open fails with QBMovieStatus::noBackend.
// Times are in milliseconds.
#pragma once

#include <cstdint>

struct QBMovie;  // the platform's own record

enum class QBMovieStatus : uint8_t {
  opened,
  noBackend,   // this build plays no movies
  cantOpen,    // the file is missing, unreadable or of no known form
  noLibraries, // the backend's libraries are not installed (a player: can't open)
  noMemory,
};

// The kinds of track a movie may hold (the mediaTypes words).
enum QBMovieMedia : uint8_t {
  QB_MOVIE_VIDEO = 0x1,
  QB_MOVIE_AUDIO = 0x2,
  QB_MOVIE_TEXT = 0x4,
};

struct QBMovieTrack {
  uint32_t id = 0;         // 1 up, in the file's order
  QBMovieMedia media = QB_MOVIE_VIDEO;
  uint32_t offset = 0;     // where the track starts in the movie
  uint32_t duration = 0;
};

// The biggest number of tracks and the biggest picture a movie may have: larger ones
// are refused before anything of that size is made.
inline constexpr uint32_t QB_MOVIE_MAX_TRACKS = 64;
inline constexpr uint32_t QB_MOVIE_MAX_SIDE = 8192;

// Whether this build has a movie backend.
bool os_movie_available();
// Opens the file; null with the reason in `status` otherwise.
QBMovie* os_movie_open(const char* path, QBMovieStatus& status);
// The natural size of the picture (0 x 0 for a movie with no picture track).
void os_movie_size(const QBMovie* movie, uint16_t& width, uint16_t& height);
uint32_t os_movie_duration(const QBMovie* movie);
// The time between two pictures (at least 1; the duration's tenth for a movie with no
// picture track).
uint32_t os_movie_frame_interval(const QBMovie* movie);
uint32_t os_movie_track_count(const QBMovie* movie);
// Track `index` (0 up); false past the last one.
bool os_movie_track(const QBMovie* movie, uint32_t index, QBMovieTrack& track);
// The picture track drawn becomes track `id` (1 up; 0: none, so that the movie shows
// no picture and its natural size is 0 x 0). False, nothing changed, when the track is
// no picture track or its decoder does not open.
bool os_movie_choose_picture(QBMovie* movie, uint32_t id);
// The picture shown at `time`, scaled to width x height into `pixels` (width x height
// words 0x00RRGGBB, rows top first); `shown` is the time that picture starts at.
// False when the movie has no picture or it cannot be decoded.
bool os_movie_frame(QBMovie* movie, uint32_t time, uint16_t width, uint16_t height, uint32_t* pixels,
                    uint32_t& shown);
// A movie's decoded sound: 16-bit signed samples in little-endian order, 1 or 2
// channels interleaved, at `rate` per second.
struct QBMovieSound {
  uint8_t* samples = nullptr;  // owned by the caller (engine_delete)
  uint32_t size = 0;           // bytes
  uint16_t channels = 0;
  uint32_t rate = 0;
};
// The longest sound decoded at once (about three minutes of CD sound); a longer one
// is cut there.
inline constexpr uint32_t QB_MOVIE_MAX_SOUND = 32u << 20;
// The sound of the movie's sound track from `from` to `to` (milliseconds): of more
// than two channels the first two are kept. False, with nothing made, when the movie
// has no sound track the build decodes, or none of it lies there.
bool os_movie_sound(QBMovie* movie, uint32_t from, uint32_t to, QBMovieSound& sound);
// Closes and clears `movie`; a null movie is left alone.
void os_movie_close(QBMovie*& movie);
