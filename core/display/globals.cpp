/*
 * Defines the shared state of the display layer with its start-up values, and the one function
 * that restores them. The reset frees the fonts and the print page's font name, but drops the two
 * display pointers without deleting what they point to. QBmakescreen and QBmakeprinter keep their
 * values.
 */
#include "core/display/globals.h"

#include "core/base/memory.h"
#include "core/display/cursors.h"
#include "core/display/printpage.h"

namespace {

// Start-up values.
constexpr uint16_t kStartLookAndFeel = 5;
constexpr uint16_t kStartDoubleTime = 250;
constexpr uint16_t kStartDoubleDelta = 4;

}  // namespace

QBFontList QBfontlist;
QBDisplay* (*QBmakescreen)() = nullptr;
QBDisplay* (*QBmakeprinter)() = nullptr;
QBDisplay* QBscreen = nullptr;
QBDisplay* QBprinter = nullptr;
QBDrawable* QBbackdroppattern = nullptr;
uint8_t QBmodifierstate = 0;
bool QBnoui = false;
uint16_t QBlookandfeel = kStartLookAndFeel;
int16_t QBmousex = 0;
int16_t QBmousey = 0;
uint8_t QBbuttonstate = 0;
int16_t QBclickx = 0;
int16_t QBclicky = 0;
uint16_t QBdoubletime = kStartDoubleTime;
uint16_t QBdoubledelta = kStartDoubleDelta;
bool QBallowinterrupts = true;
bool QBinterrupted = false;

void (*QBlookchanged)(uint16_t before, uint16_t after) = nullptr;

void reset_display_globals() {
  // The fonts may belong to the display being forgotten.
  QBfontlist.clear();
  QBprintpage.resetSettings();
  // Needed after resetSettings, which clears the rotation without exchanging the paper's sides
  // back.
  QBprintpage.resetPaper();
  engine_delete(QBprintpage.textFont);
  // The destructor of QBprintpage frees textFont too, so a stale pointer here would be freed
  // twice.
  QBprintpage.textFont = nullptr;
  QBscreen = nullptr;
  QBprinter = nullptr;
  // The cursors are the forgotten display's.
  for (QBCursor& cursor : QBcursors) cursor = QBCursor::none;
  QBmodifierstate = 0;
  QBnoui = false;
  QBlookandfeel = kStartLookAndFeel;
  QBlookchanged = nullptr;
  QBmousex = 0;
  QBmousey = 0;
  QBbuttonstate = 0;
  QBclickx = 0;
  QBclicky = 0;
  QBdoubletime = kStartDoubleTime;
  QBdoubledelta = kStartDoubleDelta;
  QBallowinterrupts = true;
  QBinterrupted = false;
}
