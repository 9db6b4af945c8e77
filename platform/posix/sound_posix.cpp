// Sound output on Linux (platform/sound.h): ALSA, where the build found it, on the
// device QB_SOUND_DEVICE names. A thread of the device's own feeds the samples in
// blocks, scaled by the volume, so that the engine only polls; the engine thread
// touches the ALSA handle only before that thread starts and after it has ended.
// The library is loaded when the first device opens, so that a process that plays
// no sound starts without it; a machine without it opens no device.
#include "platform/sound.h"

#include "platform/globals.h"

#ifdef QB_HAVE_ALSA

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstring>

#include "core/base/memory.h"
#include "platform/posix/loaded_function.h"
#include "platform/env.h"

struct QBSoundDevice : QBAllocated {
  snd_pcm_t* pcm = nullptr;  // owned
  uint16_t channels = 1;
  uint16_t width = 1;
  const uint8_t* samples = nullptr;  // borrowed from the caller until close
  uint32_t size = 0;
  bool looping = false;
  bool started = false;
  pthread_t thread{};
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  std::atomic<uint32_t> volume{0xFFFFFFFF};
};

namespace {

// The library's functions the output uses, taken from the library when the first
// device opens.
struct Alsa {
  decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler;
  decltype(&::snd_pcm_open) snd_pcm_open;
  decltype(&::snd_pcm_set_params) snd_pcm_set_params;
  decltype(&::snd_pcm_writei) snd_pcm_writei;
  decltype(&::snd_pcm_recover) snd_pcm_recover;
  decltype(&::snd_pcm_delay) snd_pcm_delay;
  decltype(&::snd_pcm_drop) snd_pcm_drop;
  decltype(&::snd_pcm_close) snd_pcm_close;
};

// Filled once, before the first device opens; read by the feeding threads after.
Alsa alsa;

#define QB_TAKE(library, function) qb_take_function(library, #function, alsa.function)

// Loads the library of the ABI the build's headers describe and takes every function.
// The answer is kept for the process: a failed load is not tried again, and the
// handle stays open for the process's life.
bool load_alsa() {
  static const bool loaded = [] {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    return QB_TAKE(library, snd_lib_error_set_handler) && QB_TAKE(library, snd_pcm_open) &&
           QB_TAKE(library, snd_pcm_set_params) && QB_TAKE(library, snd_pcm_writei) &&
           QB_TAKE(library, snd_pcm_recover) && QB_TAKE(library, snd_pcm_delay) &&
           QB_TAKE(library, snd_pcm_drop) && QB_TAKE(library, snd_pcm_close);
  }();
  return loaded;
}
#undef QB_TAKE

constexpr unsigned kLatencyMicroseconds = 200000;
constexpr uint32_t kBlockFrames = 1024;

// ALSA reports a device it cannot open on standard error; the engine's answer is the
// no-device contract instead.
void quiet(const char*, int, const char*, int, const char*, ...) {}

// One block of samples scaled by the volume's two halves.
void scale(const QBSoundDevice& device, const uint8_t* from, uint32_t frames, uint8_t* to) {
  const uint32_t volume = device.volume.load();
  const uint32_t gains[2] = {volume & 0xFFFF, volume >> 16};
  const uint32_t samples = frames * device.channels;
  for (uint32_t i = 0; i < samples; ++i) {
    const uint32_t gain = gains[device.channels == 2 ? i % 2 : 0];
    if (device.width == 1) {
      const int32_t centred = static_cast<int32_t>(from[i]) - 128;
      to[i] = static_cast<uint8_t>(centred * static_cast<int32_t>(gain) / 0xFFFF + 128);
    } else {
      const auto sample = static_cast<int16_t>(from[2 * i] | (from[2 * i + 1] << 8));
      const auto scaled = static_cast<uint16_t>(static_cast<int16_t>(sample * static_cast<int32_t>(gain) / 0xFFFF));
      to[2 * i] = static_cast<uint8_t>(scaled & 0xFF);
      to[2 * i + 1] = static_cast<uint8_t>(scaled >> 8);
    }
  }
}

void pause_briefly() {
  const timespec tick{0, 10 * 1000 * 1000};
  nanosleep(&tick, nullptr);
}

void* feed(void* argument) {
  auto* device = static_cast<QBSoundDevice*>(argument);
  const uint32_t frame = uint32_t{device->channels} * device->width;
  const uint32_t total = device->size / frame;
  static thread_local uint8_t block[kBlockFrames * 4];
  uint32_t at = 0;
  while (!device->stop.load() && total != 0) {
    if (at == total) {
      if (!device->looping) break;
      at = 0;
    }
    const uint32_t frames = total - at < kBlockFrames ? total - at : kBlockFrames;
    scale(*device, device->samples + uint64_t{at} * frame, frames, block);
    const snd_pcm_sframes_t written = alsa.snd_pcm_writei(device->pcm, block, frames);
    if (written < 0) {
      if (alsa.snd_pcm_recover(device->pcm, static_cast<int>(written), 1) < 0) break;
      continue;
    }
    at += static_cast<uint32_t>(written);
  }
  // What was written plays out unless the device is stopped.
  while (!device->stop.load()) {
    snd_pcm_sframes_t delay = 0;
    if (alsa.snd_pcm_delay(device->pcm, &delay) < 0 || delay <= 0) break;
    pause_briefly();
  }
  device->done.store(true);
  return nullptr;
}

}  // namespace

