// Movies on Windows (platform/movie.h): the MCI digital-video device. The device opens
// the file in a hidden window of its own that is never shown: the engine keeps its own
// clock and draws the pictures itself, so the device is only moved to a frame and asked
// to draw that frame into a memory DC holding a 32-bit DIB section of the source size,
// which is then read back (and scaled) into the engine's pixels. The device keeps the
// picture it drew last and draws a frame that holds only changes on top of it, but a
// seek draws only the frame sought: so a jump goes to the key frame before the one asked
// for and steps through the frames up to it, and playing forward moves one frame at a
// time. AVIFile, which reads the same AVI file, tells the key frames and decodes the
// sound track when it is plain PCM, for the engine's own sound output.
#include "platform/movie.h"

#ifdef QB_HAVE_MCI

#include <windows.h>
#include <mmsystem.h>
#include <digitalv.h>
#include <vfw.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/memory.h"

struct QBMovie : QBAllocated {
  MCIDEVICEID device = 0;       // owned: the open MCI device, 0 when none
  bool avi_started = false;     // AVIFileInit was called for this movie
  PAVIFILE file = nullptr;      // owned; null where AVIFile does not read the file
  PAVISTREAM video = nullptr;   // owned: the file's first picture stream, or null
  PAVISTREAM audio = nullptr;   // owned: the file's first sound stream, or null
  HDC dc = nullptr;             // owned: the memory DC the device draws into
  HBITMAP bitmap = nullptr;     // owned: the DIB section selected into dc
  HGDIOBJ old_bitmap = nullptr; // what dc held before the DIB section
  const uint32_t* bits = nullptr;  // borrowed from bitmap: its rows, top first
  uint16_t source_width = 0;
  uint16_t source_height = 0;
  bool picture = false;         // the picture track is the one drawn
  uint32_t duration = 0;
  uint32_t frames = 0;
  uint64_t rate = 0;            // frames per 1000 seconds
  uint32_t interval = 1;
  int64_t drawn = -1;           // the frame the device drew last; -1: none or unknown
  uint32_t track_count = 0;
  QBMovieTrack tracks[2];

  ~QBMovie();
};

namespace {

constexpr uint32_t kPictureTrack = 1;
constexpr uint32_t kSoundTrack = 2;
// The most channels a sound track may have: its samples are read a block of frames
// at a time into a buffer of kSoundChunk bytes.
constexpr uint16_t kMaxSoundChannels = 64;
constexpr size_t kSoundChunk = 16384;
constexpr uint32_t kMaxSoundRate = 384000;

MCIERROR send(MCIDEVICEID device, UINT message, DWORD_PTR flags, void* parameters) {
  return mciSendCommandA(device, message, flags | MCI_WAIT, reinterpret_cast<DWORD_PTR>(parameters));
}

bool set_time_format(MCIDEVICEID device, DWORD format) {
  MCI_SET_PARMS set{};
  set.dwTimeFormat = format;
  return send(device, MCI_SET, MCI_SET_TIME_FORMAT, &set) == 0;
}

bool status(MCIDEVICEID device, DWORD item, DWORD_PTR& value) {
  MCI_STATUS_PARMS asked{};
  asked.dwItem = item;
  if (send(device, MCI_STATUS, MCI_STATUS_ITEM, &asked) != 0) return false;
  value = asked.dwReturn;
  return true;
}

uint32_t clamp32(uint64_t value) { return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX)); }

// The frame shown at `time` and the time a frame starts at: a frame starts at the
// first millisecond that falls in it, so that the two turn into each other.
uint32_t frame_at(const QBMovie* movie, uint32_t time) {
  const uint64_t frame = uint64_t{time} * movie->rate / 1000000;
  return static_cast<uint32_t>(std::min<uint64_t>(frame, movie->frames - 1));
}

uint32_t time_of(const QBMovie* movie, uint32_t frame) {
  return clamp32((uint64_t{frame} * 1000000 + movie->rate - 1) / movie->rate);
}

// The time between two pictures of a movie shown without a picture track.
void set_soundless_interval(QBMovie* movie) { movie->interval = std::max<uint32_t>(1, movie->duration / 10); }

void set_picture_interval(QBMovie* movie) {
  movie->interval = std::max<uint32_t>(1, clamp32((1000000 + movie->rate / 2) / movie->rate));
}

