// The engine state of the display layer. reset_display_globals puts it back to its
// start-up values.
#pragma once

#include <cstdint>

#include "core/display/font.h"

class QBDisplay;
struct QBDrawable;

extern QBDisplay* QBscreen;      // owned by start-up: the display (headless without a user interface)
extern QBDisplay* QBprinter;     // owned by start-up: the display that draws onto the printer
extern uint8_t QBmodifierstate;  // modifier keys of the last event: shift 1, control 2, alt 4, caps lock 0x80
extern bool QBnoui;              // no graphical user interface: the message box and errors go
                                 // to the standard streams
extern uint16_t QBlookandfeel;   // the look: 1 Appearance Manager, 2 Motif, 4 Macintosh, 5 Windows 95
// The pointer as the platform last reported it: the position in the window it is
// over, and the mouse buttons held (bit n - 1 for button n).
extern int16_t QBmousex;
extern int16_t QBmousey;
extern uint8_t QBbuttonstate;
// Where the last click happened, in the same coordinates (the clickLoc functions).
extern int16_t QBclickx;
extern int16_t QBclicky;
// doubleClickInterval (milliseconds) and doubleClickDelta (pixels): a press this soon
// and this near after the release that ended a double click is a double click too. A
// display whose system has its own interval takes it when it opens.
extern uint16_t QBdoubletime;
extern uint16_t QBdoubledelta;
// allowInterrupts: the abort key stops the running script. While it is false, or the
// default stack can't abort, the key only sets QBinterrupted, which the interrupt
// function reads and the end of the event clears.
extern bool QBallowinterrupts;
extern bool QBinterrupted;

// The pattern the backdrop shows while its text is a pattern number: held from the
// pattern cache by the backdrop property, which gives it back; null for none.
extern QBDrawable* QBbackdroppattern;

// The fonts made so far (the dispatcher's font list); cleared by the reset.
extern QBFontList QBfontlist;
// The platform's drawing display, made by start-up in place of the headless one unless
// -u asks for none; null where the platform has none. The display is owned by start-up.
extern QBDisplay* (*QBmakescreen)();
// The platform's printer, made by start-up beside the screen; null where the platform
// has none (QBprinter stays null). The printer is owned by start-up.
extern QBDisplay* (*QBmakeprinter)();

// Forgets the displays (start-up owns them) and resets the rest.
void reset_display_globals();
