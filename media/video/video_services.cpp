// The players and video clips as the commands below the media layer reach them.
#include <memory>

#include "controls/player/globals.h"
#include "controls/player/player.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/values/numbers.h"
#include "media/video/videoclip.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/player_services.h"
#include "objects/stack/stack.h"
#include "platform/files.h"

namespace {

// Tests the type before the static_cast, so null and controls of another type both come back as
// null. The services below turn that into false or do nothing.
QBPlayer* player_of(QBControl* control) {
  return control != nullptr && control->getType() == QB_TYPE_PLAYER ? static_cast<QBPlayer*>(control) : nullptr;
}

class QBVideoServices final : public QBPlayerServices {
 public:
  QBControl* newestOpen() override { return QBplayers; }

  QBControl* findOpen(const QBString& text, bool byId) override {
    uint32_t id = 0;
    // Text that is no number can match no id, so the search ends before the list is walked.
    if (byId && !util_parse_uint32(text, id)) return nullptr;
    // The first match from the head of QBplayers wins when names or ids repeat. A player without a
    // name is skipped in a search by name.
    for (QBPlayer* player = QBplayers; player != nullptr; player = player->next) {
      if (byId) {
        if (player->getAltId() == id) return player;
      } else if (player->getName() != nullptr && util_equal_nocase(QBString::fromCString(player->getName()), text)) {
        return player;
      }
    }
    return nullptr;
  }

  bool isClipPlayer(QBControl* control) override {
    QBPlayer* player = player_of(control);
    return player != nullptr && player->isClipPlayer();
  }

  bool prepare(QBControl* control) override {
    QBPlayer* player = player_of(control);
    return player != nullptr && player->prepare();
  }

  bool play(QBControl* control) override {
    QBPlayer* player = player_of(control);
    return player != nullptr && player->play();
  }

  bool setPause(QBControl* control, bool pause) override {
    QBPlayer* player = player_of(control);
    return player != nullptr && player->setPause(pause);
  }

  void step(QBControl* control, bool forward) override {
    QBPlayer* player = player_of(control);
    if (player == nullptr) return;
    if (forward) {
      player->stepForward();
    } else {
      player->stepBackward();
    }
  }

  void close(QBControl* control) override {
    QBPlayer* player = player_of(control);
    if (player == nullptr) return;
    if (player->isClipPlayer()) {
      player->endClip();
    } else {
      player->closeMovie();
    }
  }

  // When the clip is no video clip, scale and dontRefresh stay untouched. Otherwise both are set
  // even if getFile then returns null. A returned path is the caller's to free.
  char* clipFile(QBClip* clip, double& scale, bool& dontRefresh) override {
    auto* video = dynamic_cast<QBVideoClip*>(clip);
    if (video == nullptr) return nullptr;
    scale = video->getScale();
    dontRefresh = video->dontRefresh();
    return video->getFile();
  }

  void templateClip(double& scale, bool& dontRefresh) override {
    // The cast of a null template is null too, so a missing template and one of another class both
    // give scale 1 and dontRefresh false.
    auto* video = dynamic_cast<QBVideoClip*>(QBtemplatevideoclip);
    scale = video != nullptr ? video->getScale() : 1.0;
    dontRefresh = video != nullptr && video->dontRefresh();
  }

  QBControl* makeClipPlayer(QBStack* stack, const QBClipPlayerRequest& request) override {
    QBCard* card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    // Only a shown card plays a movie.
    if (card == nullptr || !card->isOpen()) return nullptr;
    auto* model = player_of(QBtemplateplayer);
    std::unique_ptr<QBPlayer> player(model != nullptr ? static_cast<QBPlayer*>(model->clone(false, 0)) : new QBPlayer);
    if (player == nullptr) return nullptr;
    player->setFlag(false, QB_FLAG_SHOW_BORDER);
    // A request that is not hidden leaves the visibility of the template's clone as it is, and
    // looping below works the same way. Only dontRefresh is written in both directions.
    if (request.hidden) player->setFlag(false, QB_FLAG_VISIBLE);
    player->setFlag(request.dontRefresh, QB_PLAYER_DONT_REFRESH);
    if (request.looping) player->setFlag(true, QB_PLAYER_LOOPING);
    player->setScale(request.scale);
    // One pixel at the place: the movie's size, centred there, comes at its open.
    player->setRect(QBRectangle{request.at.x, request.at.y, 1, 1});
    // The stack gets the player before the card does. If the card then refuses it, this step is
    // undone by hand, because the unique_ptr only deletes the object.
    stack->addControl(player.get());
    player->setId(stack->newObjectId());
    if (card->addControl(player.get()) == nullptr) {
      stack->removeControl(player.get());
      return nullptr;
    }
    // The card and the stack now both know the player, so a plain delete is no longer enough. A
    // later failure goes through discard, which takes it off the card first.
    QBPlayer* made = player.release();
    if (!made->setClip(request.name, request.path, request.ownsFile)) {
      // The file stays the caller's.
      discard(made);
      return nullptr;
    }
    return made;
  }

  void discard(QBControl* control) override {
    QBPlayer* player = player_of(control);
    if (player == nullptr) return;
    player->leaveCard();
    delete player;
  }
};

QBVideoServices video_services;

}  // namespace

void media_connect_video() { QBplayerservices = &video_services; }