// The DIB section of the source size the device draws into; false when GDI refuses.
bool make_surface(QBMovie* movie) {
  movie->dc = CreateCompatibleDC(nullptr);
  if (movie->dc == nullptr) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = movie->source_width;
  info.bmiHeader.biHeight = -static_cast<LONG>(movie->source_height);  // rows top first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  movie->bitmap = CreateDIBSection(movie->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (movie->bitmap == nullptr || bits == nullptr) return false;
  movie->old_bitmap = SelectObject(movie->dc, movie->bitmap);
  movie->bits = static_cast<const uint32_t*>(bits);
  return movie->old_bitmap != nullptr && movie->old_bitmap != HGDI_ERROR;
}

// The file's streams through AVIFile; a file it does not read keeps none.
void open_streams(QBMovie* movie, const char* path) {
  AVIFileInit();
  movie->avi_started = true;
  if (AVIFileOpenA(&movie->file, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0) {
    movie->file = nullptr;
    return;
  }
  if (AVIFileGetStream(movie->file, &movie->video, streamtypeVIDEO, 0) != 0) movie->video = nullptr;
  if (AVIFileGetStream(movie->file, &movie->audio, streamtypeAUDIO, 0) != 0) movie->audio = nullptr;
}

// The size, length and frames the device tells; false when it refuses one of them.
bool read_device(QBMovie* movie) {
  MCIDEVICEID device = movie->device;
  DWORD_PTR value = 0;
  if (!set_time_format(device, MCI_FORMAT_MILLISECONDS) || !status(device, MCI_STATUS_LENGTH, value)) return false;
  movie->duration = clamp32(value);
  MCI_DGV_RECT_PARMS where{};
  if (send(device, MCI_WHERE, MCI_DGV_WHERE_SOURCE, &where) != 0) return false;
  const int64_t width = int64_t{where.rc.right} - where.rc.left;
  const int64_t height = int64_t{where.rc.bottom} - where.rc.top;
  // A picture's size is capped before anything of that size is made.
  if (width < 0 || height < 0 || width > QB_MOVIE_MAX_SIDE || height > QB_MOVIE_MAX_SIDE) return false;
  movie->source_width = static_cast<uint16_t>(width);
  movie->source_height = static_cast<uint16_t>(height);
  // Frames are counted and sought in the device's frame format from here on.
  if (!set_time_format(device, MCI_FORMAT_FRAMES) || !status(device, MCI_STATUS_LENGTH, value)) return false;
  movie->frames = clamp32(value);
  if (status(device, MCI_DGV_STATUS_FRAME_RATE, value) && value != 0) {
    movie->rate = value;
  } else if (movie->duration != 0) {
    movie->rate = uint64_t{movie->frames} * 1000000 / movie->duration;
  }
  if (width == 0 || height == 0 || movie->frames == 0 || movie->rate == 0) return true;
  // The device draws the whole source picture at the origin of the DC.
  MCI_DGV_PUT_PARMS put{};
  put.rc = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  if (send(device, MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT, &put) != 0) return false;
  movie->picture = true;
  return true;
}

void read_tracks(QBMovie* movie) {
  if (movie->picture) {
    QBMovieTrack& track = movie->tracks[movie->track_count++];
    track.id = movie->track_count;
    track.media = QB_MOVIE_VIDEO;
    track.duration = movie->duration;
  }
  if (movie->audio != nullptr) {
    QBMovieTrack& track = movie->tracks[movie->track_count++];
    track.id = movie->track_count;
    track.media = QB_MOVIE_AUDIO;
    const LONG start = AVIStreamStartTime(movie->audio);
    const LONG length = AVIStreamLengthTime(movie->audio);
    track.offset = start > 0 ? static_cast<uint32_t>(start) : 0;
    track.duration = length > 0 ? static_cast<uint32_t>(length) : 0;
  }
  if (movie->picture) {
    set_picture_interval(movie);
  } else {
    set_soundless_interval(movie);
  }
}

// The key frame at or before `frame`, where AVIFile tells it; else the frame itself,
// for the device to find.
uint32_t key_frame(const QBMovie* movie, uint32_t frame) {
  if (movie->video == nullptr) return frame;
  const LONG start = AVIStreamStart(movie->video);
  const LONG found = AVIStreamFindSample(movie->video, start + static_cast<LONG>(frame), FIND_KEY | FIND_PREV);
  if (found < start || found - start > static_cast<LONG>(frame)) return frame;
  return static_cast<uint32_t>(found - start);
}

// Has the device draw the picture of the frame it was moved to into the DIB section.
bool update(QBMovie* movie) {
  MCI_DGV_UPDATE_PARMS update{};
  update.hDC = movie->dc;
  update.rc = RECT{0, 0, movie->source_width, movie->source_height};
  if (send(movie->device, MCI_UPDATE, MCI_DGV_UPDATE_HDC | MCI_DGV_RECT, &update) != 0) return false;
  GdiFlush();
  return true;
}

// The device's picture of `frame` in the DIB section. A frame's changes are
// decoded when it is drawn, so each frame on the way is drawn in turn.
bool draw_frame(QBMovie* movie, uint32_t frame) {
  if (movie->drawn == frame) return true;
  const uint32_t key = key_frame(movie, frame);
  // From the frame after the one drawn when it lies between the key frame and this one.
  uint32_t from = key;
  if (movie->drawn >= key && movie->drawn < frame) from = static_cast<uint32_t>(movie->drawn) + 1;
  movie->drawn = -1;
  for (uint32_t step = from; step <= frame; ++step) {
    MCI_SEEK_PARMS seek{};
    seek.dwTo = step;
    if (send(movie->device, MCI_SEEK, MCI_TO, &seek) != 0 || !update(movie)) return false;
  }
  movie->drawn = frame;
  return true;
}

// Plain PCM of 8 or 16 bits, as a sound stream's format; false for anything else.
bool pcm_format(PAVISTREAM stream, WAVEFORMATEX& format) {
  LONG size = 0;
  if (AVIStreamReadFormat(stream, AVIStreamStart(stream), nullptr, &size) != 0 ||
      size < static_cast<LONG>(sizeof(PCMWAVEFORMAT)) || size > static_cast<LONG>(sizeof format)) {
    return false;
  }
  format = WAVEFORMATEX{};
  if (AVIStreamReadFormat(stream, AVIStreamStart(stream), &format, &size) != 0) return false;
  const uint32_t width = format.wBitsPerSample / 8u;
  return format.wFormatTag == WAVE_FORMAT_PCM && (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
         format.nChannels != 0 && format.nChannels <= kMaxSoundChannels &&
         format.nBlockAlign == format.nChannels * width && format.nSamplesPerSec != 0 &&
         format.nSamplesPerSec <= kMaxSoundRate;
}

}  // namespace

QBMovie::~QBMovie() {
  if (device != 0) {
    MCI_GENERIC_PARMS close{};
    send(device, MCI_CLOSE, 0, &close);
  }
  if (old_bitmap != nullptr && old_bitmap != HGDI_ERROR) SelectObject(dc, old_bitmap);
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (dc != nullptr) DeleteDC(dc);
  if (audio != nullptr) AVIStreamRelease(audio);
  if (video != nullptr) AVIStreamRelease(video);
  if (file != nullptr) AVIFileRelease(file);
  if (avi_started) AVIFileExit();
}

bool os_movie_available() { return true; }

QBMovie* os_movie_open(const char* path, QBMovieStatus& status) {
  status = QBMovieStatus::cantOpen;
  // The device is given the whole path, with the system's separators.
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::unique_ptr<QBMovie> movie = qb_new<QBMovie>();
  if (movie == nullptr) {
    status = QBMovieStatus::noMemory;
    return nullptr;
  }
  // The device's own window, hidden: the engine draws the pictures.
  // The device is known by a name of this movie's own: by default the file's name is
  // the device's, and a second player of the same file would not open.
  char alias[32];
  snprintf(alias, sizeof alias, "qbmovie%p", static_cast<void*>(movie.get()));
  MCI_DGV_OPEN_PARMSA open{};
  open.lpstrElementName = full;
  open.lpstrAlias = alias;
  open.dwStyle = WS_POPUP;
  if (send(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS | MCI_DGV_OPEN_WS, &open) != 0) return nullptr;
  movie->device = open.wDeviceID;
  // Only the digital-video device draws pictures at a frame.
  MCI_GETDEVCAPS_PARMS caps{};
  caps.dwItem = MCI_GETDEVCAPS_DEVICE_TYPE;
  if (send(movie->device, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM, &caps) != 0 ||
      caps.dwReturn != MCI_DEVTYPE_DIGITAL_VIDEO || !read_device(movie.get())) {
    return nullptr;
  }
  if (movie->picture && !make_surface(movie.get())) {
    status = QBMovieStatus::noMemory;
    return nullptr;
  }
  open_streams(movie.get(), full);
  read_tracks(movie.get());
  if (movie->track_count == 0) return nullptr;
  status = QBMovieStatus::opened;
  return movie.release();
}

void os_movie_size(const QBMovie* movie, uint16_t& width, uint16_t& height) {
  const bool shown = movie != nullptr && movie->picture;
  width = shown ? movie->source_width : 0;
  height = shown ? movie->source_height : 0;
}

uint32_t os_movie_duration(const QBMovie* movie) { return movie != nullptr ? movie->duration : 0; }

uint32_t os_movie_frame_interval(const QBMovie* movie) { return movie != nullptr ? movie->interval : 1; }

uint32_t os_movie_track_count(const QBMovie* movie) { return movie != nullptr ? movie->track_count : 0; }

bool os_movie_track(const QBMovie* movie, uint32_t index, QBMovieTrack& track) {
  if (movie == nullptr || index >= movie->track_count) return false;
  track = movie->tracks[index];
  return true;
}

bool os_movie_choose_picture(QBMovie* movie, uint32_t id) {
  if (movie == nullptr || id > movie->track_count) return false;
  if (id == 0) {
    movie->picture = false;
    set_soundless_interval(movie);
    return true;
  }
  if (movie->tracks[id - 1].media != QB_MOVIE_VIDEO) return false;
  movie->picture = true;
  set_picture_interval(movie);
  return true;
}

bool os_movie_frame(QBMovie* movie, uint32_t time, uint16_t width, uint16_t height, uint32_t* pixels,
                    uint32_t& shown) {
  if (movie == nullptr || !movie->picture || width == 0 || height == 0) return false;
  const uint32_t frame = frame_at(movie, time);
  if (!draw_frame(movie, frame)) return false;
  // The nearest source pixel of each one asked for.
  const uint32_t source_width = movie->source_width, source_height = movie->source_height;
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* row = movie->bits + size_t{y * source_height / height} * source_width;
    uint32_t* out = pixels + size_t{y} * width;
    for (uint32_t x = 0; x < width; ++x) out[x] = row[x * source_width / width] & 0x00FFFFFFu;
  }
  shown = time_of(movie, frame);
  return true;
}

