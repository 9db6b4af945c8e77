// Sound output: the one device that plays an audio clip's samples. Linux plays
// through ALSA, on the device named by QB_SOUND_DEVICE ("default" when unset), where
// the build found ALSA; Windows plays through the wave-output device of that name (the
// system's chosen one when unset). Where no device opens, callers keep the no-device
// contract: the clip is not heard, and its end is reported after its duration.
#pragma once

#include <cstdint>

struct QBSoundDevice;  // the platform's own record

// The environment variable that names the ALSA device.
inline constexpr char kSoundDeviceVariable[] = "QB_SOUND_DEVICE";

// Opens the output for samples in device order (8-bit unsigned, 16-bit signed
// little-endian) of `channels` interleaved at `rate` per second. Null when no device
// opens: none is built or present, or it refuses the format.
QBSoundDevice* os_sound_open(uint16_t channels, uint16_t width, uint32_t rate);
// Starts playing `size` bytes, borrowed until the device is closed; with `looping`
// they repeat until the device is closed. False when the device refuses them.
bool os_sound_play(QBSoundDevice* device, const uint8_t* samples, uint32_t size, bool looping);
// True once every sample given has been heard (never while looping).
bool os_sound_done(QBSoundDevice* device);
// The output volume: the left channel in the low 16 bits, the right one in the high 16
// bits, 0xFFFF being full. It outlives the device, as the system's wave volume does,
// and applies to what plays at once.
uint32_t os_sound_volume(QBSoundDevice* device);
void os_sound_set_volume(QBSoundDevice* device, uint32_t volume);
// Stops at once, closes and clears `device`; a null device is left alone.
void os_sound_close(QBSoundDevice*& device);
