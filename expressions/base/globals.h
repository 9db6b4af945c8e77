// The engine settings that scripts read and set as global properties and that no
// layer below the expressions keeps: interface timings, the trace settings, the
// painting and recording settings, proxies and file types. The layers above read
// them; each starts at the engine's start-up value.
#pragma once

#include <cstdint>

struct QBDrawable;

#include "core/graphics/color.h"
#include "core/graphics/geometry.h"
#include "core/engine/globals.h"  // QBnopixmaps, QBpointerfocus: set by the command line too
#include "expressions/base/regexcache.h"

// Interface timings and switches.
extern uint16_t QBblinkrate;          // blinkRate: milliseconds between caret blinks
extern uint16_t QBrepeatrate;         // repeatRate: milliseconds between auto-repeats
extern uint16_t QBrepeatdelay;        // repeatDelay: milliseconds before the first repeat
extern uint16_t QBtypingrate;         // typingRate: milliseconds between typed characters
extern uint16_t QBeffectrate;         // effectRate: milliseconds of a visual effect
extern uint16_t QBextendkey;          // extendKey
extern uint16_t QBuserlevel;          // userLevel
extern bool QBlockcolormap;
extern bool QBprivatecolors;
extern bool QBdontusens;
extern bool QBdontuseqt;
extern bool QBdontuseqteffects;
extern bool QBlongwindowtitles;
extern bool QBblindtyping;
extern bool QBpowerkeys;
extern bool QBtextarrows;
extern bool QBraisemenus;
extern bool QBactivatepalettes;
extern bool QBproportionalthumbs;
extern bool QBsharedmemory;           // screenSharedMemory
extern bool QBvcsharedmemory;         // screenVCSharedMemory
extern bool QBbufferimages;           // bufferHiddenImages
extern bool QBsystemfs;               // systemFileSelector
extern bool QBsystemcs;               // systemColorSelector
extern bool QBhideconsole;            // hideConsoleWindows
extern double QBscreengamma;
extern char* QBscripttextfont;        // owned: scriptTextFont, null when none
extern uint16_t QBscripttextsize;     // scriptTextSize, 0 when none
extern uint16_t QBsoundchannel;
extern QBRectangle QBwindowbounds;    // windowBoundingRect

// The debugger's trace delay (the message path keeps the rest of its settings).
extern uint16_t QBtracedelay;

// dialogData: what a script hands to a dialog and gets back; null when empty.
extern char* QBdialogdata;            // owned: the dialog data, which may hold NUL bytes
extern uint32_t QBdialogdatalength;    // its length

// The backdrop behind the stack windows: its text (a colour or a pattern number),
// null when none; the pattern's pixmap is the display's QBbackdroppattern.
extern char* QBbackdrop;                // owned

// Texts; null until a script sets one (fileType then reads "ttxtTEXT", the serial
// control string its default).
extern char* QBvcplayer;              // owned: videoClipPlayer, null when none
extern char* QBshellcommand;          // owned
extern char* QBhcstat;                // owned: hcImportStat, the HyperCard import log
extern char* QBfiletype;              // owned: fileType
extern char* QBstackfiletype;         // owned: stackFileType
extern char* QBhttpheaders;           // owned: httpHeaders, null when none
extern char* QBhttpproxy;             // owned: the proxy host, null when none
extern uint16_t QBhttpproxyport;
extern char* QBftpproxy;              // owned: the ftp proxy host, null when none
extern uint16_t QBftpproxyport;

// Colours that are set by name or by value; the name is owned, null when none.
extern char* QBaccentcolorname;
extern char* QBhilitecolorname;

// Painting.
extern bool QBfilled;
extern bool QBmultiple;
extern uint16_t QBmultispace;
extern uint16_t QBpolysides;
extern uint16_t QBslices;
// The image ids of the brush, eraser and spray shapes (108, 102 and 134 at start).
extern uint32_t QBbrush;
extern uint32_t QBeraser;
extern uint32_t QBspray;
// The zoom of the magnified view (8).
extern uint16_t QBmagnification;
extern bool QBroundends;
extern uint16_t QBlinesize;           // 0 is read as 1
extern uint16_t QBstartangle;
extern uint16_t QBarcangle;
extern uint16_t QBroundradius;
extern uint8_t* QBdashes;             // owned: the dash lengths, null when none
extern uint16_t QBndashes;
// The brush and the pen paint with a colour or with a pattern image, whichever was
// set last.
struct QBPaintInk {
  QBColor color{};                 // the colour, allocated on the display once set
  char* colorname = nullptr;       // owned: the name the colour was set by, or null
  uint32_t pattern = 0;            // the pattern image's id; 0 while the colour paints
  QBDrawable* pixmap = nullptr;    // held from the pattern cache, or null
};
extern QBPaintInk QBbrushink;       // brushColor, brushPattern
extern QBPaintInk QBpenink;         // penColor, penPattern
inline constexpr uint32_t QB_START_PAINT_PATTERN = 136;
extern uint16_t QBjpegquality;
extern uint16_t QBpaintcompression;   // 4 gif, 5 jpeg, 6 rle, 7 png

// Recording.
extern double QBrecordrate;           // kilohertz
extern uint16_t QBrecordchannels;
extern uint16_t QBrecordsamplesize;
extern char QBrecordcompression[5];
extern uint16_t QBrecordformat;       // 13 aiff, 14 wave, 15 ulaw, 16 movie
extern char QBrecordinput[5];

// The compiled patterns of the pattern-matching functions; empty at start-up.
extern QBRegexCache QBregexcache;

// Puts every setting back to its start-up value and frees the owned texts.
void reset_expression_globals();

