// Movies on Linux (platform/movie.h): FFmpeg's libraries, where the build found them.
// The engine does not link them: they and the many libraries they need are loaded
// when the first movie opens, so that a process that plays none does not pay for them.
// A movie keeps one picture decoder (the file's best video stream) and the picture
// last decoded plus the one after it, so that playing forward decodes each picture
// once; a time before the picture held, or far after it, seeks to the key picture
// before it first. A plain path is opened through the file protocol only, so that a
// name never reaches another protocol or a list of other files; a URL may use the
// network ones. Builds without FFmpeg take platform/movie_none.cpp instead.
#include "platform/movie.h"

#ifdef QB_HAVE_FFMPEG

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libswscale/swscale.h>
}

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "platform/posix/loaded_function.h"

namespace {

// The FFmpeg functions the backend calls, taken from its libraries by name.
struct FFmpeg {
  decltype(&::avformat_open_input) avformat_open_input;
  decltype(&::avformat_find_stream_info) avformat_find_stream_info;
  decltype(&::avformat_close_input) avformat_close_input;
  decltype(&::av_find_best_stream) av_find_best_stream;
  decltype(&::av_guess_frame_rate) av_guess_frame_rate;
  decltype(&::av_read_frame) av_read_frame;
  decltype(&::av_seek_frame) av_seek_frame;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
  decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context;
  decltype(&::avcodec_open2) avcodec_open2;
  decltype(&::avcodec_send_packet) avcodec_send_packet;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame;
  decltype(&::avcodec_flush_buffers) avcodec_flush_buffers;
  decltype(&::avcodec_free_context) avcodec_free_context;
  decltype(&::av_packet_alloc) av_packet_alloc;
  decltype(&::av_packet_unref) av_packet_unref;
  decltype(&::av_packet_free) av_packet_free;
  decltype(&::sws_getCachedContext) sws_getCachedContext;
  decltype(&::sws_scale) sws_scale;
  decltype(&::sws_freeContext) sws_freeContext;
  decltype(&::av_frame_alloc) av_frame_alloc;
  decltype(&::av_frame_unref) av_frame_unref;
  decltype(&::av_frame_free) av_frame_free;
  decltype(&::av_dict_set) av_dict_set;
  decltype(&::av_dict_free) av_dict_free;
  decltype(&::av_log_set_level) av_log_set_level;
  decltype(&::av_rescale) av_rescale;
  decltype(&::av_rescale_q) av_rescale_q;
  decltype(&::av_sample_fmt_is_planar) av_sample_fmt_is_planar;
  decltype(&::av_get_packed_sample_fmt) av_get_packed_sample_fmt;
  decltype(&::av_get_bytes_per_sample) av_get_bytes_per_sample;
};

// Filled once, by the first movie that opens; used only while a movie is open.
FFmpeg ff;

#define QB_TAKE(library, function) qb_take_function(library, #function, ff.function)

// Loads the libraries of the major versions the build's headers describe, and takes
// every function from them. The answer is kept for the process: a failed load is not
// tried again, and the handles stay open for the process's life.
bool load_ffmpeg() {
  static const bool loaded = [] {
    void* util = dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* codec = dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* format = dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* scale = dlopen("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    if (util == nullptr || codec == nullptr || format == nullptr || scale == nullptr) return false;
    return QB_TAKE(format, avformat_open_input) && QB_TAKE(format, avformat_find_stream_info) &&
           QB_TAKE(format, avformat_close_input) && QB_TAKE(format, av_find_best_stream) &&
           QB_TAKE(format, av_guess_frame_rate) && QB_TAKE(format, av_read_frame) && QB_TAKE(format, av_seek_frame) &&
           QB_TAKE(codec, avcodec_find_decoder) && QB_TAKE(codec, avcodec_alloc_context3) &&
           QB_TAKE(codec, avcodec_parameters_to_context) && QB_TAKE(codec, avcodec_open2) &&
           QB_TAKE(codec, avcodec_send_packet) && QB_TAKE(codec, avcodec_receive_frame) &&
           QB_TAKE(codec, avcodec_flush_buffers) && QB_TAKE(codec, avcodec_free_context) &&
           QB_TAKE(codec, av_packet_alloc) && QB_TAKE(codec, av_packet_unref) && QB_TAKE(codec, av_packet_free) &&
           QB_TAKE(scale, sws_getCachedContext) && QB_TAKE(scale, sws_scale) && QB_TAKE(scale, sws_freeContext) &&
           QB_TAKE(util, av_frame_alloc) && QB_TAKE(util, av_frame_unref) && QB_TAKE(util, av_frame_free) &&
           QB_TAKE(util, av_dict_set) && QB_TAKE(util, av_dict_free) && QB_TAKE(util, av_log_set_level) &&
           QB_TAKE(util, av_rescale) && QB_TAKE(util, av_rescale_q) && QB_TAKE(util, av_sample_fmt_is_planar) &&
           QB_TAKE(util, av_get_packed_sample_fmt) && QB_TAKE(util, av_get_bytes_per_sample);
  }();
  return loaded;
}
#undef QB_TAKE

}  // namespace

struct QBMovie : QBAllocated {
  AVFormatContext* format = nullptr;  // owned
  AVCodecContext* codec = nullptr;    // owned; null without a picture track
  SwsContext* scaler = nullptr;       // owned, made for the last size asked for
  AVFrame* frame = nullptr;           // owned: the picture held
  AVFrame* ahead = nullptr;           // owned: the picture decoded after it
  AVPacket* packet = nullptr;         // owned
  int stream = -1;
  bool have_frame = false;
  bool have_ahead = false;
  bool ended = false;                 // the decoder gave its last picture
  int64_t frame_pts = 0;              // in the stream's time base
  int64_t ahead_pts = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t duration = 0;
  uint32_t interval = 1;
  uint32_t track_count = 0;
  QBMovieTrack tracks[QB_MOVIE_MAX_TRACKS];
  int streams[QB_MOVIE_MAX_TRACKS] = {};  // the format's stream of each track
  char* name = nullptr;               // owned: what the format was opened with
  bool url = false;
};

namespace {

// A jump forward longer than this seeks rather than decoding every picture between.
constexpr int64_t kDecodeAheadMs = 2000;
constexpr AVRational kMilliseconds{1, 1000};
// The protocols a URL may use; a plain path uses the file protocol only.
constexpr char kUrlProtocols[] = "file,http,https,tcp,tls,ftp,rtsp,rtp,udp";

bool is_url(const char* name) {
  static const char* const kSchemes[] = {"http:", "https:", "ftp:", "file:", "rtsp:"};
  for (const char* scheme : kSchemes) {
    if (strncasecmp(name, scheme, strlen(scheme)) == 0) return true;
  }
  return false;
}

uint32_t clamp_ms(int64_t value) {
  return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX));
}

