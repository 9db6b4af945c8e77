/*
 * Holds one sound, plays it through a single shared device, and stores it in the stack file. The
 * first play() opens the device and later calls only ask whether the sound has ended, so a playing
 * clip keeps sending itself a timer message to call it again. The playing clip, its stack and the
 * open device are globals shared with the audio services, which set the clip before play() and
 * clear it at the end. If the device needs another form of the sound, the converted one replaces
 * it and the first is set aside.
 */
#include "media/audio/audioclip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/script/parameter.h"
#include "core/script/propertyids.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/values/execpoint.h"
#include "media/audio/globals.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/templates.h"
#include "platform/sound.h"

namespace {

// The loudness that needs no field in the record: setLoudness() clears QB_ACLIP_LOUDNESS for it,
// and openDevice() caps both of its loudness values here.
constexpr uint16_t kFullLoudness = 100;
// The device that the template's volume is read and set through when none is open.
constexpr uint32_t kProbeRate = 22050;

// The engine's own timer text (compared by identity).
const char* const kPoll = "internal";
// The end of a sound is noticed only at a poll, so "playStopped" can come about a quarter of a
// second late.
constexpr uint16_t kPollMilliseconds = 250;

bool is_template(const QBAudioClip* clip) { return QBtemplateaudioclip == clip; }

// The default object need not be a stack, so its type is checked before the cast; otherwise the
// result is null.
QBStack* default_stack() {
  return QBdefaultstack != nullptr && QBdefaultstack->getType() == QB_TYPE_STACK ? static_cast<QBStack*>(QBdefaultstack)
                                                                                 : nullptr;
}

QBString name_of(const QBObject& object) { return QBString::fromCString(object.getName() != nullptr ? object.getName() : ""); }

// "playStopped" with the clip's name to the stack's current card, due at `time`;
// the parameter holds its own copy of the name, which may go before it is due.
void queue_play_stopped(QBStack* stack, const QBString& name, double time) {
  QBCard* card = stack != nullptr ? stack->getCurrentCard() : nullptr;
  if (card == nullptr) return;
  std::unique_ptr<QBParameter> param(new QBParameter);
  QBExecPoint text;
  if (param == nullptr || !text.copyString(name.sptr, name.length) || !param->setValue(text)) return;
  char* message = util_clone_cstring("playStopped");
  if (message == nullptr) return;
  // The parameter is released only here, after the last step that can fail, so the early returns
  // above still free it.
  QBpending.queueMessage(card, message, time, param.release());
}

// The device for reading or setting the master volume: the open one, or one opened
// for that alone (`probe` then owns it).
QBSoundDevice* volume_device(QBSoundDevice*& probe) {
  // Stays null when the shared device is used. Callers close only `probe`, so a sound being played
  // is not cut off.
  probe = nullptr;
  if (QBsounddevice != nullptr) return QBsounddevice;
  probe = os_sound_open(1, 1, kProbeRate);
  return probe;
}

// The bytes are copied into a local block first, so a failed allocation leaves `to` as it was. A
// sound of size 0 gets no block.
bool copy_sound(const QBSoundData& from, QBSoundData& to) {
  QBOwnedBlock<uint8_t> data;
  if (from.size != 0) {
    data.reset(engine_alloc_array<uint8_t>(from.size));
    if (data == nullptr) return false;
    memcpy(data.get(), from.data.get(), from.size);
  }
  to.data = std::move(data);
  to.size = from.size;
  to.format = from.format;
  to.channels = from.channels;
  to.width = from.width;
  to.rate = from.rate;
  to.playable = from.playable;
  return true;
}

}  // namespace

// A constructor returns nothing, so `ok` carries the failure: a false from the base skips the
// sound, and a failed copy makes duplicate() drop the new clip.
QBAudioClip::QBAudioClip(const QBAudioClip& source, bool& ok) : QBClip(source, ok), loudness_(source.loudness_) {
  if (ok) ok = copy_sound(source.sound_, sound_);
}

