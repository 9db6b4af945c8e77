// The engine state of the stack layer, in one place. reset_stack_globals puts it
// back to its start-up values.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"
#include "objects/base/tool_ids.h"

// The platform cursor handle (core/display/display.h).
enum class QBCursor : uintptr_t;

class QBCard;
class QBClip;
class QBSoundServices;
class QBControl;
class QBEffectRequest;
class QBGroup;
class QBObject;
class QBStack;
struct QBLinkColors;
class QBStackLoader;
class QBTooltip;

// The main stacks: the home stack is the first once one is loaded.
extern QBStack* QBmainstacks;  // owned ring

// The stacks in use as libraries (start using), newest last.
extern QBStack** QBlibrarystacks;      // owned array of borrowed stacks
extern uint16_t QBlibrarystackcount;

// Stacks that commands address.
extern QBStack* QBstaticdefaultstack;  // borrowed: the default stack between messages
extern QBStack* QBtopstack;            // borrowed: the frontmost open stack

// Stacks the window events name.
extern QBStack* QBmousestack;    // borrowed: the stack whose window the pointer is over
extern QBStack* QBfocusedstack;  // borrowed: the stack whose window has the keyboard focus
extern QBStack* QBclickstack;    // borrowed: the stack of the last press; forgotten when it closes
// While an external library's command or function runs: the stack that loaded it.
extern QBStack* QBexternalstack;  // borrowed

// The one tool tip, and the toolTipDelay in milliseconds (0: no tips).
extern QBTooltip* QBtooltip;     // owned by start-up, or null
extern uint16_t QBtooltipdelay;

// The screen lock and the palettes (stack list).
extern uint16_t QBlockscreen;    // lockScreen count: while non-zero redraws only collect dirty areas
extern bool QBraisepalettes;     // raisePalettes: palettes and modal stacks stay above the others
extern bool QBhidepalettes;      // hidePalettes: palettes hide while the engine is not active

// Card lists: lockRecent keeps visited cards out of the history.
extern bool QBlockrecent;

// Locks of one event that the main loop ends (interface_locks.h).
extern bool QBlockerrors;      // lockErrorDialogs: errors go to QBerrordialogtarget
extern bool QBlockmenus;       // lockMenus: the menu bar is rebuilt when the lock ends
extern uint16_t QBdragspeed;   // dragSpeed: pixels per second of the drag command, 0 at once
extern bool QBnavigationarrows;  // navigationArrows: the arrow keys go from card to card

// Cursors (stack_cursor.cpp). A cursor the cursor or defaultCursor property chose: the
// number scripts read back, and the platform cursor, borrowed from the cursor table
// or made from an image (then owned, freed through the display).
struct QBChosenCursor {
  bool chosen = false;
  uint32_t number = 0;
  QBCursor cursor{};
  QBCursor made{};  // owned: the cursor made from an image, or none
};
extern bool QBlockcursor;               // lockCursor: a cursor a script chose outlives its event
extern bool QBcursorset;                // the engine is busy this event: the watch shows
extern QBChosenCursor QBscriptcursor;   // the cursor property; not chosen: the tool decides
extern QBChosenCursor QBdefaultcursor;  // defaultCursor: the browse tool's cursor over no text
extern uint16_t QBbusystep;             // which turn of the busy cursor the next set shows
extern uint16_t QBtextcursorcount;      // the editable texts the pointer is over
extern bool QBtextdrag;                 // the active field drags its selected text

// The link colours of stacks that have none of their own: the global linkColor,
// linkHiliteColor, linkVisitedColor and underlineLinks properties.
extern QBLinkColors QBdefaultlinkcolors;
// Reads stack files for the stack lookups: the dispatcher, once it exists.
extern QBStackLoader* QBstackloader;  // borrowed

// The field showing the found-text box of the find command; none when no box shows.
// The field forgets itself here when it clears its box or goes away.
extern QBControl* QBfoundfield;  // borrowed

// The visual effects waiting for the next card change, in order of arrival.
extern QBEffectRequest* QBeffectqueue;  // owned list

// The tool of the tools palette (a QBTool), and the one before the last change, which
// the help tool returns to.
extern uint16_t QBtool;
extern uint16_t QBprevioustool;

// The field that holds the insertion point or the text selection (at most one), and
// the field last clicked in browse mode (the source of the click functions).
extern QBControl* QBactivefield;  // borrowed
extern QBControl* QBclickfield;   // borrowed
// The rubber band of the pointer tool: its rectangle and the point it started at.
extern QBRectangle QBbandrect;
extern int16_t QBbandanchorx;
extern int16_t QBbandanchory;
// selectionMode is "intersect": the band catches what it touches, not only what
// lies wholly inside it.
extern bool QBselectionintersect;

// The template objects that new stacks, cards and groups copy (templates.h makes,
// renews and deletes them); null before start-up makes them.
extern QBStack* QBtemplatestack;  // owned
extern QBCard* QBtemplatecard;    // owned
extern QBGroup* QBtemplategroup;  // owned
// The templates of the controls, made from the control classes that are built (see
// QBControl::make); null for a class that is not.
extern QBControl* QBtemplatebutton;     // owned
extern QBControl* QBtemplatefield;      // owned
extern QBControl* QBtemplatescrollbar;  // owned
extern QBControl* QBtemplateimage;      // owned
extern QBControl* QBtemplategraphic;    // owned
extern QBControl* QBtemplateeps;        // owned
extern QBControl* QBtemplateplayer;     // owned
// The templates of the clips (QBClip::make); null for a class that is not built.
extern QBClip* QBtemplateaudioclip;     // owned
extern QBClip* QBtemplatevideoclip;     // owned

// The one audio clip that plays, the stack whose current card hears its
// "playStopped", and the audio clips' services (sound_services.h), which the media
// layer installs.
extern QBClip* QBplayingclip;    // borrowed: a clip of a stack, or owned when temporary
extern QBStack* QBplayingstack;  // borrowed: forgets itself when it goes
extern QBSoundServices* QBsoundservices;  // borrowed from the media layer; null until installed

// The scratch cards of background editing that ended, which the main loop deletes
// (a handler may still be running on one), and the groups that ungroup took apart,
// newest first. Each keeps its stack as owner.
extern QBCard* QBretiredcards;      // owned ring
extern QBGroup* QBungroupedgroups;  // owned ring
// Deletes the retired cards (and with groupsToo the ungrouped groups) whose owner
// is `owner`, or all of them for null.
void retired_objects_delete(const QBObject* owner, bool groupsToo);

// Empties the stack lists, deletes the main stacks, the library list and the
// templates and resets the rest.
void reset_stack_globals();