void close_decoder(QBMovie* movie);

void free_movie(QBMovie* movie) {
  close_decoder(movie);
  ff.avformat_close_input(&movie->format);
  engine_delete(movie->name);
  delete movie;
}

int64_t pts_of(const AVFrame* frame) {
  return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

// The next picture into movie->ahead; false at the end of the stream or on an error.
bool decode_next(QBMovie* movie) {
  if (movie->ended) return false;
  for (;;) {
    const int received = ff.avcodec_receive_frame(movie->codec, movie->ahead);
    if (received == 0) {
      movie->ahead_pts = pts_of(movie->ahead);
      if (movie->ahead_pts == AV_NOPTS_VALUE) movie->ahead_pts = movie->have_frame ? movie->frame_pts + 1 : 0;
      movie->have_ahead = true;
      return true;
    }
    if (received != AVERROR(EAGAIN)) {
      movie->ended = true;
      return false;
    }
    // The decoder wants more: the next packet of the picture stream, or the end.
    int read = 0;
    while ((read = ff.av_read_frame(movie->format, movie->packet)) == 0 && movie->packet->stream_index != movie->stream) {
      ff.av_packet_unref(movie->packet);
    }
    if (read < 0) {
      ff.avcodec_send_packet(movie->codec, nullptr);
      continue;
    }
    // A packet the decoder refuses is skipped.
    ff.avcodec_send_packet(movie->codec, movie->packet);
    ff.av_packet_unref(movie->packet);
  }
}

void take_ahead(QBMovie* movie) {
  std::swap(movie->frame, movie->ahead);
  movie->frame_pts = movie->ahead_pts;
  movie->have_frame = true;
  movie->have_ahead = false;
}

void seek_to(QBMovie* movie, int64_t target) {
  ff.av_seek_frame(movie->format, movie->stream, target, AVSEEK_FLAG_BACKWARD);
  ff.avcodec_flush_buffers(movie->codec);
  movie->have_frame = movie->have_ahead = movie->ended = false;
}

// Lets go of the picture decoder and what it decoded.
void close_decoder(QBMovie* movie) {
  ff.sws_freeContext(movie->scaler);
  movie->scaler = nullptr;
  ff.av_frame_free(&movie->frame);
  ff.av_frame_free(&movie->ahead);
  ff.av_packet_free(&movie->packet);
  ff.avcodec_free_context(&movie->codec);
  movie->stream = -1;
  movie->width = movie->height = 0;
  movie->have_frame = movie->have_ahead = movie->ended = false;
}

// A decoder of the format's picture stream `index`; false (none open) when it does
// not open.
bool open_stream(QBMovie* movie, int index) {
  close_decoder(movie);
  const AVStream* stream = movie->format->streams[index];
  const AVCodecParameters* parameters = stream->codecpar;
  const AVCodec* decoder = ff.avcodec_find_decoder(parameters->codec_id);
  if (parameters->codec_type != AVMEDIA_TYPE_VIDEO || decoder == nullptr) return false;
  // A picture's size is capped before the decoder makes anything of it.
  if (parameters->width <= 0 || parameters->height <= 0 || static_cast<uint32_t>(parameters->width) > QB_MOVIE_MAX_SIDE ||
      static_cast<uint32_t>(parameters->height) > QB_MOVIE_MAX_SIDE) {
    return false;
  }
  movie->codec = ff.avcodec_alloc_context3(decoder);
  // One thread: pictures come out in the same order with the same pixels every run.
  if (movie->codec != nullptr) movie->codec->thread_count = 1;
  movie->frame = ff.av_frame_alloc();
  movie->ahead = ff.av_frame_alloc();
  movie->packet = ff.av_packet_alloc();
  if (movie->codec == nullptr || ff.avcodec_parameters_to_context(movie->codec, parameters) < 0 ||
      ff.avcodec_open2(movie->codec, decoder, nullptr) < 0 || movie->frame == nullptr || movie->ahead == nullptr ||
      movie->packet == nullptr) {
    close_decoder(movie);
    return false;
  }
  movie->stream = index;
  movie->width = static_cast<uint16_t>(parameters->width);
  movie->height = static_cast<uint16_t>(parameters->height);
  movie->interval = 1;
  const AVRational rate = ff.av_guess_frame_rate(movie->format, const_cast<AVStream*>(stream), nullptr);
  if (rate.num > 0 && rate.den > 0) {
    movie->interval = std::max<uint32_t>(1, clamp_ms(ff.av_rescale(1000, rate.den, rate.num)));
  }
  return true;
}

// The file's best picture stream, when it has one that a decoder reads.
bool open_decoder(QBMovie* movie) {
  const AVCodec* decoder = nullptr;
  const int best = ff.av_find_best_stream(movie->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  return best < 0 || decoder == nullptr || open_stream(movie, best);
}

// The time between two pictures of a movie shown without a picture track.
void set_soundless_interval(QBMovie* movie) { movie->interval = std::max<uint32_t>(1, movie->duration / 10); }

void read_tracks(QBMovie* movie) {
  const AVFormatContext* format = movie->format;
  int64_t longest = format->duration != AV_NOPTS_VALUE ? ff.av_rescale(format->duration, 1000, AV_TIME_BASE) : 0;
  const int64_t origin = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
  for (unsigned i = 0; i < format->nb_streams && movie->track_count < QB_MOVIE_MAX_TRACKS; ++i) {
    const AVStream* stream = format->streams[i];
    QBMovieTrack track;
    switch (stream->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO: track.media = QB_MOVIE_VIDEO; break;
      case AVMEDIA_TYPE_AUDIO: track.media = QB_MOVIE_AUDIO; break;
      case AVMEDIA_TYPE_SUBTITLE: track.media = QB_MOVIE_TEXT; break;
      default: continue;
    }
    track.id = movie->track_count + 1;
    movie->streams[movie->track_count] = static_cast<int>(i);
    if (stream->start_time != AV_NOPTS_VALUE) {
      const int64_t start = ff.av_rescale_q(stream->start_time, stream->time_base, kMilliseconds);
      track.offset = clamp_ms(start - ff.av_rescale(origin, 1000, AV_TIME_BASE));
    }
    if (stream->duration != AV_NOPTS_VALUE) {
      track.duration = clamp_ms(ff.av_rescale_q(stream->duration, stream->time_base, kMilliseconds));
    }
    longest = std::max<int64_t>(longest, int64_t{track.offset} + track.duration);
    movie->tracks[movie->track_count++] = track;
  }
  movie->duration = clamp_ms(longest);
  if (movie->codec == nullptr) set_soundless_interval(movie);
}

// One sample of a decoded sound frame as a 16-bit one.
int16_t sample16(const AVFrame* frame, AVSampleFormat format, int channel, int index, int channels) {
  const bool planar = ff.av_sample_fmt_is_planar(format) != 0;
  const AVSampleFormat packed = ff.av_get_packed_sample_fmt(format);
  const int width = ff.av_get_bytes_per_sample(format);
  const uint8_t* at = planar ? frame->extended_data[channel] + static_cast<ptrdiff_t>(index) * width
                             : frame->extended_data[0] + (static_cast<ptrdiff_t>(index) * channels + channel) * width;
  switch (packed) {
    case AV_SAMPLE_FMT_U8: return static_cast<int16_t>((at[0] - 128) * 256);
    case AV_SAMPLE_FMT_S16: {
      int16_t v;
      memcpy(&v, at, sizeof v);
      return v;
    }
    case AV_SAMPLE_FMT_S32: {
      int32_t v;
      memcpy(&v, at, sizeof v);
      return static_cast<int16_t>(v >> 16);
    }
    case AV_SAMPLE_FMT_S64: {
      int64_t v;
      memcpy(&v, at, sizeof v);
      return static_cast<int16_t>(v >> 48);
    }
    case AV_SAMPLE_FMT_FLT: {
      float v;
      memcpy(&v, at, sizeof v);
      return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    case AV_SAMPLE_FMT_DBL: {
      double v;
      memcpy(&v, at, sizeof v);
      return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    default: return 0;
  }
}

// A growable buffer of samples in the engine allocator, cut at QB_MOVIE_MAX_SOUND.
struct SoundBuffer {
  uint8_t* bytes = nullptr;  // owned until taken
  size_t size = 0;
  size_t capacity = 0;
  ~SoundBuffer() { engine_delete(bytes); }
  // False when memory ran out or the cap was reached (what fits was kept).
  bool append(const int16_t* samples, size_t count) {
    size_t wanted = count * 2;
    bool whole = true;
    if (size + wanted > QB_MOVIE_MAX_SOUND) {
      wanted = (QB_MOVIE_MAX_SOUND - size) & ~size_t{3};
      whole = false;
    }
    if (size + wanted > capacity) {
      size_t grown = std::max<size_t>(capacity * 2, 65536);
      while (grown < size + wanted) grown *= 2;
      grown = std::min<size_t>(grown, QB_MOVIE_MAX_SOUND);
      auto* larger = static_cast<uint8_t*>(engine_realloc(bytes, grown));
      if (larger == nullptr) return false;
      bytes = larger;
      capacity = grown;
    }
    // The device takes 16-bit samples in little-endian order.
    for (size_t i = 0; i < wanted / 2; ++i) {
      const auto v = static_cast<uint16_t>(samples[i]);
      bytes[size + 2 * i] = static_cast<uint8_t>(v & 0xFF);
      bytes[size + 2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    size += wanted;
    return whole;
  }
};

// The open parts of one decoding of a movie's sound.
struct SoundDecoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  ~SoundDecoder() {
    ff.av_frame_free(&frame);
    ff.av_packet_free(&packet);
    ff.avcodec_free_context(&codec);
    ff.avformat_close_input(&format);
  }
};

}  // namespace

bool os_movie_available() { return true; }

QBMovie* os_movie_open(const char* path, QBMovieStatus& status) {
  if (!load_ffmpeg()) {
    status = QBMovieStatus::noLibraries;
    return nullptr;
  }
  ff.av_log_set_level(AV_LOG_QUIET);
  status = QBMovieStatus::noMemory;
  QBMovie* movie = new QBMovie;
  if (movie == nullptr) return nullptr;
  const bool url = is_url(path);
  // A path goes through the file protocol whatever its text looks like.
  const size_t length = strlen(path);
  char* name = engine_alloc_array<char>(length + 6);
  if (name == nullptr) {
    free_movie(movie);
    return nullptr;
  }
  strcpy(name, url ? "" : "file:");
  strcat(name, path);
  // The sound is read through a second opening of the same name.
  movie->name = name;
  movie->url = url;
  AVDictionary* options = nullptr;
  ff.av_dict_set(&options, "protocol_whitelist", url ? kUrlProtocols : "file", 0);
  const int opened = ff.avformat_open_input(&movie->format, name, nullptr, &options);
  ff.av_dict_free(&options);
  status = QBMovieStatus::cantOpen;
  if (opened < 0 || ff.avformat_find_stream_info(movie->format, nullptr) < 0 || !open_decoder(movie)) {
    free_movie(movie);
    return nullptr;
  }
  read_tracks(movie);
  if (movie->track_count == 0) {
    free_movie(movie);
    return nullptr;
  }
  status = QBMovieStatus::opened;
  return movie;
}

void os_movie_size(const QBMovie* movie, uint16_t& width, uint16_t& height) {
  width = movie != nullptr ? movie->width : 0;
  height = movie != nullptr ? movie->height : 0;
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
    close_decoder(movie);
    set_soundless_interval(movie);
    return true;
  }
  const QBMovieTrack& track = movie->tracks[id - 1];
  if (track.media != QB_MOVIE_VIDEO) return false;
  const int index = movie->streams[id - 1];
  if (index == movie->stream) return true;
  const int before = movie->stream;
  if (open_stream(movie, index)) return true;
  // The picture track drawn before stays.
  if (before >= 0) open_stream(movie, before);
  if (movie->codec == nullptr) set_soundless_interval(movie);
  return false;
}

bool os_movie_frame(QBMovie* movie, uint32_t time, uint16_t width, uint16_t height, uint32_t* pixels,
                    uint32_t& shown) {
  if (movie == nullptr || movie->codec == nullptr || width == 0 || height == 0) return false;
  const AVStream* stream = movie->format->streams[movie->stream];
  const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  const int64_t target = start + ff.av_rescale_q(time, kMilliseconds, stream->time_base);
  const int64_t reach = ff.av_rescale_q(kDecodeAheadMs, kMilliseconds, stream->time_base);
  if (!movie->have_frame || target < movie->frame_pts || target > movie->frame_pts + reach) seek_to(movie, target);
  for (;;) {
    if (!movie->have_ahead && !decode_next(movie)) break;
    // The first picture after a seek is shown even when it starts a little later.
    if (movie->ahead_pts > target && movie->have_frame) break;
    take_ahead(movie);
  }
  if (!movie->have_frame) return false;
  const AVFrame* frame = movie->frame;
  movie->scaler = ff.sws_getCachedContext(movie->scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                       width, height, AV_PIX_FMT_0RGB32,
                                       SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
  if (movie->scaler == nullptr) return false;
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
  const int strides[4] = {static_cast<int>(width) * 4, 0, 0, 0};
  if (ff.sws_scale(movie->scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) return false;
  shown = clamp_ms(ff.av_rescale_q(movie->frame_pts - start, stream->time_base, kMilliseconds));
  return true;
}

bool os_movie_sound(QBMovie* movie, uint32_t from, uint32_t to, QBMovieSound& sound) {
  sound = QBMovieSound{};
  if (movie == nullptr || movie->name == nullptr || to <= from) return false;
  SoundDecoder d;
  AVDictionary* options = nullptr;
  ff.av_dict_set(&options, "protocol_whitelist", movie->url ? kUrlProtocols : "file", 0);
  const int opened = ff.avformat_open_input(&d.format, movie->name, nullptr, &options);
  ff.av_dict_free(&options);
  if (opened < 0 || ff.avformat_find_stream_info(d.format, nullptr) < 0) return false;
  const AVCodec* decoder = nullptr;
  const int index = ff.av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (index < 0 || decoder == nullptr) return false;
  const AVStream* stream = d.format->streams[index];
  d.codec = ff.avcodec_alloc_context3(decoder);
  d.frame = ff.av_frame_alloc();
  d.packet = ff.av_packet_alloc();
  if (d.codec == nullptr || d.frame == nullptr || d.packet == nullptr ||
      ff.avcodec_parameters_to_context(d.codec, stream->codecpar) < 0) {
    return false;
  }
  d.codec->thread_count = 1;
  if (ff.avcodec_open2(d.codec, decoder, nullptr) < 0) return false;
  const int rate = d.codec->sample_rate;
  const int channels = d.codec->ch_layout.nb_channels;
  if (rate <= 0 || rate > 384000 || channels <= 0) return false;
  const int kept = std::min(channels, 2);
  const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  ff.av_seek_frame(d.format, index, origin + ff.av_rescale_q(from, kMilliseconds, stream->time_base), AVSEEK_FLAG_BACKWARD);
  ff.avcodec_flush_buffers(d.codec);
  // Samples count from the movie's start: the first kept is at `from`, the last
  // before `to`.
  const int64_t first = ff.av_rescale(from, rate, 1000);
  const int64_t last = ff.av_rescale(to, rate, 1000);
  const AVRational per_sample{1, rate};
  SoundBuffer buffer;
  int16_t chunk[2 * 1024];
  size_t held = 0;
  int64_t next = first;
  bool more = true;
  bool flushed = false;
  while (more) {
    const int received = ff.avcodec_receive_frame(d.codec, d.frame);
    if (received == AVERROR(EAGAIN)) {
      if (flushed) break;
      int read = 0;
      while ((read = ff.av_read_frame(d.format, d.packet)) == 0 && d.packet->stream_index != index) {
        ff.av_packet_unref(d.packet);
      }
      if (read < 0) {
        ff.avcodec_send_packet(d.codec, nullptr);
        flushed = true;
        continue;
      }
      // A packet the decoder refuses is skipped.
      ff.avcodec_send_packet(d.codec, d.packet);
      ff.av_packet_unref(d.packet);
      continue;
    }
    if (received < 0) break;
    const int64_t pts = pts_of(d.frame);
    const int64_t at = pts != AV_NOPTS_VALUE ? ff.av_rescale_q(pts - origin, stream->time_base, per_sample) : next;
    const auto format = static_cast<AVSampleFormat>(d.frame->format);
    const int frame_channels = d.frame->ch_layout.nb_channels;
    for (int i = 0; i < d.frame->nb_samples && frame_channels >= kept; ++i) {
      const int64_t position = at + i;
      if (position < first) continue;
      if (position >= last) {
        more = false;
        break;
      }
      for (int c = 0; c < kept; ++c) chunk[held++] = sample16(d.frame, format, c, i, frame_channels);
      if (held == sizeof chunk / sizeof chunk[0]) {
        if (!buffer.append(chunk, held)) more = false;
        held = 0;
      }
    }
    next = at + d.frame->nb_samples;
    ff.av_frame_unref(d.frame);
  }
  if (held != 0) buffer.append(chunk, held);
  if (buffer.size == 0) return false;
  sound.samples = buffer.bytes;
  buffer.bytes = nullptr;
  sound.size = static_cast<uint32_t>(buffer.size);
  sound.channels = static_cast<uint16_t>(kept);
  sound.rate = static_cast<uint32_t>(rate);
  return true;
}

void os_movie_close(QBMovie*& movie) {
  if (movie != nullptr) free_movie(movie);
  movie = nullptr;
}

#endif
