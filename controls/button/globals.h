// The button layer's state: what a press remembers and how buttons reach images.
#pragma once

#include <cstdint>

#include "objects/base/popup_menu.h"

class QBControl;
class QBIconServices;

// During a press: the hilite the press produced (for buttons that change at the
// press), or 1 while the pointer is inside (check boxes and radio buttons that change
// at the release). One for all buttons.
extern uint8_t QBbuttontracking;
// How buttons show images as icons; installed by the image layer (null: no icon is
// ever found).
extern QBIconServices* QBiconservices;

// The time (seconds) when the last menu opened; its depth and place are the popup
// menus' (objects/base/popup_menu.h).
extern double QBmenuopentime;

// The radio marks of the "Macintosh" look, in the order off, off and pressed, on, on
// and pressed; images of no stack, made while that look is in use (null otherwise).
inline constexpr int QB_RADIO_IMAGE_COUNT = 4;
extern QBControl* QBradioimages[QB_RADIO_IMAGE_COUNT];

// Puts the button layer's state back as at start-up (engine reset in tests).
void reset_button_globals();
