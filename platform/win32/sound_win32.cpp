// Sound output on Windows (platform/sound.h): a wave-output device. The samples are
// handed to the device in one block, repeated by the device itself while looping, so
// that the engine only polls the block's done flag.
#include "platform/sound.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "core/base/memory.h"
#include "platform/env.h"
#include "platform/globals.h"

struct QBSoundDevice : QBAllocated {
  HWAVEOUT out = nullptr;  // owned
  WAVEHDR block{};         // its data borrowed from the caller until close
  bool prepared = false;
  bool started = false;
};

namespace {

// The device QB_SOUND_DEVICE names (an output's name, as the system lists it), or the
// system's chosen output when it is unset; false when no output has that name.
bool chosen_device(UINT& id) {
  const char* name = os_getenv(kSoundDeviceVariable);
  if (name == nullptr || *name == '\0') {
    id = WAVE_MAPPER;
    return waveOutGetNumDevs() != 0;
  }
  const UINT count = waveOutGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    WAVEOUTCAPSA caps;
    if (waveOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR && strcmp(caps.szPname, name) == 0) {
      id = i;
      return true;
    }
  }
  return false;
}

}  // namespace

QBSoundDevice* os_sound_open(uint16_t channels, uint16_t width, uint32_t rate) {
  if ((channels != 1 && channels != 2) || (width != 1 && width != 2) || rate == 0) return nullptr;
  UINT id = WAVE_MAPPER;
  if (!chosen_device(id)) return nullptr;
  auto device = qb_new<QBSoundDevice>();
  if (device == nullptr) return nullptr;
  WAVEFORMATEX format;
  memset(&format, 0, sizeof format);
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = static_cast<WORD>(8 * width);
  format.nBlockAlign = static_cast<WORD>(channels * width);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  if (waveOutOpen(&device->out, id, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return nullptr;
  waveOutSetVolume(device->out, QBsoundvolume);
  return device.release();
}

bool os_sound_play(QBSoundDevice* device, const uint8_t* samples, uint32_t size, bool looping) {
  if (device == nullptr || device->started) return false;
  if (samples == nullptr) size = 0;
  device->started = true;
  if (size == 0) return true;
  WAVEHDR& block = device->block;
  // The device only reads the samples.
  block.lpData = reinterpret_cast<LPSTR>(const_cast<uint8_t*>(samples));
  block.dwBufferLength = size;
  if (looping) {
    block.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    block.dwLoops = 0xFFFFFFFF;
  }
  if (waveOutPrepareHeader(device->out, &block, sizeof block) != MMSYSERR_NOERROR) {
    device->started = false;
    return false;
  }
  device->prepared = true;
  if (waveOutWrite(device->out, &block, sizeof block) != MMSYSERR_NOERROR) {
    device->started = false;
    return false;
  }
  return true;
}

bool os_sound_done(QBSoundDevice* device) {
  if (device == nullptr || !device->started || !device->prepared) return true;
  return (device->block.dwFlags & WHDR_DONE) != 0;
}

uint32_t os_sound_volume(QBSoundDevice*) { return QBsoundvolume; }

void os_sound_set_volume(QBSoundDevice* device, uint32_t volume) {
  QBsoundvolume = volume;
  if (device != nullptr) waveOutSetVolume(device->out, volume);
}

void os_sound_close(QBSoundDevice*& device) {
  if (device == nullptr) return;
  // The device gives the block back before it may be unprepared.
  waveOutReset(device->out);
  if (device->prepared) waveOutUnprepareHeader(device->out, &device->block, sizeof device->block);
  waveOutClose(device->out);
  delete device;
  device = nullptr;
}