QBSoundDevice* os_sound_open(uint16_t channels, uint16_t width, uint32_t rate) {
  if ((channels != 1 && channels != 2) || (width != 1 && width != 2) || rate == 0) return nullptr;
  const char* name = os_getenv(kSoundDeviceVariable);
  if (name == nullptr || *name == '\0') name = "default";
  if (!load_alsa()) return nullptr;
  auto device = qb_new<QBSoundDevice>();
  if (device == nullptr) return nullptr;
  alsa.snd_lib_error_set_handler(quiet);
  if (alsa.snd_pcm_open(&device->pcm, name, SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  const snd_pcm_format_t format = width == 1 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  if (alsa.snd_pcm_set_params(device->pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1,
                         kLatencyMicroseconds) < 0) {
    alsa.snd_pcm_close(device->pcm);
    return nullptr;
  }
  device->channels = channels;
  device->width = width;
  device->volume.store(QBsoundvolume);
  return device.release();
}

bool os_sound_play(QBSoundDevice* device, const uint8_t* samples, uint32_t size, bool looping) {
  if (device == nullptr || device->started) return false;
  device->samples = samples;
  device->size = samples != nullptr ? size : 0;
  device->looping = looping;
  // The feeding thread takes no signal: the engine's own threads handle them.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  const int made = pthread_create(&device->thread, nullptr, feed, device);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  device->started = made == 0;
  return device->started;
}

bool os_sound_done(QBSoundDevice* device) { return device == nullptr || !device->started || device->done.load(); }

uint32_t os_sound_volume(QBSoundDevice*) { return QBsoundvolume; }

void os_sound_set_volume(QBSoundDevice* device, uint32_t volume) {
  QBsoundvolume = volume;
  if (device != nullptr) device->volume.store(volume);
}

void os_sound_close(QBSoundDevice*& device) {
  if (device == nullptr) return;
  device->stop.store(true);
  if (device->started) pthread_join(device->thread, nullptr);
  alsa.snd_pcm_drop(device->pcm);
  alsa.snd_pcm_close(device->pcm);
  delete device;
  device = nullptr;
}

#else

// Built without ALSA: no device opens.
QBSoundDevice* os_sound_open(uint16_t, uint16_t, uint32_t) { return nullptr; }

bool os_sound_play(QBSoundDevice*, const uint8_t*, uint32_t, bool) { return false; }

bool os_sound_done(QBSoundDevice*) { return true; }

uint32_t os_sound_volume(QBSoundDevice*) { return QBsoundvolume; }

void os_sound_set_volume(QBSoundDevice*, uint32_t volume) { QBsoundvolume = volume; }

void os_sound_close(QBSoundDevice*& device) { device = nullptr; }

#endif
