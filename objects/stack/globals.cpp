/*
 * Holds the shared state of the stack layer with its start-up values and puts it back to them in
 * one reset. The variables are plain globals that the rest of the layer reads and writes directly;
 * the default link colours are filled in by an initialiser that runs before main. The reset works
 * from users to owners: playback, clipboard and selection let go first, then the main stacks are
 * deleted, then the pointers and templates that could outlast them. Definitions and reset spell
 * out their values separately, so a changed start value must be changed in both.
 */
#include "objects/stack/globals.h"

#include "core/base/memory.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/effectrequest.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_cursor.h"
#include "objects/stack/stacklist.h"
#include "objects/stack/player_services.h"
#include "objects/stack/selection.h"
#include "objects/stack/sound_services.h"
#include "objects/stack/templates.h"
#include "objects/stack/tooltip.h"
#include "objects/stack/undo.h"

namespace {

// Milliseconds, shared by the definition and the reset so that the two cannot drift apart.
constexpr uint16_t kStartTooltipDelay = 500;

}  // namespace

// The undo list is made before the clipboard, so it outlives it at exit: emptying the
// clipboard empties the undo list, and the objects the clipboard holds tell it they go.
QBUndoList QBundos;
QBClipboard QBclipboard;

QBStack* QBmainstacks = nullptr;
QBStack** QBlibrarystacks = nullptr;
uint16_t QBlibrarystackcount = 0;
QBStack* QBstaticdefaultstack = nullptr;
QBStack* QBtopstack = nullptr;
uint16_t QBlockscreen = 0;
bool QBraisepalettes = true;
bool QBhidepalettes = true;
uint16_t QBtool = QB_TOOL_BROWSE;
uint16_t QBprevioustool = QB_TOOL_BROWSE;
bool QBlockrecent = false;
bool QBlockerrors = false;
bool QBlockmenus = false;
uint16_t QBdragspeed = 0;
bool QBnavigationarrows = true;
bool QBlockcursor = false;
bool QBcursorset = false;
QBChosenCursor QBscriptcursor;
QBChosenCursor QBdefaultcursor;
uint16_t QBbusystep = 0;
uint16_t QBtextcursorcount = 0;
bool QBtextdrag = false;
QBStackLoader* QBstackloader = nullptr;
QBControl* QBfoundfield = nullptr;
QBControl* QBactivefield = nullptr;
QBControl* QBclickfield = nullptr;
QBRectangle QBbandrect{};
int16_t QBbandanchorx = 0;
int16_t QBbandanchory = 0;
bool QBselectionintersect = true;
// Must stay above link_colors_set: dynamic initialisation within one source file follows the order
// of definition.
QBLinkColors QBdefaultlinkcolors;

namespace {

// Runs once at start-up and again on each reset. On the first run the name pointers are still
// null, as static storage begins zeroed; later they may hold texts this struct owns.
void reset_link_colors() {
  QBLinkColors& colors = QBdefaultlinkcolors;
  colors.link = QBColor{QB_PIXEL_UNALLOCATED, 0, 0, 0xEFBE, QB_COLOR_ALL, 0};
  colors.hilite = QBColor{QB_PIXEL_UNALLOCATED, 0xFFFF, 0, 0, QB_COLOR_ALL, 0};
  colors.visited = QBColor{QB_PIXEL_UNALLOCATED, 0x5144, 0x1861, 0x8038, QB_COLOR_ALL, 0};
  // The loop takes the addresses of the fields, so that the fields themselves become null; a copy
  // of each pointer would leave freed texts behind for the next reset to free again.
  for (char** name : {&colors.linkName, &colors.hiliteName, &colors.visitedName}) {
    engine_delete(*name);
    *name = nullptr;
  }
  colors.underline = 1;
}

// The start-up colours are in place before any stack reads them.
const bool link_colors_set = (reset_link_colors(), true);

}  // namespace

QBStack* QBmousestack = nullptr;
QBStack* QBfocusedstack = nullptr;
QBStack* QBclickstack = nullptr;
QBStack* QBexternalstack = nullptr;
QBTooltip* QBtooltip = nullptr;
QBEffectRequest* QBeffectqueue = nullptr;
QBClip* QBplayingclip = nullptr;
QBStack* QBplayingstack = nullptr;
QBSoundServices* QBsoundservices = nullptr;
QBPlayerServices* QBplayerservices = nullptr;
QBStack* QBtemplatestack = nullptr;
QBCard* QBtemplatecard = nullptr;
QBGroup* QBtemplategroup = nullptr;
QBControl* QBtemplatebutton = nullptr;
QBControl* QBtemplatefield = nullptr;
QBControl* QBtemplatescrollbar = nullptr;
QBControl* QBtemplateimage = nullptr;
QBControl* QBtemplategraphic = nullptr;
QBControl* QBtemplateeps = nullptr;
QBControl* QBtemplateplayer = nullptr;
QBClip* QBtemplateaudioclip = nullptr;
QBClip* QBtemplatevideoclip = nullptr;
uint16_t QBtooltipdelay = kStartTooltipDelay;

void reset_stack_globals() {
  // The playing clip ends before the stacks and templates it may belong to go.
  if (QBsoundservices != nullptr) QBsoundservices->stop();
  QBplayingclip = nullptr;
  QBplayingstack = nullptr;
  // Borrowed from the media layer, so it is dropped without a delete, and only after stop() has
  // used it.
  QBsoundservices = nullptr;
  QBplayerservices = nullptr;
  QBclipboard.discard();
  QBstacks.clear();
  delete QBtooltip;
  QBtooltip = nullptr;
  QBtooltipdelay = kStartTooltipDelay;
  QBmousestack = nullptr;
  QBfocusedstack = nullptr;
  QBclickstack = nullptr;
  QBexternalstack = nullptr;
  QBdestroylist.clear();
  QBrecentcards.clear();
  QBpushedcards.clear();
  QBlockrecent = false;
  QBlockerrors = false;
  QBlockmenus = false;
  QBdragspeed = 0;
  QBnavigationarrows = true;
  QBselected.setLocked(false);
  QBlockcursor = false;
  QBcursorset = false;
  // A chosen cursor may own a platform handle in its made field, so overwriting the two structs
  // here with fresh values would lose it.
  util_forget_cursors();
  QBbusystep = 0;
  QBtextcursorcount = 0;
  QBtextdrag = false;
  QBselected.clear(false);
  // A stack's destructor takes it out of the list and the library array. The home
  // stack, first in the list, owns the stacks loaded after it: it goes last.
  while (QBmainstacks != nullptr) delete qb_prev(QBmainstacks);
  // Frees the array alone, since its stacks are borrowed. It must follow the loop above, whose
  // destructors still take stacks out of this array.
  engine_delete(QBlibrarystacks);
  QBlibrarystacks = nullptr;
  QBlibrarystackcount = 0;
  QBstaticdefaultstack = nullptr;
  QBtopstack = nullptr;
  QBlockscreen = 0;
  QBraisepalettes = true;
  QBhidepalettes = true;
  QBtool = QB_TOOL_BROWSE;
  QBprevioustool = QB_TOOL_BROWSE;
  reset_link_colors();
  QBstackloader = nullptr;
  QBfoundfield = nullptr;
  QBactivefield = nullptr;
  QBclickfield = nullptr;
  QBbandrect = QBRectangle{};
  QBbandanchorx = 0;
  QBbandanchory = 0;
  QBselectionintersect = true;
  effect_queue_clear();
  templates_delete();
  // Null selects the retired cards of every owner, and true includes the ungrouped groups.
  retired_objects_delete(nullptr, true);
}