bool os_movie_sound(QBMovie* movie, uint32_t from, uint32_t to, QBMovieSound& sound) {
  sound = QBMovieSound{};
  WAVEFORMATEX format;
  if (movie == nullptr || movie->audio == nullptr || to <= from || !pcm_format(movie->audio, format)) return false;
  PAVISTREAM stream = movie->audio;
  const int64_t start = AVIStreamStart(stream);
  const int64_t end = start + std::max<LONG>(0, AVIStreamLength(stream));
  // Frames of samples count from the movie's start: the first kept is at `from`, the
  // last before `to`.
  const int64_t first = start + int64_t{from} * format.nSamplesPerSec / 1000;
  const int64_t last = std::min<int64_t>(end, start + int64_t{to} * format.nSamplesPerSec / 1000);
  if (last <= first) return false;
  const uint16_t kept = std::min<uint16_t>(format.nChannels, 2);
  const uint64_t out_frame = uint64_t{kept} * 2;
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(last - first), QB_MOVIE_MAX_SOUND / out_frame);
  if (count == 0) return false;
  QBOwnedBlock<uint8_t> samples(engine_alloc_array<uint8_t>(count * out_frame));
  if (samples == nullptr) return false;
  uint8_t chunk[kSoundChunk];
  const uint64_t per_read = sizeof chunk / format.nBlockAlign;
  const bool wide = format.wBitsPerSample == 16;
  uint64_t done = 0;
  while (done < count) {
    const uint64_t wanted = std::min(per_read, count - done);
    LONG bytes = 0, read = 0;
    if (AVIStreamRead(stream, static_cast<LONG>(first + static_cast<int64_t>(done)), static_cast<LONG>(wanted), chunk,
                      static_cast<LONG>(sizeof chunk), &bytes, &read) != 0 ||
        read <= 0 || static_cast<uint64_t>(read) > wanted ||
        static_cast<uint64_t>(bytes) < static_cast<uint64_t>(read) * format.nBlockAlign) {
      break;
    }
    uint8_t* out = samples.get() + done * out_frame;
    for (LONG i = 0; i < read; ++i) {
      const uint8_t* in = chunk + size_t{static_cast<size_t>(i) * format.nBlockAlign};
      for (uint16_t c = 0; c < kept; ++c) {
        // The engine's device takes 16-bit samples in little-endian order; 8-bit PCM is
        // unsigned.
        if (wide) {
          out[0] = in[2 * c];
          out[1] = in[2 * c + 1];
        } else {
          const auto value = static_cast<uint16_t>((in[c] - 128) * 256);
          out[0] = static_cast<uint8_t>(value & 0xFF);
          out[1] = static_cast<uint8_t>(value >> 8);
        }
        out += 2;
      }
    }
    done += static_cast<uint64_t>(read);
  }
  if (done == 0) return false;
  sound.samples = samples.release();
  sound.size = static_cast<uint32_t>(done * out_frame);
  sound.channels = kept;
  sound.rate = format.nSamplesPerSec;
  return true;
}

void os_movie_close(QBMovie*& movie) {
  delete movie;
  movie = nullptr;
}

#endif
