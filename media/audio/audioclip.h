// QBAudioClip: the sound object of a stack (type 40, "audioclip"): sampled sound kept
// in the stack file (record tag 20) and played through the sound output
// (platform/sound.h). One clip plays at a time (QBplayingclip); its end sends
// "playStopped" to the current card of the stack it started from. The template clip
// holds the master volume.
#pragma once

#include <cstdint>

#include "media/audio/sound_data.h"
#include "objects/stack/clip.h"
#include "platform/io_status.h"

class QBParameter;

// Object flags of a clip.
enum : uint32_t {
  QB_ACLIP_LOUDNESS = 0x4000,  // loudness differs from 100: its field is in the record
  QB_ACLIP_EXTERNAL = 0x8000,  // playDestination is "external"
};

class QBAudioClip : public QBClip {
 public:
  QBAudioClip() = default;
  // The data, format, channels, width, rate and loudness; never the saved copy or
  // the temporary mark. `ok` is false when memory ran out.
  QBAudioClip(const QBAudioClip& source, bool& ok);
  // Stops the clip first when it is the one playing.
  ~QBAudioClip() override;

  uint16_t getType() const override { return QB_TYPE_AUDIOCLIP; }
  const char* getTypeName() const override { return "audioclip"; }
  // "internal": the 250 ms poll of the playing clip.
  void timer(const char* name, QBParameter* params) override;
  // playLoudness (35), playDestination (36) and size (283); the rest goes to the base.
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;

  // The record (tag 20): the object record, the samples with their format, channels,
  // width and rate, the loudness when flag 0x4000 is set, the property sets. A clip
  // holding a converted copy for playing writes the clip as stored.
  QBIOStatus save(QBStream* stream) override;
  QBIOStatus load(QBStream* stream, const char* version);
  QBClip* duplicate() const override;
  // The reader and maker that the stack's clip table takes.
  static QBIOStatus readClipRecord(QBStream* stream, const char* version, QBObject* owner, QBClip*& clip);
  static void connect();

  // Takes a sound file's bytes and the name after the path's last "/". False, the
  // clip unchanged, for bytes that are no sound (sound_read_file) or memory running
  // out.
  bool importBytes(const char* path, const uint8_t* bytes, uint64_t length);
  // The same for the whole file that `stream` reads.
  bool importFile(const char* path, QBStream* stream) override;
  // Takes samples made elsewhere (an importer's) as the clip as stored.
  void takeSound(QBSoundData&& sound);
  // Whether the samples can play at all (a WAVE file that is not PCM cannot).
  bool isPlayable() const;
  // True while the clip still plays; starts it on the first call. Without a device
  // it queues "playStopped" for the default stack's current card after the clip's
  // duration and answers false.
  bool play();
  // Puts the samples into device order: in place (signed 8- and 16-bit samples), or
  // as a converted copy beside the clip as stored (mu-law, widths 3 and 4). False
  // for samples that cannot play, or memory running out.
  bool convertForPlaying();
  // True when a device is (already) open and the samples were given to it (the
  // engine's open of a clip).
  bool openDevice();
  // Cancels the clip's queued messages and closes the device.
  void stop();
  // Queues the clip's poll ("internal") in 250 ms.
  void pollLater();

  void setTemporary(bool temporary) { temporary_ = temporary; }
  bool isTemporary() const { return temporary_; }
  uint16_t getLoudness() const { return loudness_; }
  // The clip as stored (not the copy converted for playing).
  const QBSoundData& stored() const { return saved_ ? saved_sound_ : sound_; }
  // The samples as the device takes them while a play has converted them.
  const QBSoundData& current() const { return sound_; }

 private:
  void setLoudness(uint16_t loudness);
  // The loudness the template reads: from the device's volume, 0 without a device.
  uint16_t masterLoudness() const;

  QBSoundData sound_;        // the samples (a converted copy while saved_ is set)
  QBSoundData saved_sound_;  // the clip as stored while a converted copy is installed
  bool saved_ = false;
  bool temporary_ = false;
  uint16_t loudness_ = 100;
};

// The engine's sound routines over the playing clip (objects/stack/sound_services.h).
// util_end_audio: the playing clip is taken; the stack recorded for it hears
// "playStopped" with the clip's name; a temporary clip is deleted.
void util_end_audio();
void util_poll_audio();
void util_stop_audio();
// Whether the next play repeats.
void aclip_set_looping(bool looping);
// Installs the sound services and the clip's record reader and maker.
void media_connect_audio();
