/*
 * Keeps the shared sound output and looping flag, and resets them.
 */
#include "media/audio/globals.h"

#include "platform/sound.h"

QBSoundDevice* QBsounddevice = nullptr;
bool QBsoundlooping = false;

void reset_audio_globals() {
  os_sound_close(QBsounddevice);
  QBsoundlooping = false;
}
