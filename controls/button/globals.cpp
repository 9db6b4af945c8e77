/*
 * Holds the button layer's shared state and its reset, which frees the images before it clears the
 * icon services.
 */
#include "controls/button/globals.h"

#include "controls/button/button.h"

uint8_t QBbuttontracking = 0;
QBIconServices* QBiconservices = nullptr;
double QBmenuopentime = 0;
QBControl* QBradioimages[QB_RADIO_IMAGE_COUNT] = {};

void reset_button_globals() {
  QBbuttontracking = 0;
  QBButton::freeImages();
  QBiconservices = nullptr;
  reset_popup_menu_globals();
  QBmenuopentime = 0;
}
