// Chooses the sound output's device for a test through its environment variable:
// ALSA's "null" device plays without a sound card, and a name that names no device
// gives the no-device path.
#pragma once

#include <cstdlib>

#include "platform/sound.h"

inline constexpr char kNoSoundDevice[] = "qb-no-such-device";

inline void set_sound_device(const char* name) {
#ifdef _WIN32
  _putenv_s(kSoundDeviceVariable, name);
#else
  setenv(kSoundDeviceVariable, name, 1);
#endif
}

inline void clear_sound_device() {
#ifdef _WIN32
  _putenv_s(kSoundDeviceVariable, "");
#else
  unsetenv(kSoundDeviceVariable);
#endif
}
