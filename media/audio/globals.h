// The engine state of the audio clips. The playing clip and its stack are the stack
// layer's (objects/stack/globals.h: QBplayingclip, QBplayingstack), which the sound
// function and the clip lookups read.
#pragma once

struct QBSoundDevice;

// The one open sound output, belonging to the playing clip; null while none is open.
extern QBSoundDevice* QBsounddevice;  // owned
// Whether the next play repeats (the play command's "looping").
extern bool QBsoundlooping;

// Closes the device and resets the rest.
void reset_audio_globals();
