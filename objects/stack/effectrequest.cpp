/*
 * Queues visual effects and decides how a change on a stack's window is shown. Requests wait in
 * the linked list QBeffectqueue until an area is shown; then the installed player gets them, or,
 * when there is no player or nothing is queued, they are deleted and the area is redrawn.
 */
#include "objects/stack/effectrequest.h"

#include <cstring>

#include "core/display/display.h"
#include "core/display/globals.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

char* copy_text(const QBString& text) {
  char* copy = static_cast<char*>(engine_new(static_cast<size_t>(text.length) + 1));
  if (copy == nullptr) return nullptr;
  // An empty text may come with a null pointer, which memcpy must not get.
  if (text.length != 0) memcpy(copy, text.sptr, text.length);
  copy[text.length] = '\0';
  return copy;
}

}  // namespace

QBEffectRequest::~QBEffectRequest() {
  engine_delete(effectName);
  engine_delete(soundName);
}

// Meant for one call per request, as names set earlier are not freed. After a failure the
// destructor frees whatever was copied.
bool QBEffectRequest::setNames(const QBString& effect_name, const QBString* sound) {
  effectName = copy_text(effect_name);
  if (effectName == nullptr) return false;
  if (sound == nullptr) return true;
  soundName = copy_text(*sound);
  return soundName != nullptr;
}

void effect_queue_append(QBEffectRequest* request) {
  // tail points at the link to fill, so an empty queue needs no case of its own. The request's own
  // next has to be null, since it ends the list.
  QBEffectRequest** tail = &QBeffectqueue;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = request;
}

void effect_queue_clear() {
  while (QBeffectqueue != nullptr) {
    QBEffectRequest* request = QBeffectqueue;
    QBeffectqueue = request->next;
    delete request;
  }
}

QBEffectPlayer QBeffectplayer = nullptr;

void effect_show_change(QBStack& stack) { effect_show_area(stack, stack.cardRect()); }

bool effect_show_area(QBStack& stack, const QBRectangle& rect) {
  if (QBeffectplayer != nullptr && QBeffectqueue != nullptr) return QBeffectplayer(stack, rect);
  effect_queue_clear();
  stack.updateRect(rect);
  return false;
}
