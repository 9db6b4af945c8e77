#include "controls/button/globals.h"

uint8_t QBbuttontracking = 0;
QBIconServices* QBiconservices = nullptr;

void reset_button_globals() {
  QBbuttontracking = 0;
  QBiconservices = nullptr;
}
