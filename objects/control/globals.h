// The engine state of the control layer (controls and groups), in one place.
// reset_control_globals puts it back to its start-up values.
#pragma once

#include <cstdint>

#include "core/graphics/color.h"
#include "platform/io_status.h"

class QBControl;
class QBControlServices;
class QBGroup;
class QBImageServices;
struct QBStream;
class QBObject;
using QBControlReader = QBIOStatus (*)(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
using QBControlMaker = QBControl* (*)();

// The control under the pointer, told of mouseEnter and mouseLeave.
extern QBControl* QBmouseovercontrol;  // borrowed
// The distance from the pointer to the edge or corner being dragged (resizing), or
// to the top-left corner (the grab command).
extern int16_t QBgraboffsetx;
extern int16_t QBgraboffsety;
extern bool QBcentered;      // centered: resizing keeps the centre where it is
extern bool QBscripteddrag;  // the drag command runs: no selection handles are drawn
// The click or drag command presses the mouse: a paint edit made so keeps no undo.
extern bool QBscriptmouse;
// selectionHandleColor: what the handles of selected controls are filled with, and
// the name it was set by (owned, null when none).
extern QBColor QBselectioncolor;
extern char* QBselectioncolorname;

// Groups.
extern QBGroup* QBmenubar;         // borrowed: the group shown as the menu bar of the active stack
extern QBGroup* QBdefaultmenubar;  // borrowed: the defaultMenubar group
extern bool QBselectgroupedcontrols;  // selectGroupedControls: the pointer tool reaches into groups
extern bool QBrelayergroupedcontrols;  // relayerGroupedControls: relayering moves controls into and out of groups

// The readers of the control classes' records by tag, installed by the layers that
// build the classes; null where a class is not built.
extern QBControlReader QBcontrolreaders[256];
// What makes a fresh control of each type (the templates, "create"), indexed by the
// type code; installed with the readers, null where a class is not built.
inline constexpr uint16_t QB_CONTROL_MAKER_COUNT = 64;
extern QBControlMaker QBcontrolmakers[QB_CONTROL_MAKER_COUNT];

// What the import and export commands ask of images.
extern QBImageServices* QBimageservices;  // borrowed from the image layer; null until installed

// What controls ask of the stacks and cards above them.
extern QBControlServices* QBcontrolservices;  // borrowed from the stack layer; null until installed

// Forgets the borrowed objects and resets the rest.
void reset_control_globals();
