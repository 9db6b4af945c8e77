/*
 * Gives each setting its start-up value and puts it back on request. The values stand twice, in
 * the definitions and in reset_expression_globals, so a change to one needs the same change in the
 * other. Owned texts go through reset_text and the two paint inks through reset_ink, which also
 * releases their pattern pixmaps. Code that kept one of these pointers must fetch it again after a
 * reset.
 */
#include "expressions/base/globals.h"

#include <cstddef>
#include <cstring>

#include "core/base/memory.h"
#include "core/display/globals.h"
#include "objects/base/patterns.h"

namespace {

// Black: the brush and the pen.
constexpr QBColor kStartInkColor{0, 0, 0, 0, QB_COLOR_ALL, 0};

// Takes the pointer by reference so that the global itself becomes null and a second reset can't
// free the same memory again. A text that no script has set reaches engine_delete as null.
void reset_text(char*& text, std::nullptr_t) {
  engine_delete(text);
  text = nullptr;
}

// The ink goes back to painting with pattern 136, not with black: a pattern id other than 0 means
// that the pattern paints.
void reset_ink(QBPaintInk& ink) {
  QBPatternlist::release(ink.pixmap);
  reset_text(ink.colorname, nullptr);
  ink.color = kStartInkColor;
  ink.pattern = QB_START_PAINT_PATTERN;
}

}  // namespace

uint16_t QBblinkrate = 600;
uint16_t QBrepeatrate = 50;
uint16_t QBrepeatdelay = 250;
uint16_t QBtypingrate = 100;
uint16_t QBeffectrate = 2000;
uint16_t QBextendkey = 5;
uint16_t QBuserlevel = 8;
bool QBlockcolormap = false;
bool QBprivatecolors = false;
bool QBdontusens = false;
bool QBdontuseqt = false;
bool QBdontuseqteffects = false;
bool QBlongwindowtitles = false;
bool QBblindtyping = true;
bool QBpowerkeys = true;
bool QBtextarrows = true;
bool QBraisemenus = true;
bool QBactivatepalettes = true;
bool QBproportionalthumbs = true;
bool QBsharedmemory = false;
bool QBvcsharedmemory = false;
bool QBbufferimages = false;
bool QBsystemfs = true;
bool QBsystemcs = true;
bool QBhideconsole = false;
double QBscreengamma = 2.2;
char* QBscripttextfont = nullptr;
uint16_t QBscripttextsize = 0;
uint16_t QBsoundchannel = 0;
QBRectangle QBwindowbounds = {};
uint16_t QBtracedelay = 500;
char* QBdialogdata = nullptr;
// Changes together with QBdialogdata: the data may hold NUL bytes, so strlen could stop short of
// its end.
uint32_t QBdialogdatalength = 0;
char* QBbackdrop = nullptr;
char* QBvcplayer = nullptr;
char* QBshellcommand = nullptr;
char* QBhcstat = nullptr;
char* QBfiletype = nullptr;
char* QBstackfiletype = nullptr;
char* QBhttpheaders = nullptr;
char* QBhttpproxy = nullptr;
uint16_t QBhttpproxyport = 80;
char* QBftpproxy = nullptr;
uint16_t QBftpproxyport = 80;
char* QBaccentcolorname = nullptr;
char* QBhilitecolorname = nullptr;
bool QBfilled = false;
bool QBmultiple = false;
uint16_t QBmultispace = 1;
uint16_t QBpolysides = 4;
uint16_t QBslices = 16;
uint32_t QBbrush = 108;
uint32_t QBeraser = 102;
uint32_t QBspray = 134;
uint16_t QBmagnification = 8;
bool QBroundends = false;
uint16_t QBlinesize = 0;
uint16_t QBstartangle = 0;
uint16_t QBarcangle = 360;
uint16_t QBroundradius = 15;
uint8_t* QBdashes = nullptr;
uint16_t QBndashes = 0;
// The initialisers go by position, so reordering the fields of QBPaintInk means reordering them
// here.
QBPaintInk QBbrushink{kStartInkColor, nullptr, QB_START_PAINT_PATTERN, nullptr};
QBPaintInk QBpenink{kStartInkColor, nullptr, QB_START_PAINT_PATTERN, nullptr};
uint16_t QBjpegquality = 100;
uint16_t QBpaintcompression = 6;
double QBrecordrate = 22.05;
uint16_t QBrecordchannels = 1;
uint16_t QBrecordsamplesize = 8;
char QBrecordcompression[5] = "raw ";
uint16_t QBrecordformat = 13;
char QBrecordinput[5] = "dflt";

