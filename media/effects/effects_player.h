// Plays the queued visual effects when a stack shows a change: the old picture stays
// in the window, the new one is drawn into the stack's pixmap, and each effect's
// routine moves it across over the effect's duration on the engine's clock.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"

class QBStack;
class QBEffectRequest;

// The duration of a request in milliseconds: effectRate / (speed - 29), at least 1,
// doubled for dissolve.
uint32_t effect_duration(const QBEffectRequest& request);
// Takes the whole queue; the card is shown at its end. True when a click or the abort
// key cut the effects short.
bool effects_play(QBStack& stack, const QBRectangle& rect);
// Installs the player.
void effects_connect();