QBAudioClip::~QBAudioClip() {
  // Closes the device while sound_ still exists and leaves no global pointing at a dead clip. No
  // "playStopped" is sent from here. When util_end_audio() deletes a temporary clip, it has
  // already cleared QBplayingclip, so this is passed over.
  if (QBplayingclip == this) {
    stop();
    QBplayingclip = nullptr;
    QBplayingstack = nullptr;
  }
}

QBClip* QBAudioClip::duplicate() const {
  bool ok = true;
  std::unique_ptr<QBAudioClip> copy(new QBAudioClip(*this, ok));
  return copy != nullptr && ok ? copy.release() : nullptr;
}

bool QBAudioClip::importFile(const char* path, QBStream* stream) {
  const uint64_t length = os_file_size(stream);
  if (length == 0 || length > UINT32_MAX) return false;
  QBOwnedBlock<uint8_t> bytes(engine_alloc_array<uint8_t>(length));
  if (bytes == nullptr) return false;
  auto count = static_cast<uint32_t>(length);
  // `count` goes in as the number of bytes wanted and comes back as the number read, so a short
  // read fails even with a normal status.
  if (io_read(bytes.get(), 1, count, stream) != QBIOStatus::kNormal || count != length) return false;
  return importBytes(path, bytes.get(), length);
}

bool QBAudioClip::importBytes(const char* path, const uint8_t* bytes, uint64_t length) {
  QBSoundData sound;
  // Parsed into a local sound, so bytes that cannot be read leave the clip's name and sound
  // unchanged.
  if (!sound_read_file(bytes, length, sound)) return false;
  // The name is what follows the last slash: "/sounds/boing.wav" gives "boing.wav". A path without
  // a slash is used whole, and a null path gives an empty name.
  const char* slash = path != nullptr ? strrchr(path, '/') : nullptr;
  if (!setName(slash != nullptr ? slash + 1 : (path != nullptr ? path : ""))) return false;
  takeSound(std::move(sound));
  return true;
}

void QBAudioClip::takeSound(QBSoundData&& sound) {
  sound_ = std::move(sound);
  // The set-aside sound belongs to the old one. If saved_ stayed true, convertForPlaying() would
  // take the new sound for one already converted.
  saved_sound_ = QBSoundData();
  saved_ = false;
}

bool QBAudioClip::isPlayable() const { return sound_can_play(sound_); }

bool QBAudioClip::convertForPlaying() {
  // Here sound_ already holds the device's form, so playing again does not convert twice.
  if (saved_) return true;
  QBSoundData device;
  bool converted = false;
  if (!sound_to_device(sound_, device, converted)) return false;
  if (converted) {
    // The order matters: the stored sound is moved aside before the converted one takes its place.
    // Without a conversion sound_ stays and saved_ remains false.
    saved_sound_ = std::move(sound_);
    sound_ = std::move(device);
    saved_ = true;
  }
  return true;
}

bool QBAudioClip::openDevice() {
  // Makes repeated calls from play() cheap: the sound is started only when the device is opened.
  if (QBsounddevice != nullptr) return true;
  if (!convertForPlaying()) return false;
  QBSoundDevice* opened = os_sound_open(sound_.channels, sound_.width, sound_.rate);
  if (opened == nullptr) return false;
  const QBObject* master = QBtemplateaudioclip;
  // The template's loudness acts as a master over the clip's own, and is full when there is no
  // template. The caps matter because load() takes any 16-bit loudness: a stored 500 counts as
  // 100.
  const uint16_t master_loudness =
      master != nullptr ? static_cast<const QBAudioClip*>(master)->getLoudness() : kFullLoudness;
  os_sound_set_volume(opened, sound_play_volume(std::min(master_loudness, kFullLoudness),
                                                std::min(loudness_, kFullLoudness)));
  if (!os_sound_play(opened, sound_.data.get(), sound_.size, QBsoundlooping)) {
    os_sound_close(opened);
    return false;
  }
  // Set only once the sound has started, so the global never holds a device that refused it.
  QBsounddevice = opened;
  return true;
}

