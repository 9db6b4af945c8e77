#include "media/effects/effects_player.h"

#include <memory>

#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/pending.h"
#include "core/script/handlercall.h"
#include "expressions/base/globals.h"
#include "media/effects/effect_routines.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/stack/card.h"
#include "objects/stack/clip.h"
#include "objects/stack/effectrequest.h"
#include "objects/stack/globals.h"
#include "objects/stack/sound_services.h"
#include "objects/stack/stack.h"
#include "platform/files.h"

namespace {

enum : uint32_t {
  kTargetBlack = 37,
  kTargetCard = 38,
  kTargetGray = 39,
  kTargetInverse = 40,
  kTargetWhite = 41,
  kSlowestSpeed = 30,
  kInkInvert = 10,  // the destination inverted
};

// Deletes the request and every request queued after it.
struct RequestDelete {
  void operator()(QBEffectRequest* request) const {
    while (request != nullptr) {
      QBEffectRequest* next = request->next;
      delete request;
      request = next;
    }
  }
};

// The target of the request drawn into the pixmap.
void draw_target(QBStack& stack, const QBEffectRequest& request, QBDrawable* pixmap) {
  QBDisplay& display = *QBscreen;
  const QBRectangle card = stack.cardRect();
  stack.drawRect(card);
  if (request.finalImage == kTargetCard || request.finalImage == kTargetInverse) {
    if (request.finalImage == kTargetInverse) {
      display.setDrawable(pixmap, false);
      display.setFunction(kInkInvert);
      display.fillRect(card);
      display.setFunction(3);
      display.endDraw();
    }
    return;
  }
  if (request.finalImage != kTargetBlack && request.finalImage != kTargetWhite && request.finalImage != kTargetGray) return;
  display.setDrawable(pixmap, false);
  display.setForeground(request.finalImage == kTargetWhite ? display.getWhite() : display.getBlack());
  if (request.finalImage == kTargetGray) {
    display.setBackground(display.getWhite());
    display.setFillStyle(QB_FILL_FOCUS, nullptr, 0, 0);
  }
  display.fillRect(card);
  display.setFillStyle(QB_FILL_SOLID, nullptr, 0, 0);
  display.endDraw();
}

// A click or the abort key stops the effects.
bool interrupted() { return QBscreen->getMouseClick(0) || util_user_interrupted(); }

// The request's sound replaces the one playing: an audio clip of the stack by name,
// else a sound file. One that cannot be found or read is skipped.
void start_sound(QBStack& stack, const char* name) {
  if (QBsoundservices == nullptr) return;
  QBClip* clip = stack.getClip(QB_FIND_EXPRESSION, QB_TYPE_AUDIOCLIP, QBString::fromCString(name));
  if (clip == nullptr) {
    char* bytes = nullptr;
    uint32_t length = 0;
    if (!os_exists(name, true) || os_read_url_file(name, bytes, length) != QBUrlFileStatus::kOk) return;
    QBOwnedText held(bytes);
    clip = QBsoundservices->importClip(name, reinterpret_cast<const uint8_t*>(held.get()), length, true);
    if (clip == nullptr) return;
  }
  QBsoundservices->play(clip, false);
}

// The stepped loop of one effect: elapsed 0, then 1, then the milliseconds since the
// start (never less than before), the last call with the duration itself.
void animate(QBEffectRoutine& routine, uint32_t duration, bool& aborted) {
  routine.step(0, duration);
  QBscreen->flush();
  const double start = QBpending.now();
  uint32_t elapsed = 1;
  for (;;) {
    if (aborted || elapsed > duration) elapsed = duration;
    const bool drew = routine.step(elapsed, duration);
    if (elapsed == duration) break;
    if (drew) {
      QBscreen->flush();
      if (interrupted()) aborted = true;
    } else if (QBpending.wait((QBsyncrate == 0 ? 1 : QBsyncrate) / 1000.0, false, true) || interrupted()) {
      aborted = true;
    }
    const double gone = (QBpending.now() - start) * 1000.0;
    const auto now = gone <= 0 ? 0u : (gone >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(gone));
    if (now > elapsed) elapsed = now;
  }
}

}  // namespace

uint32_t effect_duration(const QBEffectRequest& request) {
  const uint32_t divisor = request.speed >= kSlowestSpeed ? request.speed - (kSlowestSpeed - 1) : 1;
  uint32_t duration = QBeffectrate / divisor;
  if (duration == 0) duration = 1;
  if (request.effect == QB_EFFECT_DISSOLVE) duration *= 2;
  return duration;
}

bool effects_play(QBStack& stack, const QBRectangle& rect) {
  std::unique_ptr<QBEffectRequest, RequestDelete> queue(QBeffectqueue);
  QBeffectqueue = nullptr;
  // The new picture is drawn off screen, into a pixmap made for the purpose if the
  // stack keeps none.
  if (stack.isOpen() && stack.getWindow() != nullptr && !stack.hasPixmap()) stack.createPixmap(false);
  if (!stack.isOpen() || stack.getWindow() == nullptr || !stack.hasPixmap() || QBscreen == nullptr ||
      QBscreen->getDepth() < 2) {
    stack.updateRect(stack.cardRect());
    return false;
  }
  // Handlers cannot run meanwhile; the stack is held in case it goes all the same.
  QBSavedGlobal<bool> lock(QBlockmessages, true);
  QBObjectHandle held(&stack);
  const QBRectangle area = util_intersect_rects(stack.cardRect(), rect);
  bool aborted = false;
  uint32_t last_target = kTargetCard;
  while (queue != nullptr && held.get() != nullptr) {
    std::unique_ptr<QBEffectRequest, RequestDelete> request(queue.release());
    queue.reset(request->next);
    request->next = nullptr;
    QBDrawable* window = stack.getWindow();
    QBDrawable* pixmap = stack.getPixmap();
    QBscreen->expose();
    draw_target(stack, *request, pixmap);
    last_target = request->finalImage;
    if (request->soundName != nullptr && !aborted) {
      start_sound(stack, request->soundName);
      if (QBpending.wait((QBsyncrate == 0 ? 1 : QBsyncrate) / 1000.0, false, true) || interrupted()) aborted = true;
      if (held.get() == nullptr) break;
    }
    if (request->effect != QB_EFFECT_PLAIN && !aborted && area.width != 0 && area.height != 0) {
      QBEffectRoutine routine(*QBscreen, window, pixmap, area, request->effect, request->direction,
                              QBPoint{QBmousex, QBmousey});
      animate(routine, effect_duration(*request), aborted);
    }
    QBscreen->copyArea(pixmap, window, area.x, area.y, area.width, area.height, area.x, area.y, 3);
    QBscreen->flush();
  }
  if (held.get() != nullptr && last_target != kTargetCard) stack.updateRect(stack.cardRect());
  return aborted;
}

void effects_connect() { QBeffectplayer = effects_play; }
