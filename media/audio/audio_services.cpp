// The sound routines over the one playing clip, and the services that the commands
// below the media layer reach them through.
#include <memory>

#include "core/script/handlercall.h"
#include "core/stackfile/stackheader.h"
#include "media/audio/audioclip.h"
#include "media/audio/globals.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/sound_services.h"
#include "objects/stack/stack.h"

namespace {

QBAudioClip* playing() { return static_cast<QBAudioClip*>(QBplayingclip); }

class QBAudioServices final : public QBSoundServices {
 public:
  QBClip* importClip(const char* path, const uint8_t* bytes, uint64_t length, bool temporary) override {
    std::unique_ptr<QBAudioClip> clip(new QBAudioClip);
    if (clip == nullptr || !clip->importBytes(path, bytes, length)) return nullptr;
    clip->setTemporary(temporary);
    return clip.release();
  }

  bool play(QBClip* clip, bool looping) override {
    auto* audio = static_cast<QBAudioClip*>(clip);
    if (!audio->isPlayable()) {
      if (audio->isTemporary()) delete audio;
      return false;
    }
    QBplayingclip = audio;
    aclip_set_looping(looping);
    util_poll_audio();
    if (QBplayingclip == audio) audio->pollLater();
    return true;
  }

  void poll() override { util_poll_audio(); }
  void stop() override { util_stop_audio(); }
};

QBAudioServices audio_services;

QBClip* make_clip() { return new QBAudioClip; }

}  // namespace

void util_end_audio() {
  QBAudioClip* clip = playing();
  if (clip == nullptr) return;
  QBplayingclip = nullptr;
  // A handler of "playStopped" may delete a clip of a stack: what is needed of it is
  // taken first. A temporary clip belongs to no stack and goes after the message.
  const bool temporary = clip->isTemporary();
  if (QBplayingstack != nullptr) {
    QBStack* stack = QBplayingstack;
    QBplayingstack = nullptr;
    QBCard* card = stack->getCurrentCard();
    QBOwnedText name(util_clone_cstring(clip->getName() != nullptr ? clip->getName() : ""));
    if (card != nullptr && name != nullptr) card->sendMessageWithString("playStopped"_qb, QBString::fromCString(name.get()));
  }
  if (temporary) delete clip;
}

void util_poll_audio() {
  QBAudioClip* clip = playing();
  if (clip != nullptr && !clip->play()) util_end_audio();
}

void util_stop_audio() {
  QBAudioClip* clip = playing();
  if (clip == nullptr) return;
  clip->stop();
  util_end_audio();
}

void aclip_set_looping(bool looping) { QBsoundlooping = looping; }

void media_connect_audio() {
  QBsoundservices = &audio_services;
  QBClip::setReader(QB_TAG_AUDIO_CLIP, QBAudioClip::readClipRecord);
  QBClip::setMaker(QB_TYPE_AUDIOCLIP, make_clip);
}