bool QBAudioClip::play() {
  if (openDevice()) {
    // Taken once and kept while the sound plays, so "playStopped" goes to the stack that was the
    // default at the start, even if the default changes meanwhile.
    if (QBplayingstack == nullptr) QBplayingstack = default_stack();
    if (os_sound_done(QBsounddevice)) {
      // Only closes down; the caller sees false and runs util_end_audio(), which sends the
      // message.
      stop();
      return false;
    }
    return true;
  }
  // No device: the clip is not heard, but its end still comes after its duration.
  queue_play_stopped(default_stack(), name_of(*this), QBpending.now() + sound_duration(sound_));
  // This path does not set QBplayingstack. While that is null, the caller's util_end_audio() sends
  // nothing at once, and only the queued message arrives.
  return false;
}

void QBAudioClip::stop() {
  QBpending.cancelMessage(this, nullptr);
  // The device is shared, so stopping a clip that is not the playing one must not silence the one
  // that is.
  if (QBplayingclip == this || QBplayingclip == nullptr) os_sound_close(QBsounddevice);
}

// Queues a single message. timer() queues the next while play() returns true, so polling ends with
// the sound.
void QBAudioClip::pollLater() { QBpending.addMessage(this, kPoll, kPollMilliseconds); }

void QBAudioClip::timer(const char* name, QBParameter* params) {
  // Another message with the same text has a different pointer and goes to QBClip, so it cannot
  // drive the polling.
  if (name != kPoll) {
    QBClip::timer(name, params);
    return;
  }
  // A poll that falls due after another clip has taken over, or after the end, is dropped.
  if (QBplayingclip != this) return;
  if (play()) {
    pollLater();
    return;
  }
  // This deletes the clip if it is temporary, so no member may be touched after the call.
  util_end_audio();
}

void QBAudioClip::setLoudness(uint16_t loudness) {
  loudness_ = loudness;
  // save() and load() both use this flag to decide whether the loudness field is present, so value
  // and flag must change together.
  setFlag(loudness != kFullLoudness, QB_ACLIP_LOUDNESS);
}

uint16_t QBAudioClip::masterLoudness() const {
  QBSoundDevice* probe = nullptr;
  QBSoundDevice* device = volume_device(probe);
  if (device == nullptr) return 0;
  const uint16_t loudness = sound_volume_loudness(os_sound_volume(device));
  os_sound_close(probe);
  return loudness;
}

QBEvalStatus QBAudioClip::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                      bool effective) {
  switch (property) {
    // The template reports the device's own volume, or 0 if no device opens; other clips report
    // their own value.
    case QB_P_PLAY_LOUDNESS: ep.setInt(is_template(this) ? masterLoudness() : loudness_); return QBEvalStatus::kOk;
    case QB_P_PLAY_DESTINATION:
      ep.text = (flags_ & QB_ACLIP_EXTERNAL) != 0 ? "external" : "internal";
      ep.length = static_cast<uint32_t>(strlen(ep.text));
      ep.kind = QB_VALUE_STRING;
      return QBEvalStatus::kOk;
    // Uses stored(), as save() does, because sound_ may hold the converted form.
    case QB_P_SIZE: ep.setNumberFormatted(static_cast<double>(stored().size), 0, 0, 0); return QBEvalStatus::kOk;
    default: return QBClip::getProperty(part, property, ep, index, effective);
  }
}

