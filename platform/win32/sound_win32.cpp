// Sound output on Windows: the wave-output device is not reached yet, so no device
// opens and every clip keeps the no-device contract (platform/sound.h).
#include "platform/sound.h"

#include "platform/globals.h"

QBSoundDevice* os_sound_open(uint16_t, uint16_t, uint32_t) { return nullptr; }

bool os_sound_play(QBSoundDevice*, const uint8_t*, uint32_t, bool) { return false; }

bool os_sound_done(QBSoundDevice*) { return true; }

uint32_t os_sound_volume(QBSoundDevice*) { return QBsoundvolume; }

void os_sound_set_volume(QBSoundDevice*, uint32_t volume) { QBsoundvolume = volume; }

void os_sound_close(QBSoundDevice*& device) { device = nullptr; }
