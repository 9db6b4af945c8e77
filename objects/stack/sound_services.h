// QBSoundServices: what the play and import commands, the sound function and shutdown
// ask of the audio clips, which lie above them. The media layer installs one
// implementation in QBsoundservices (objects/stack/globals.h); until then no clip is
// made and no sound plays ("no sound support").
#pragma once

#include <cstdint>

class QBClip;

class QBSoundServices {
 public:
  QBSoundServices() = default;
  QBSoundServices(const QBSoundServices&) = delete;
  QBSoundServices& operator=(const QBSoundServices&) = delete;

  // A new audio clip of a sound file's bytes, named after the part of `path` after
  // its last "/", owned by the caller; `temporary` marks a clip made only to play
  // the file, deleted when its play ends. Null when the bytes are no sound the
  // engine reads, or memory ran out.
  virtual QBClip* importClip(const char* path, const uint8_t* bytes, uint64_t length, bool temporary) = 0;
  // Makes the audio clip the one that plays and starts it, repeating with
  // `looping`; its end sends "playStopped" (util_poll_audio, then a poll every
  // 250 ms). False, nothing playing and a temporary clip deleted, when its samples
  // cannot be played.
  virtual bool play(QBClip* clip, bool looping) = 0;
  // util_poll_audio: ends the sound when it has finished.
  virtual void poll() = 0;
  // util_stop_audio: stops the sound now and ends it.
  virtual void stop() = 0;

 protected:
  ~QBSoundServices() = default;
};