QBEvalStatus QBAudioClip::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                      const QBString& index, bool effective) {
  switch (property) {
    case QB_P_PLAY_LOUDNESS: {
      double number = 0;
      if (!value.getReal(number, 0, 0, QB_EE_PLAYLOUDNESS_NOT_A_NUMBER)) return QBEvalStatus::kError;
      // Must come before the clamp, which does not remove a NaN; converting one to an integer is
      // undefined.
      if (std::isnan(number)) {
        QBexecerrors.add(QB_EE_PLAYLOUDNESS_NOT_A_NUMBER, 0, 0, value.getString());
        return QBEvalStatus::kError;
      }
      // Brings the number into the integer's range before the cast: 1e300 becomes 1000 and -7.4
      // becomes -1.
      const double rounded = std::round(std::clamp(number, -1.0, 1000.0));
      setLoudness(sound_clamp_loudness(static_cast<int64_t>(rounded)));
      // For the template the device's volume changes at once. Another clip's loudness takes effect
      // when openDevice() next opens the device.
      if (is_template(this)) {
        QBSoundDevice* probe = nullptr;
        QBSoundDevice* device = volume_device(probe);
        if (device != nullptr) os_sound_set_volume(device, sound_master_volume(loudness_));
        os_sound_close(probe);
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_PLAY_DESTINATION:
      if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
      // Anything but "external", in either case of letters, clears the flag, and so does an array.
      setFlag(value.kind != QB_VALUE_ARRAY && util_equal_nocase(value.getString(), "external"_qb), QB_ACLIP_EXTERNAL);
      return QBEvalStatus::kOk;
    default: return QBClip::setProperty(part, property, value, name, index, effective);
  }
}

QBIOStatus QBAudioClip::save(QBStream* stream) {
  const QBSoundData& sound = stored();
  // The fields after the tag are in the order load() reads them, so a change here needs the same
  // change there. After a failed write the rest are skipped and its status is returned.
  QBIOStatus status = io_write_u8(QB_TAG_AUDIO_CLIP, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  if (status == QBIOStatus::kNormal) status = io_write_u32(sound.size, stream);
  if (status == QBIOStatus::kNormal && sound.size != 0) status = io_write(sound.data.get(), 1, sound.size, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(static_cast<uint16_t>(sound.format), stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(sound.channels, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(sound.width, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(sound.rate, stream);
  if (status == QBIOStatus::kNormal && (flags_ & QB_ACLIP_LOUDNESS) != 0) status = io_write_u16(loudness_, stream);
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  return status;
}

QBIOStatus QBAudioClip::load(QBStream* stream, const char* version) {
  QBIOStatus status = readRecord(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  uint32_t size = 0;
  status = io_read_u32(size, stream);
  if (status != QBIOStatus::kNormal) return status;
  // The size comes from the file, so it is checked against the stream before memory is taken for
  // it.
  if (!io_stream_holds(stream, size)) return QBIOStatus::kError;
  QBSoundData sound;
  if (size != 0) {
    sound.data.reset(engine_alloc_array<uint8_t>(size));
    if (sound.data == nullptr) return QBIOStatus::kError;
    uint32_t count = size;
    status = io_read(sound.data.get(), 1, count, stream);
    if (status != QBIOStatus::kNormal) return status;
    if (count != size) return QBIOStatus::kError;
  }
  sound.size = size;
  uint16_t format = 0;
  status = io_read_u16(format, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(sound.channels, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(sound.width, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(sound.rate, stream);
  // Depends on flags_, so readRecord() has to come first. Without the flag loudness_ keeps the
  // value it had.
  if (status == QBIOStatus::kNormal && (flags_ & QB_ACLIP_LOUDNESS) != 0) status = io_read_u16(loudness_, stream);
  if (status != QBIOStatus::kNormal) return status;
  // Kept as read, so that the record is written back the same; a format, width,
  // channel count or rate that cannot play is refused when it is played.
  sound.format = static_cast<QBSoundFormat>(format);
  sound_ = std::move(sound);
  return readPropertySets(stream);
}

QBIOStatus QBAudioClip::readClipRecord(QBStream* stream, const char* version, QBObject* owner, QBClip*& clip) {
  std::unique_ptr<QBAudioClip> made(new QBAudioClip);
  if (made == nullptr) return QBIOStatus::kError;
  made->setOwner(owner);
  const QBIOStatus status = made->load(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  // `clip` is set only on success; after a failed load the half-read clip is deleted and `clip` is
  // left alone.
  clip = made.release();
  return QBIOStatus::kNormal;
}
