// The engine state of the object model, in one place. reset_object_globals puts it
// back to its start-up values.
#pragma once

#include <cstdint>

#include "core/graphics/color.h"

class QBDispatch;
struct QBDrawable;
class QBInsertedScript;
class QBMoves;
class QBObject;
class QBObjectServices;
class QBPatternlist;
class QBObjectWatcher;
struct QBExternalEntry;

// Scripts inserted in front of and behind every message path.
extern QBInsertedScript* QBfrontscripts;  // owned ring: offered every message first
extern QBInsertedScript* QBbackscripts;   // owned ring: offered what the path leaves unhandled

// Objects.
extern QBObject* QBdefaultstack;           // borrowed: the stack commands address by default
extern QBObjectWatcher* QBobjectwatchers;  // borrowed ring: the lists told of every object destroyed
extern bool QBshowinvisibles;              // showInvisibles: invisible objects count as shown
extern bool QBemacskeybindings;            // emacsKeyBindings: control letters are not edit keys
// Moves on with every object made or destroyed, every id set and every ring of
// objects edited, so that an index of objects by id knows when it is out of date.
extern uint64_t QBobjecttreechanges;

// The script debugger: the stack it traces and how it lets a held script go on.
extern QBObject* QBtracestack;  // borrowed: traceStack, the stack traced, null when none
extern bool QBtraceabort;       // traceAbort: the held script goes on untraced
extern bool QBtracereturn;      // traceReturn: the held script goes on
extern int16_t QBdebugdepth;    // how many scripts the debugger holds, one inside another
extern QBDrawable* QBdebugwindow;  // borrowed: the traced stack's window while a script is held, or null

// The end of the message path.
extern QBDispatch* QBdispatcher;               // owned by start-up: the top of the object tree
extern const QBExternalEntry* QBexternaltable;  // borrowed from the embedding program: its external
                                                // commands and functions, or null

// Message delivery.
extern bool QBlockmessages;          // lockMessages: no message is delivered
extern QBObject* QBtargetobject;     // borrowed: the target of the message being sent
extern QBObject* QBerrordialogtarget;  // borrowed: while set, "errorDialog" goes here instead of
                                       // to QBerrorobject (lockErrorDialogs)
extern bool QBfreescripts;           // compiled scripts may be freed at an object's last close

// Moves.
extern QBMoves QBmoves;          // the objects being moved along paths
extern uint16_t QBmovespeed;     // moveSpeed: pixels per second of a move without a duration
extern uint16_t QBsyncrate;      // syncRate: milliseconds between steps of the moves
extern bool QBlockmoves;         // lockMoves: nothing moves
extern double QBmovelocktime;    // the last step while moves were locked; 0 when not locked

// Machine-stack guard.
extern bool QBcheckstack;            // the guard is active
extern const char* QBstackbase;      // an address on the machine stack taken at start-up;
                                     // null until then, and the guard waits for it
extern uint32_t QBrecursionlimit;    // recursionLimit: bytes of machine stack a message may use
extern uint32_t QBrecursioncap;      // the most recursionLimit may be: the machine stack there
                                     // is at start-up, less room for the last call

// Notes the machine stack at start-up (`base`, an address in the start-up frame):
// the guard measures from it, and recursionLimit is capped at what the stack holds.
void object_record_stack_base(const char* base);
// Services of the stacks and images (lookups by id, pattern pixmaps).
extern QBObjectServices* QBobjectservices;  // borrowed from the stack layer; null until it is installed

// The pattern cache.
extern QBPatternlist* QBpatterns;  // owned ring: one element per pattern image in use

// Colours that start-up takes from the system highlight colour.
extern QBColor QBaccentcolor;  // accentColor: the hilite default of buttons
extern QBColor QBhilitecolor;  // the hilite default of every other object

// Shared drawing statics, made once the display is open (object_init_statics).
inline constexpr uint16_t QB_APPEARANCE_COLOR_COUNT = 7;
extern QBColor QBappearancecolors[QB_APPEARANCE_COLOR_COUNT];  // the Appearance Manager look of buttons and scrollbars
extern QBDrawable* QBgraystipple;  // owned through the display: the 32 x 8 stipple of dimmed drawing

// Deletes both inserted-script rings, every move and the pattern cache, forgets the
// borrowed objects and resets the rest.
void reset_object_globals();