QBRegexCache QBregexcache;

// Clearing the cache frees the compiled patterns, so no QBRegex from an earlier find may be in use
// when this runs.
void reset_expression_globals() {
  QBregexcache.clear();
  QBblinkrate = 600;
  QBrepeatrate = 50;
  QBrepeatdelay = 250;
  QBtypingrate = 100;
  QBeffectrate = 2000;
  QBextendkey = 5;
  QBuserlevel = 8;
  QBlockcolormap = false;
  QBprivatecolors = false;
  QBdontusens = false;
  QBdontuseqt = false;
  QBdontuseqteffects = false;
  QBlongwindowtitles = false;
  QBblindtyping = true;
  QBpowerkeys = true;
  QBtextarrows = true;
  QBraisemenus = true;
  QBactivatepalettes = true;
  QBproportionalthumbs = true;
  QBsharedmemory = false;
  QBvcsharedmemory = false;
  QBbufferimages = false;
  QBsystemfs = true;
  QBsystemcs = true;
  QBhideconsole = false;
  QBscreengamma = 2.2;
  reset_text(QBscripttextfont, nullptr);
  QBscripttextsize = 0;
  QBsoundchannel = 0;
  QBwindowbounds = QBRectangle{};
  QBtracedelay = 500;
  reset_text(QBdialogdata, nullptr);
  QBdialogdatalength = 0;
  reset_text(QBbackdrop, nullptr);
  // The pixmap belongs to the display's globals but is released here, so that the backdrop's text
  // and pattern go together.
  QBPatternlist::release(QBbackdroppattern);
  reset_text(QBvcplayer, nullptr);
  reset_text(QBshellcommand, nullptr);
  reset_text(QBhcstat, nullptr);
  reset_text(QBfiletype, nullptr);
  reset_text(QBstackfiletype, nullptr);
  reset_text(QBhttpheaders, nullptr);
  reset_text(QBhttpproxy, nullptr);
  QBhttpproxyport = 80;
  reset_text(QBftpproxy, nullptr);
  QBftpproxyport = 80;
  reset_text(QBaccentcolorname, nullptr);
  reset_text(QBhilitecolorname, nullptr);
  QBfilled = false;
  QBmultiple = false;
  QBmultispace = 1;
  QBpolysides = 4;
  QBslices = 16;
  QBbrush = 108;
  QBeraser = 102;
  QBspray = 134;
  QBmagnification = 8;
  QBroundends = false;
  QBlinesize = 0;
  QBstartangle = 0;
  QBarcangle = 360;
  QBroundradius = 15;
  // A uint8_t pointer can't bind to the char*& of reset_text, so the same two steps are written
  // out.
  engine_delete(QBdashes);
  QBdashes = nullptr;
  QBndashes = 0;
  reset_ink(QBbrushink);
  reset_ink(QBpenink);
  QBjpegquality = 100;
  QBpaintcompression = 6;
  QBrecordrate = 22.05;
  QBrecordchannels = 1;
  QBrecordsamplesize = 8;
  // Five bytes are the four characters, the space included, and the NUL; they fill the array
  // exactly.
  memcpy(QBrecordcompression, "raw ", 5);
  QBrecordformat = 13;
  memcpy(QBrecordinput, "dflt", 5);
}

