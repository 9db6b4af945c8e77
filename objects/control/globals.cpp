#include "objects/control/globals.h"

QBControl* QBmouseovercontrol = nullptr;
int16_t QBgraboffsetx = 0;
int16_t QBgraboffsety = 0;
bool QBcentered = false;
bool QBscripteddrag = false;
QBGroup* QBmenubar = nullptr;
QBGroup* QBdefaultmenubar = nullptr;
bool QBselectgroupedcontrols = false;
bool QBrelayergroupedcontrols = false;
QBControlServices* QBcontrolservices = nullptr;
QBControlReader QBcontrolreaders[256] = {};

void reset_control_globals() {
  QBmouseovercontrol = nullptr;
  QBgraboffsetx = 0;
  QBgraboffsety = 0;
  QBcentered = false;
  QBscripteddrag = false;
  QBmenubar = nullptr;
  QBdefaultmenubar = nullptr;
  QBselectgroupedcontrols = false;
  QBrelayergroupedcontrols = false;
  QBcontrolservices = nullptr;
  for (QBControlReader& reader : QBcontrolreaders) reader = nullptr;
}
