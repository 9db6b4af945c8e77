// QBEffectRequest: one visual effect waiting for the next card change. The visual
// command appends requests to QBeffectqueue in order of arrival; whoever plays the
// effects takes the whole queue at once and deletes the requests.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/graphics/geometry.h"

class QBStack;

class QBEffectRequest : public QBAllocated {
 public:
  QBEffectRequest() = default;
  QBEffectRequest(const QBEffectRequest&) = delete;
  QBEffectRequest& operator=(const QBEffectRequest&) = delete;
  ~QBEffectRequest();

  // Copies the texts (a sound of length 0 with a null pointer is none). False when
  // memory ran out.
  bool setNames(const QBString& effect_name, const QBString* sound);

  QBEffectRequest* next = nullptr;  // owned by the queue: the request after this one
  char* effectName = nullptr;       // owned, NUL-terminated
  char* soundName = nullptr;        // owned, NUL-terminated, or null: no sound
  uint32_t effect = 0;
  uint32_t direction = 0;
  uint32_t speed = 0;
  uint32_t finalImage = 0;
};

// Appends the request at the tail of QBeffectqueue (the queue owns it from then on).
void effect_queue_append(QBEffectRequest* request);
// Deletes every queued request.
void effect_queue_clear();

// What plays the queued effects when a stack shows a change (of card, or of a
// control over its rectangle): it takes the whole queue and leaves the card shown;
// true when a click or the abort key cut the effects short. Installed by the effects
// layer; while none is, the card shows at once and the requests go.
using QBEffectPlayer = bool (*)(QBStack& stack, const QBRectangle& rect);
extern QBEffectPlayer QBeffectplayer;
// The change shown on the stack's window: the queued effects over the card's
// rectangle, or a plain redraw.
void effect_show_change(QBStack& stack);
// The same over a part of the card; true when the effects were cut short.
bool effect_show_area(QBStack& stack, const QBRectangle& rect);
