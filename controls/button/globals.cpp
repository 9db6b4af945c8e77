#include "controls/button/globals.h"

uint8_t QBbuttontracking = 0;
QBIconServices* QBiconservices = nullptr;
double QBmenuopentime = 0;

void reset_button_globals() {
  QBbuttontracking = 0;
  QBiconservices = nullptr;
  reset_popup_menu_globals();
  QBmenuopentime = 0;
}
