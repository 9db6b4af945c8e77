#include "controls/button/globals.h"

uint8_t QBbuttontracking = 0;
QBIconServices* QBiconservices = nullptr;
uint8_t QBmenudepth = 0;
int16_t QBmenuopenx = 0;
int16_t QBmenuopeny = 0;
double QBmenuopentime = 0;

void reset_button_globals() {
  QBbuttontracking = 0;
  QBiconservices = nullptr;
  QBmenudepth = 0;
  QBmenuopenx = 0;
  QBmenuopeny = 0;
  QBmenuopentime = 0;
}
