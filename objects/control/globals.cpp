/*
 * Defines the shared state of the control layer and resets it. The reader and maker tables start
 * out null, so make finds no type and readByTag reads only groups until other classes are
 * installed. The reset repeats the start values one by one, so a variable added here needs a line
 * there too.
 */
#include "objects/control/globals.h"

#include "core/base/memory.h"
#include "objects/control/paint_services.h"

namespace {

// Black.
constexpr QBColor kStartSelectionColor{0, 0, 0, 0, QB_COLOR_ALL, 0};

}  // namespace

QBControl* QBmouseovercontrol = nullptr;
int16_t QBgraboffsetx = 0;
int16_t QBgraboffsety = 0;
bool QBcentered = false;
bool QBscripteddrag = false;
bool QBscriptmouse = false;
QBColor QBselectioncolor = kStartSelectionColor;
char* QBselectioncolorname = nullptr;
QBGroup* QBmenubar = nullptr;
QBGroup* QBdefaultmenubar = nullptr;
bool QBselectgroupedcontrols = false;
bool QBrelayergroupedcontrols = false;
QBControlServices* QBcontrolservices = nullptr;
QBImageServices* QBimageservices = nullptr;
QBPaintServices* QBpaintservices = nullptr;
QBControlReader QBcontrolreaders[256] = {};
QBControlMaker QBcontrolmakers[QB_CONTROL_MAKER_COUNT] = {};

void reset_control_globals() {
  QBmouseovercontrol = nullptr;
  QBgraboffsetx = 0;
  QBgraboffsety = 0;
  QBcentered = false;
  QBscripteddrag = false;
  QBscriptmouse = false;
  QBselectioncolor = kStartSelectionColor;
  // The name is owned, so it is freed before the pointer is dropped; the object pointers are
  // borrowed and just forgotten.
  engine_delete(QBselectioncolorname);
  QBselectioncolorname = nullptr;
  QBmenubar = nullptr;
  QBdefaultmenubar = nullptr;
  QBselectgroupedcontrols = false;
  QBrelayergroupedcontrols = false;
  QBcontrolservices = nullptr;
  QBimageservices = nullptr;
  QBpaintservices = nullptr;
  for (QBControlReader& reader : QBcontrolreaders) reader = nullptr;
  for (QBControlMaker& maker : QBcontrolmakers) maker = nullptr;
}
