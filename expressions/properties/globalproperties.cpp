/*
 * Reads and sets the script language's global properties by numeric id. global_property_get and
 * global_property_set try the print properties first, then tables and slot lookups that lead from
 * an id to a global, and last a switch for settings that need work of their own. A read leaves its
 * value in the exec point; a set takes the value from there, and converts and checks it before
 * storing. A few settings live in the exec point itself, so the same object carries both the value
 * and the handler's options. The helpers answer false on failure, which the two entry points turn
 * into kError.
 */
#include "expressions/properties/globalproperties.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/idtable.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/base/random.h"
#include "core/display/color_text.h"
#include "core/display/cursors.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/printpage.h"
#include "core/engine/globals.h"
#include "core/graphics/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/script/propertyids.h"
#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "expressions/base/globals.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_services.h"
#include "objects/base/tool_ids.h"
#include "objects/base/patterns.h"
#include "objects/base/textstyle.h"
#include "objects/control/globals.h"
#include "objects/control/control.h"
#include "objects/control/group.h"
#include "objects/control/paint_services.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_cursor.h"
#include "platform/globals.h"
#include "objects/stack/stacklist.h"
#include "objects/stack/tool.h"
#include "platform/files.h"
#include "platform/os.h"
#include "platform/globals.h"

namespace {

using EngineText = std::unique_ptr<char, void (*)(void*)>;

// Errors of the forms every setting shares.

// The look names by their codes.

// A read: the value goes into ep.

bool put_text(QBExecPoint& ep, const char* text, uint32_t length) {
  // The old value goes before the copy is made, so callers pass text that is held outside ep: a
  // global, a literal or a local buffer.
  ep.clear();
  return ep.copyString(text, length);
}
bool put_text(QBExecPoint& ep, const char* text) {
  // A null text reads as empty, so callers may hand on a global or a system result that is not
  // there.
  if (text == nullptr) text = "";
  return put_text(ep, text, static_cast<uint32_t>(strlen(text)));
}
bool put_bool(QBExecPoint& ep, bool value) {
  const QBString& text = value ? QBtruestring : QBfalsestring;
  return put_text(ep, text.sptr, text.length);
}
// Stores the number unformatted; its text is made later, when value_text or another user asks for
// it. It returns true so that it can be chained like the other put functions.
bool put_number(QBExecPoint& ep, double value) {
  ep.clear();
  ep.number = value;
  ep.kind = QB_VALUE_NUMBER;
  return true;
}
// Takes four integers for every format; a format with two conversions ignores the rest, for which
// callers pass 0. Four integers of at most 11 characters and three commas make 47, which fits the
// buffer.
bool put_format(QBExecPoint& ep, const char* format, int a, int b, int c, int d) {
  char text[64];
  const int n = snprintf(text, sizeof text, format, a, b, c, d);
  return put_text(ep, text, static_cast<uint32_t>(n));
}

// The value as a text (an array and nothing read as empty); false when memory ran out.
bool value_text(QBExecPoint& ep, QBString& text) {
  // The conversion happens inside ep, so a number value also has its text afterwards. A value of
  // kind QB_VALUE_BOTH has a text already and skips this.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  // The result is a pointer and a length, not a copy of the caller's own, which is why settings
  // that keep a text clone it.
  text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH ? ep.getString() : ""_qb;
  return true;
}

// Replaces an owned text by a copy of the value's text.
bool store_text(char*& slot, QBExecPoint& ep) {
  QBString text;
  if (!value_text(ep, text)) return false;
  // The copy is made before the old text is freed, so running out of memory leaves the setting as
  // it was.
  char* copy = util_clone_text(text);
  if (copy == nullptr) return false;
  engine_delete(slot);
  slot = copy;
  return true;
}

bool equal_nocase(const QBString& text, const char* word) {
  return util_equal_nocase(text, QBString::fromCString(word));
}

// A "host:port" proxy setting: empty clears it; without ":" the port is 80.
bool store_proxy(char*& host, uint16_t& port, QBExecPoint& ep, bool dropHttp) {
  QBString text;
  if (!value_text(ep, text)) return false;
  if (dropHttp && text.length >= 7 && util_equal_nocase(QBString(text.sptr, 7), "http://"_qb)) {
    text = QBString(text.sptr + 7, text.length - 7);
  }
  if (text.length == 0) {
    engine_delete(host);
    host = nullptr;
    port = 80;
    return true;
  }
  uint32_t colon = 0;
  while (colon < text.length && text.sptr[colon] != ':') ++colon;
  // A port that is missing, not a number or outside 0 to 65535 leaves 80 without an error:
  // "proxy:99999" is stored as host "proxy" with port 80.
  uint16_t number = 80;
  if (colon < text.length) {
    double value = 0;
    const QBString digits(text.sptr + colon + 1, text.length - colon - 1);
    if (util_strtonum(digits, value, false) && value >= 0 && value <= UINT16_MAX) {
      number = static_cast<uint16_t>(value);
    }
  }
  char* copy = util_clone_text(QBString(text.sptr, colon));
  if (copy == nullptr) return false;
  // Host and port change together, and not before the copy exists, so a failure keeps the earlier
  // pair.
  engine_delete(host);
  host = copy;
  port = number;
  return true;
}

bool put_proxy(QBExecPoint& ep, const char* host, uint16_t port) {
  // A null host is the state store_proxy leaves for "no proxy"; the port is then not shown.
  if (host == nullptr) return put_text(ep, "");
  // Holds just the colon and at most five digits; the host is appended apart from it, so its
  // length is not bound by this buffer.
  char text[32];
  const int n = snprintf(text, sizeof text, ":%u", static_cast<unsigned>(port));
  ep.clear();
  return ep.copyString(host, static_cast<uint32_t>(strlen(host))) &&
         ep.appendWithSeparator(QBString(text, static_cast<uint32_t>(n)), QB_SEPARATOR_NONE, false);
}

// Settings of one of the simple forms, by id.
struct BoolSetting {
  // The key by which kBoolTable finds the row.
  int32_t id;
  // Points at the global itself: a read takes the value through it and a set writes through it.
  bool* value;
};
// A setting kept in a 16-bit global that needs no more than a lower limit when it is set.
struct NumberSetting {
  int32_t id;
  uint16_t* value;
  // Handed to getUInt16, so that each setting reports a bad value under its own code.
  QBExecError error;
  uint16_t atLeast;  // smaller values are raised to it (0: no floor)
};

// One row here serves both reading and setting. Locking the colormap, the menus or the cursor also
// has an effect beyond the stored flag, which set_global adds after the store.
constexpr BoolSetting kBoolSettings[] = {
    {QB_P_LOCK_COLORMAP, &QBlockcolormap},
    {QB_P_LOCK_CURSOR, &QBlockcursor},
    {QB_P_LOCK_MENUS, &QBlockmenus},
    {QB_P_LOCK_MESSAGES, &QBlockmessages},
    {QB_P_LOCK_MOVES, &QBlockmoves},
    {QB_P_LOCK_RECENT, &QBlockrecent},
    {QB_P_TWELVE_HOUR_TIME, &QBtwelvetime},
    {QB_P_PRIVATE_COLORS, &QBprivatecolors},
    {QB_P_DONT_USE_NS, &QBdontusens},
    {QB_P_DONT_USE_QT, &QBdontuseqt},
    {QB_P_DONT_USE_QT_EFFECTS, &QBdontuseqteffects},
    {QB_P_LONG_WINDOW_TITLES, &QBlongwindowtitles},
    {QB_P_BLIND_TYPING, &QBblindtyping},
    {QB_P_POWER_KEYS, &QBpowerkeys},
    {QB_P_NAVIGATION_ARROWS, &QBnavigationarrows},
    {QB_P_TEXT_ARROWS, &QBtextarrows},
    {QB_P_SCREEN_NO_PIXMAPS, &QBnopixmaps},
    {QB_P_POINTER_FOCUS, &QBpointerfocus},
    {QB_P_LOW_RESOLUTION_TIMERS, &QBlowresolutiontimers},
    {QB_P_RAISE_MENUS, &QBraisemenus},
    {QB_P_ACTIVATE_PALETTES, &QBactivatepalettes},
    {QB_P_HIDE_PALETTES, &QBhidepalettes},
    {QB_P_RAISE_PALETTES, &QBraisepalettes},
    {QB_P_SCREEN_SHARED_MEMORY, &QBsharedmemory},
    {QB_P_SCREEN_VC_SHARED_MEMORY, &QBvcsharedmemory},
    {QB_P_TRACE_ABORT, &QBtraceabort},
    {QB_P_TRACE_RETURN, &QBtracereturn},
    {QB_P_BUFFER_HIDDEN_IMAGES, &QBbufferimages},
    {QB_P_ALLOW_INTERRUPTS, &QBallowinterrupts},
    {QB_P_EXPLICIT_VARIABLES, &QBexplicitvariables},
    {QB_P_SYSTEM_FILE_SELECTOR, &QBsystemfs},
    {QB_P_SYSTEM_COLOR_SELECTOR, &QBsystemcs},
    {QB_P_HIDE_CONSOLE_WINDOWS, &QBhideconsole},
    {QB_P_SHOW_INVISIBLES, &QBshowinvisibles},
    {QB_P_EMACS_KEY_BINDINGS, &QBemacskeybindings},
    {QB_P_RELAYER_GROUPED_CONTROLS, &QBrelayergroupedcontrols},
    {QB_P_SELECT_GROUPED_CONTROLS, &QBselectgroupedcontrols},
    {QB_P_CENTERED, &QBcentered},
    {QB_P_FILLED, &QBfilled},
    {QB_P_GRID, &QBgrid},
    {QB_P_MULTIPLE, &QBmultiple},
    {QB_P_ROUND_ENDS, &QBroundends},
};
// Built from the rows at compile time; find gives null for an id without a row, which callers use
// to go on to the next kind of setting.
constexpr QBIdTable kBoolTable(kBoolSettings);
const BoolSetting* find_bool(int32_t id) { return kBoolTable.find(id); }

// The blink, repeat and sync rates have a floor of 1, so setting 0 stores 1. The slices have a
// floor of 2, so 0 and 1 both store 2. The other rows take any 16-bit number.
constexpr NumberSetting kNumberSettings[] = {
    {QB_P_DRAG_SPEED, &QBdragspeed, QB_EE_DRAGSPEED_NOT_A_NUMBER, 0},
    {QB_P_MOVE_SPEED, &QBmovespeed, QB_EE_MOVESPEED_NOT_A_NUMBER, 0},
    {QB_P_BLINK_RATE, &QBblinkrate, QB_EE_BLINKRATE_NOT_A_NUMBER, 1},
    {QB_P_REPEAT_RATE, &QBrepeatrate, QB_EE_REPEATRATE_NOT_A_NUMBER, 1},
    {QB_P_REPEAT_DELAY, &QBrepeatdelay, QB_EE_REPEATDELAY_NOT_A_NUMBER, 0},
    {QB_P_TYPING_RATE, &QBtypingrate, QB_EE_TYPINGRATE_NOT_A_NUMBER, 0},
    {QB_P_SYNC_RATE, &QBsyncrate, QB_EE_SYNCRATE_NOT_A_NUMBER, 1},
    {QB_P_EFFECT_RATE, &QBeffectrate, QB_EE_EFFECTRATE_NOT_A_NUMBER, 0},
    {QB_P_DOUBLE_CLICK_INTERVAL, &QBdoubletime, QB_EE_DOUBLECLICKINTERVAL_NOT_A_NUMBER, 0},
    {QB_P_DOUBLE_CLICK_DELTA, &QBdoubledelta, QB_EE_DOUBLECLICKDELTA_NOT_A_NUMBER, 0},
    {QB_P_EXTEND_KEY, &QBextendkey, QB_EE_EXTENDKEY_NOT_A_NUMBER, 0},
    {QB_P_TRACE_DELAY, &QBtracedelay, QB_EE_TRACEDELAY_NOT_A_NUMBER, 0},
    {QB_P_SOUND_CHANNEL, &QBsoundchannel, QB_EE_GLOBAL_NOT_A_NUMBER, 0},
    {QB_P_GRID_SIZE, &QBgridsize, QB_EE_GRIDSIZE_NOT_A_NUMBER, 0},
    {QB_P_MULTI_SPACE, &QBmultispace, QB_EE_MULTISPACE_NOT_A_NUMBER, 0},
    {QB_P_SLICES, &QBslices, QB_EE_SLICES_NOT_A_NUMBER, 2},
    {QB_P_USER_LEVEL, &QBuserlevel, QB_EE_USERLEVEL_NOT_A_NUMBER, 0},
    {QB_P_TOOL_TIP_DELAY, &QBtooltipdelay, QB_EE_TOOLTIPDELAY_NOT_A_NUMBER, 0},
    {QB_P_ROUND_HEIGHT, &QBroundradius, QB_EE_ROUNDRADIUS_NOT_A_NUMBER, 0},
};
constexpr QBIdTable kNumberTable(kNumberSettings);
const NumberSetting* find_number(int32_t id) { return kNumberTable.find(id); }

// Settings whose reading is their global as it is, and whose setting takes more.
template <auto& Global>
bool put_number_of(QBExecPoint& ep) {
  // The global is a template argument, so each instance is a plain function that fits
  // Reading::put, and the global's own number type is converted to double here.
  return put_number(ep, Global);
}
template <auto& Global>
bool put_bool_of(QBExecPoint& ep) {
  return put_bool(ep, Global);
}
// Serves reads alone, unlike the two tables above.
struct Reading {
  int32_t id;
  bool (*put)(QBExecPoint& ep);
};
// Every id listed here also needs a case in set_global; without one a set would end in its default
// branch and be refused.
constexpr Reading kReadings[] = {
    {QB_P_LOCK_ERROR_DIALOGS, put_bool_of<QBlockerrors>},
    {QB_P_PROPORTIONAL_THUMBS, put_bool_of<QBproportionalthumbs>},
    {QB_P_SECURE_MODE, put_bool_of<QBnofiles>},
    {QB_P_IDLE_RATE, put_number_of<QBidleinterval>},
    {QB_P_RECURSION_LIMIT, put_number_of<QBrecursionlimit>},
    {QB_P_SCREEN_GAMMA, put_number_of<QBscreengamma>},
    {QB_P_RANDOM_SEED, put_number_of<QBrandomseed>},
    {QB_P_JPEG_QUALITY, put_number_of<QBjpegquality>},
    {QB_P_RECORD_RATE, put_number_of<QBrecordrate>},
    {QB_P_RECORD_CHANNELS, put_number_of<QBrecordchannels>},
    {QB_P_RECORD_SAMPLE_SIZE, put_number_of<QBrecordsamplesize>},
    {QB_P_BRUSH, put_number_of<QBbrush>},
    {QB_P_ERASER, put_number_of<QBeraser>},
    {QB_P_SPRAY, put_number_of<QBspray>},
    {QB_P_POLY_SIDES, put_number_of<QBpolysides>},
    {QB_P_START_ANGLE, put_number_of<QBstartangle>},
    {QB_P_ARC_ANGLE, put_number_of<QBarcangle>},
};
constexpr QBIdTable kReadingTable(kReadings);
const Reading* find_reading(int32_t id) { return kReadingTable.find(id); }

// The colour settings: the colour, the name it was set by.
bool color_slot(int32_t id, QBColor*& color, char**& name) {
  // Hands out addresses inside the globals, so that util_set_color can change them in place. For
  // any other id the two outputs are left untouched.
  switch (id) {
    case QB_P_ACCENT_COLOR: color = &QBaccentcolor; name = &QBaccentcolorname; return true;
    case QB_P_SELECTION_HANDLE_COLOR: color = &QBselectioncolor; name = &QBselectioncolorname; return true;
    case QB_P_LINK_COLOR: color = &QBdefaultlinkcolors.link; name = &QBdefaultlinkcolors.linkName; return true;
    case QB_P_LINK_HILITE_COLOR: color = &QBdefaultlinkcolors.hilite; name = &QBdefaultlinkcolors.hiliteName; return true;
    case QB_P_LINK_VISITED_COLOR: color = &QBdefaultlinkcolors.visited; name = &QBdefaultlinkcolors.visitedName; return true;
    case QB_P_HILITE_COLOR: color = &QBhilitecolor; name = &QBhilitecolorname; return true;
    default: return false;
  }
}

// The text settings that are stored as they are given.
char** text_slot(int32_t id) {
  // Gives the address of the owned pointer, not the text, because store_text has to free and
  // replace it. The pointer there may be null, which means the setting was not set.
  switch (id) {
    case QB_P_VIDEO_CLIP_PLAYER: return &QBvcplayer;
    case QB_P_SHELL_COMMAND: return &QBshellcommand;
    case QB_P_HC_IMPORT_STAT: return &QBhcstat;
    case QB_P_SCRIPT_TEXT_FONT: return &QBscripttextfont;
    case QB_P_FILE_TYPE: return &QBfiletype;
    case QB_P_STACK_FILE_TYPE: return &QBstackfiletype;
    case QB_P_SERIAL_CONTROL_STRING: return &QBserialcontrolstring;
    case QB_P_HTTP_HEADERS: return &QBhttpheaders;
    default: return nullptr;
  }
}

// The stack file type by the program's name: a "tav..." program writes its own type.
const char* stack_file_type_default() {
  // Only the last part of the program's path counts.
  const char* name = QBcmdname != nullptr ? QBcmdname : "";
  const char* slash = strrchr(name, '/');
  if (slash != nullptr) name = slash + 1;
  // The length is checked first so that three characters are there to compare. "/opt/Tavola" is
  // cut to "Tavola", whose first three letters match in any case.
  const bool tav = strlen(name) >= 3 && util_equal_nocase(QBString(name, 3), "tav"_qb);
  return tav ? "TaviTSTK" : "QLBXQSTK";
}

// Used by reads while the slot is null. A setting that was set to empty holds a text of length 0
// and reads as empty, not as this default.
const char* text_default(int32_t id) {
  switch (id) {
    case QB_P_FILE_TYPE: return "ttxtTEXT";
    case QB_P_STACK_FILE_TYPE: return stack_file_type_default();
    case QB_P_SERIAL_CONTROL_STRING: return kSerialControlDefault;
    default: return "";
  }
}

// The settings that read as a fixed text and ignore what is set.
const char* fixed_text(int32_t id) {
  // The result has a second use: set_global takes a non-null answer as the sign to accept a value
  // and drop it. An empty fixed text must therefore be "" and not null.
  switch (id) {
    case QB_P_STACK_FILES: case QB_P_FILL_BACK: case QB_P_PEN_BACK: case QB_P_TEXT_ALIGN: case QB_P_TEXT_FONT: case QB_P_TEXT_HEIGHT: case QB_P_TEXT_SIZE: case QB_P_TEXT_STYLE:
      return "";
    case QB_P_MULTI_EFFECT: case QB_P_ALLOW_FIELD_REDRAW:
      return "false";
    case QB_P_EDIT_MENUS: case QB_P_EDIT_SCRIPTS: case QB_P_ALLOW_KEY_IN_FIELD: case QB_P_REMAP_COLOR:
      return "true";
    default:
      return nullptr;
  }
}

// The names must stay the ones set_global compares with, or a value that was read could not be set
// again. Any code without a case reads as "Windows 95".
const char* look_name(uint16_t look) {
  switch (look) {
    case QB_LOOK_APPEARANCE_MANAGER: return "Appearance Manager";
    case QB_LOOK_MOTIF: return "Motif";
    case QB_LOOK_MACINTOSH: return "Macintosh";
    default: return "Windows 95";
  }
}

// The record rates the sound input offers, in kilohertz, and the boundaries between them.
double snap_record_rate(double rate) {
  static const double rates[] = {8, 11.025, 11.127, 22.05, 22.255, 32, 44.1, 48};
  // Each bound is the midpoint of two neighbouring rates, for example (8 + 11.025) / 2 = 9.5125,
  // so the nearest rate wins. A change to one array must be matched in the other.
  static const double bounds[] = {9.5125, 11.076, 16.5885, 22.1525, 27.1275, 38.05, 46.05};
  // Seven bounds part eight rates. 24 passes 22.1525, is below 27.1275 and gives 22.255; a rate
  // exactly on a bound goes to the higher neighbour. Anything from 46.05 up gives 48.
  for (int i = 0; i < 7; ++i) {
    if (rate < bounds[i]) return rates[i];
  }
  return rates[7];
}

// The machine stack in use below the start-up frame, in bytes.
uint32_t stack_in_use() {
  // Without a known base nothing counts as used, and the recursion limit then has no lower bound.
  if (QBstackbase == nullptr) return 0;
  // The address of a local variable marks the present depth of the stack.
  const char here = 0;
  const char* at = &here;
  // The distance is taken in whichever direction is positive, so the result does not depend on the
  // way the stack grows.
  const uint64_t used = at < QBstackbase ? static_cast<uint64_t>(QBstackbase - at)
                                         : static_cast<uint64_t>(at - QBstackbase);
  return used > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(used);
}

// Null for a null target and for a target that is not an object; the users that need an object
// then turn to the default stack.
QBObject* object_of(QBMessageTarget* target) { return dynamic_cast<QBObject*>(target); }

bool put_object_name(QBExecPoint& ep, const QBObject* object, uint16_t property) {
  // No object reads as an empty text and is not an error.
  if (object == nullptr) return put_text(ep, "");
  return object->names(property, ep);
}

// The stack of that name, seen from the default stack.
QBStack* find_stack(const QBString& name) {
  // The search starts from the default stack when there is one; otherwise the name is looked up
  // among the main stacks.
  auto* from = dynamic_cast<QBStack*>(QBdefaultstack);
  return from != nullptr ? from->findStackByName(name) : QBStack::findMainStackByName(name);
}

// Dash lengths: each part between commas a 16-bit number. Error 232 with the text.
bool set_dashes(QBExecPoint& ep, uint32_t line, uint32_t column) {
  QBString text;
  if (!value_text(ep, text)) return false;
  // One more than the number of commas: "4,2" has two parts. An empty text has none, which ends in
  // a null list and a count of 0, so it clears the dashes.
  uint32_t count = 0;
  if (text.length != 0) {
    count = 1;
    for (uint32_t i = 0; i < text.length; ++i) count += text.sptr[i] == ',';
  }
  // QBndashes holds 16 bits, so a longer list could not be counted there.
  if (count > UINT16_MAX) {
    QBexecerrors.add(QB_EE_BAD_NUMBERS, line, column, text);
    return false;
  }
  uint8_t* made = nullptr;
  if (count != 0) {
    // One byte for each dash. The new list is filled completely before the old one is freed, so a
    // bad part keeps the earlier dashes.
    made = static_cast<uint8_t*>(engine_malloc(count));
    if (made == nullptr) return false;
  }
  uint32_t start = 0;
  for (uint32_t n = 0; n < count; ++n) {
    uint32_t end = start;
    while (end < text.length && text.sptr[end] != ',') ++end;
    double value = 0;
    if (!util_strtonum(QBString(text.sptr + start, end - start), value, false) || value < 0 ||
        value > UINT16_MAX) {
      engine_delete(made);
      QBexecerrors.add(QB_EE_BAD_NUMBERS, line, column, text);
      return false;
    }
    // A dash longer than the drawing context takes is drawn at its longest.
    const double rounded = std::floor(value + 0.5);
    // 3.5 is stored as 4, and 300 as 255.
    made[n] = static_cast<uint8_t>(rounded > 255 ? 255 : rounded);
    // Steps over the comma. After the last part this lies beyond the text, but the count ends the
    // loop before it is used.
    start = end + 1;
  }
  engine_delete(QBdashes);
  QBdashes = made;
  QBndashes = static_cast<uint16_t>(count);
  return true;
}

// Gives the stored bytes, so dashes set as "300,2" read as "255,2".
bool put_dashes(QBExecPoint& ep) {
  ep.clear();
  for (uint16_t i = 0; i < QBndashes; ++i) {
    // The last argument marks the first item, which gets no comma before it.
    if (!ep.appendUInt16(QBdashes[i], QB_SEPARATOR_COMMA, i == 0)) return false;
  }
  return true;
}

bool put_libraries(QBExecPoint& ep) {
  ep.clear();
  bool first = true;
  // Runs from the last entry to the first. The test comes before the decrement, so a count of 0
  // ends the loop at once although the index is unsigned.
  for (uint16_t i = QBlibrarystackcount; i-- > 0;) {
    // Each name is made in a point of its own, since ep holds the list built so far.
    QBExecPoint name;
    // An entry that is empty or cannot give its name is passed over without clearing first, so no
    // stray line break opens the list.
    if (QBlibrarystacks[i] == nullptr || !QBlibrarystacks[i]->names(QB_SHORT_NAME, name)) continue;
    if (!ep.appendWithSeparator(name.getString(), QB_SEPARATOR_LF, first)) return false;
    first = false;
  }
  return true;
}

// The host and the program: "unknown" when the host has no name to give.
bool put_address(QBExecPoint& ep) {
  // The host name belongs to the caller; the holder frees it with engine_delete on every way out.
  EngineText host(os_host_name(), engine_delete);
  if (host == nullptr) return put_text(ep, "unknown");
  // The program is given as it was started, with its path if it has one, while
  // stack_file_type_default cuts the path off.
  const char* program = QBcmdname != nullptr ? QBcmdname : "";
  return put_text(ep, host.get()) && ep.appendWithSeparator(":"_qb, QB_SEPARATOR_NONE, false) &&
         ep.appendWithSeparator(QBString::fromCString(program), QB_SEPARATOR_NONE, false);
}

// A pattern number below 300 names one of the engine's own patterns, from 136 on.
uint32_t pattern_id(uint32_t number) { return number < 300 ? number + QB_START_PAINT_PATTERN : number; }

// The backdrop: "none" or "0" takes it away; a number shows that pattern; any other
// text is handed to the display as it is.
bool set_backdrop(QBExecPoint& ep, QBMessageTarget* me) {
  QBString text;
  if (!value_text(ep, text)) return false;
  // No backdrop compares as "none", the same word a read gives.
  const QBString current = QBString::fromCString(QBbackdrop != nullptr ? QBbackdrop : "none");
  // Setting the present value again, in any case of letters, returns before anything is released
  // or redrawn.
  if (util_equal_nocase(text, current)) return true;
  QBPatternlist::release(QBbackdroppattern);
  // Compared with the whole text, so "00" does not take the backdrop away but goes on as a pattern
  // number.
  if (equal_nocase(text, "none") || equal_nocase(text, "0")) {
    if (QBscreen != nullptr) QBscreen->destroyBackdrop();
    engine_delete(QBbackdrop);
    QBbackdrop = nullptr;
    return true;
  }
  char* copy = util_clone_text(text);
  if (copy == nullptr) return false;
  engine_delete(QBbackdrop);
  QBbackdrop = copy;
  double number = 0;
  // A text with a comma is not tried as a number. The upper limit keeps the conversion to 32 bits
  // within range. The number is rounded, so "4.6" asks for pattern 5, which pattern_id moves up by
  // QB_START_PAINT_PATTERN, while 400 stays 400.
  if (memchr(text.sptr, ',', text.length) == nullptr && util_strtonum(text, number, false) && number >= 0 &&
      number <= UINT32_MAX) {
    QBbackdroppattern = QBPatternlist::get(pattern_id(static_cast<uint32_t>(std::floor(number + 0.5))),
                                           object_of(me));
  }
  // The display gets the text in either case, also when it was a number and its pattern has been
  // fetched above.
  if (QBscreen != nullptr) QBscreen->createBackdrop(QBbackdrop);
  return true;
}

// brush, eraser, spray: the image of that id (below 136 a built-in one, 100 more) in
// the handler's stack gives the tool its shape.
bool set_tool_shape(uint16_t tool, uint32_t& stored, QBExecPoint& ep, QBMessageTarget* me, uint32_t line,
                   uint32_t column) {
  uint32_t id;
  if (!ep.getUInt32(id, line, column, QB_EE_BRUSH_NOT_A_NUMBER)) return false;
  // 8 becomes 108, the brush that global_paint_reset starts with; 136 stays 136. The id after the
  // shift is the one stored, so a read gives 108 and not 8.
  if (id < 136) id += 100;
  // The search starts from the handler's object, or from the default stack when the target is not
  // an object.
  QBObject* requester = object_of(me) != nullptr ? object_of(me) : QBdefaultstack;
  QBObject* image = QBobjectservices != nullptr ? QBobjectservices->findImageById(requester, id) : nullptr;
  // Null when no image was found or the object is not a control, so one test below covers these
  // failures and a shape the paint services refuse.
  auto* control = dynamic_cast<QBControl*>(image);
  if (control == nullptr || QBpaintservices == nullptr || !QBpaintservices->setToolShape(tool, control)) {
    QBexecerrors.addExec(QB_EE_BRUSH_NO_SHAPE, line, column);
    return false;
  }
  // Stored only after the tool has taken the shape, so a failed set leaves the id and the shape in
  // agreement.
  stored = id;
  return true;
}

// cursor, defaultCursor: a cursor of the table by its number, or above it an image of
// the handler's stack whose pixels become the cursor.
bool set_cursor(QBChosenCursor& chosen, QBExecPoint& ep, QBMessageTarget* me, uint32_t line, uint32_t column) {
  uint32_t number;
  if (!ep.getUInt32(number, line, column, QB_EE_CURSOR_NOT_A_NUMBER)) return false;
  // Stays none for a cursor of the table; util_choose_cursor then has the number alone to go by.
  QBCursor made = QBCursor::none;
  // From QB_CURSOR_COUNT on the number is an image id, so ids below the count cannot be used for
  // an image cursor.
  if (number >= QB_CURSOR_COUNT) {
    QBObject* requester = object_of(me) != nullptr ? object_of(me) : QBdefaultstack;
    QBObject* image = QBobjectservices != nullptr ? QBobjectservices->findImageById(requester, number) : nullptr;
    auto* control = dynamic_cast<QBControl*>(image);
    if (control != nullptr && QBpaintservices != nullptr) made = QBpaintservices->makeCursor(control);
    // A missing image, an object that is not a control, absent paint services and a failed
    // conversion all end here with the same error.
    if (made == QBCursor::none) {
      QBexecerrors.addExec(QB_EE_CURSOR_NO_IMAGE, line, column);
      return false;
    }
  }
  // Reached only with a usable choice; an error above keeps the earlier cursor. The refresh
  // follows so that it works with the new choice.
  util_choose_cursor(chosen, number, made);
  util_refresh_cursor(false);
  return true;
}

// brushColor, penColor: the colour replaces the ink's pattern.
bool set_ink_color(QBPaintInk& ink, QBExecPoint& ep, uint32_t line, uint32_t column) {
  // Done first, because a colour that is refused must leave the ink's pattern in place.
  if (!util_set_color(ink.color, ink.colorname, ep, line, column)) return false;
  QBPatternlist::release(ink.pixmap);
  // 0 means no pattern, and a read of the pattern then gives an empty text.
  ink.pattern = 0;
  return true;
}

// brushPattern, penPattern: the pattern image replaces the ink's colour or pattern.
bool set_ink_pattern(QBPaintInk& ink, QBExecPoint& ep, QBMessageTarget* me, uint32_t line, uint32_t column,
                    QBExecError notANumber, QBExecError noPattern) {
  uint32_t number;
  if (!ep.getUInt32(number, line, column, notANumber)) return false;
  const uint32_t id = pattern_id(number);
  // The new pattern is fetched before the old one is released, so a failure leaves the ink as it
  // was.
  QBDrawable* pixmap = QBPatternlist::get(id, object_of(me));
  if (pixmap == nullptr) {
    // The number was read from ep itself, so its text is taken from there again for the error.
    QBString text;
    if (!value_text(ep, text)) return false;
    QBexecerrors.add(noPattern, line, column, text);
    return false;
  }
  QBPatternlist::release(ink.pixmap);
  ink.pixmap = pixmap;
  // The id after pattern_id is stored, so a small number reads back moved up by
  // QB_START_PAINT_PATTERN. The ink's colour and its name are not changed here, and a read of the
  // colour still gives them.
  ink.pattern = id;
  return true;
}

// The value (with error 618 for a text that is no number) as a 16-bit number.
bool read_u16(QBExecPoint& ep, uint16_t& value, uint32_t line, uint32_t column, QBExecError code) {
  // The error recorded is the code the caller passes, so each setting can name itself.
  return ep.getUInt16(value, line, column, code);
}

// The ink paints with the colour of the level in every component, without a pattern.
void reset_paint_ink(QBPaintInk& ink, uint16_t level) {
  QBPatternlist::release(ink.pixmap);
  ink.pattern = 0;
  // A read hands the name to util_format_color beside the colour, so an old name must not outlive
  // the colour it stood for.
  engine_delete(ink.colorname);
  ink.colorname = nullptr;
  // Equal components give a grey: level 0 is black and 0xFFFF is white.
  QBColor color{0, level, level, level, QB_COLOR_ALL, 0};
  if (QBscreen != nullptr) {
    // The old colour is given back to the display before the new one is requested. Without a
    // display the colour is merely recorded.
    QBscreen->freeColor(ink.color);
    QBscreen->allocColor(color, false);
  }
  ink.color = color;
}

}  // namespace

// Writes the start values straight into the globals, without the checks and conversions of
// set_global, so each must already be in its stored form. The dashes and the two angles are not
// among them and keep their values.
void global_paint_reset() {
  QBgridsize = 8;
  QBcentered = false;
  QBfilled = false;
  QBgrid = false;
  QBlinesize = 0;  // read as 1
  QBmultiple = false;
  QBmultispace = 1;
  QBpolysides = 4;
  QBroundends = false;
  QBslices = 16;
  // Ids as set_tool_shape stores them, after its shift by 100: a script would get these three with
  // 8, 2 and 31.
  QBbrush = 108;
  QBeraser = 102;
  QBspray = 131;
  QBmagnification = 8;
  // The shapes are reset with the ids, so that the tools paint with what a read reports.
  if (QBpaintservices != nullptr) QBpaintservices->resetToolShapes();
  // The pen starts black and the brush white.
  reset_paint_ink(QBpenink, 0);
  reset_paint_ink(QBbrushink, 0xFFFF);
}

namespace {

// Relies on the print ids lying in one unbroken range. Any id inside it goes to the two print
// functions, where one without a case is treated as a text attribute.
bool is_print_property(int32_t id) { return id >= QB_P_PRINT_CARD_BORDERS && id <= QB_P_PRINT_TEXT_STYLE; }

// The text attributes of printed text, in the words of the objects' own.
uint16_t text_property_of(int32_t id) {
  // The font, size and other attributes share one formatter and one parser with the objects, which
  // know them by these ids. The default stands for the text style.
  switch (id) {
    case QB_P_PRINT_TEXT_ALIGN: return QB_PROP_TEXT_ALIGN;
    case QB_P_PRINT_TEXT_FONT: return QB_PROP_TEXT_FONT;
    case QB_P_PRINT_TEXT_HEIGHT: return QB_PROP_TEXT_HEIGHT;
    case QB_P_PRINT_TEXT_SIZE: return QB_PROP_TEXT_SIZE;
    default: return QB_PROP_TEXT_STYLE;
  }
}

bool print_property_get(int32_t id, QBExecPoint& ep) {
  QBPrintPage& page = QBprintpage;
  switch (id) {
    case QB_P_PRINT_CARD_BORDERS: return put_bool(ep, page.cardBorders);
    case QB_P_PRINT_COLORS: return put_bool(ep, page.colors);
    case QB_P_PRINT_ROTATED: return put_bool(ep, page.isRotated());
    case QB_P_PRINT_ROWS_FIRST: return put_bool(ep, page.rowsFirst);
    // Both read as empty, and print_property_set accepts any value for them without storing it.
    case QB_P_PRINT_COMMAND: case QB_P_PRINT_FONT_TABLE: return put_text(ep, "");
    case QB_P_PRINT_GUTTERS: return put_format(ep, "%d,%d", page.gutterHorizontal, page.gutterVertical, 0, 0);
    case QB_P_PRINT_MARGINS:
      return put_format(ep, "%d,%d,%d,%d", page.marginLeft, page.marginTop, page.marginRight, page.marginBottom);
    case QB_P_PRINT_PAPER_SIZE: return put_format(ep, "%d,%d", page.paperWidth, page.paperHeight, 0, 0);
    case QB_P_PRINT_SCALE: return put_number(ep, page.scale);
    default:
      ep.clear();
      // Gets all the text attributes; the id chosen by text_property_of decides which one is
      // written.
      return textattr_format(text_property_of(id), ep, page.textAlign, page.textFont, page.textHeight, page.textSize,
                             page.textStyle);
  }
}

// The numbers of a print property's text, each 0 to 32767; false for any other text.
bool print_numbers(const QBString& text, uint16_t* values, int count) {
  // The parsers give signed 16-bit numbers, which is where the upper limit of 32767 comes from.
  int16_t a = 0, b = 0, c = 0, d = 0;
  const bool parsed = count == 2 ? util_parse_point(text, a, b) : util_parse_rect(text, a, b, c, d);
  // A pair leaves c and d at 0, so the same test serves two numbers and four.
  if (!parsed || a < 0 || b < 0 || c < 0 || d < 0) return false;
  const int16_t read[4] = {a, b, c, d};
  // Nothing is written unless every number passed, so the page keeps its old values on a refusal.
  // The array must have room for count numbers.
  for (int i = 0; i < count; ++i) values[i] = static_cast<uint16_t>(read[i]);
  return true;
}

bool print_property_set(int32_t id, QBExecPoint& ep, uint32_t line, uint32_t column) {
  QBPrintPage& page = QBprintpage;
  QBString text;
  if (!value_text(ep, text)) return false;
  // Every refusal of a print property carries the same code and the text that was given.
  const auto refuse = [&]() {
    QBexecerrors.add(QB_EE_PRINT_PROPERTY_BAD, line, column, text);
    return false;
  };
  switch (id) {
    case QB_P_PRINT_CARD_BORDERS: case QB_P_PRINT_COLORS: case QB_P_PRINT_ROTATED: case QB_P_PRINT_ROWS_FIRST: {
      bool value;
      // Compared here and not read with getBoolean, so that a wrong word ends in the print error
      // with its text.
      if (equal_nocase(text, "true")) {
        value = true;
      } else if (equal_nocase(text, "false")) {
        value = false;
      } else {
        return refuse();
      }
      if (id == QB_P_PRINT_CARD_BORDERS) page.cardBorders = value;
      if (id == QB_P_PRINT_COLORS) page.colors = value;
      if (id == QB_P_PRINT_ROWS_FIRST) page.rowsFirst = value;
      // Goes through a method, while the other three are plain flags.
      if (id == QB_P_PRINT_ROTATED) page.setRotated(value);
      return true;
    }
    case QB_P_PRINT_COMMAND: case QB_P_PRINT_FONT_TABLE: return true;
    case QB_P_PRINT_GUTTERS: {
      uint16_t values[2];
      if (!print_numbers(text, values, 2)) return refuse();
      page.gutterHorizontal = values[0];
      page.gutterVertical = values[1];
      return true;
    }
    case QB_P_PRINT_MARGINS: {
      uint16_t values[4];
      if (!print_numbers(text, values, 4)) return refuse();
      page.marginLeft = values[0];
      page.marginTop = values[1];
      page.marginRight = values[2];
      page.marginBottom = values[3];
      return true;
    }
    case QB_P_PRINT_PAPER_SIZE: {
      uint16_t values[2];
      if (!print_numbers(text, values, 2)) return refuse();
      page.paperWidth = values[0];
      page.paperHeight = values[1];
      // The pair is stored as given and then handed to swapPaperSize when the page is rotated, so
      // a size is given for the unrotated page.
      if (page.isRotated()) page.swapPaperSize();
      return true;
    }
    case QB_P_PRINT_SCALE: {
      double scale;
      // The scale must lie above 0 and be at most 1000. The negated comparison also refuses a
      // value that is not a number, which "scale <= 0" would let through.
      if (!util_strtonum(text, scale, false) || !(scale > 0) || scale > 1000) return refuse();
      page.scale = scale;
      return true;
    }
    default: {
      // The parser works on a local for the alignment, and the page gets the result only after a
      // successful parse.
      uint32_t align = page.textAlign;
      char* font = page.textFont;
      // While the parser runs, the font text is held by the local alone, so the page does not
      // point at a text the parser may replace.
      page.textFont = nullptr;
      const bool parsed =
          textattr_parse(text_property_of(id), text, align, font, page.textHeight, page.textSize, page.textStyle);
      // Put back before the result is tested; otherwise a refused value would lose the page's
      // font.
      page.textFont = font;
      if (!parsed) {
        QBexecerrors.add(QB_EE_PRINT_PROPERTY_BAD, line, column, text);
        return false;
      }
      page.textAlign = align;
      return true;
    }
  }
}

}  // namespace

// Answers from the first group that knows the id, so a setting belongs in one group only. Those
// with a plain global behind them are handled by the lookups, the rest by the switch.
QBEvalStatus global_property_get(int32_t id, QBExecPoint& ep, QBMessageTarget* me, uint32_t line, uint32_t column) {
  if (is_print_property(id)) return print_property_get(id, ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
  (void)me;
  bool ok = true;
  QBColor* color = nullptr;
  char** name = nullptr;
  if (const BoolSetting* setting = find_bool(id)) {
    ok = put_bool(ep, *setting->value);
  } else if (const NumberSetting* number = find_number(id)) {
    ok = put_number(ep, *number->value);
  } else if (id == QB_P_DIALOG_DATA) {
    // The dialogs' requests part their fields with NUL bytes.
    ok = put_text(ep, QBdialogdata != nullptr ? QBdialogdata : "", QBdialogdatalength);
  } else if (char** slot = text_slot(id)) {
    // The default is chosen only while the slot is null.
    ok = put_text(ep, *slot != nullptr ? *slot : text_default(id));
  } else if (const char* text = fixed_text(id)) {
    ok = put_text(ep, text);
  } else if (color_slot(id, color, name)) {
    // Cleared first because the colour formatter is given ep to write into, as in the ink colours
    // below.
    ep.clear();
    ok = util_format_color(ep, *name, *color);
  } else if (const Reading* reading = find_reading(id)) {
    ok = reading->put(ep);
  } else {
    switch (id) {
      // The settings of the running handler's exec point.
      case QB_P_CASE_SENSITIVE: ok = put_bool(ep, ep.caseSensitive); break;
      case QB_P_CENTURY_CUTOFF: ok = put_number(ep, ep.centuryCutoff); break;
      case QB_P_CONVERT_OCTALS: ok = put_bool(ep, ep.convertOctals); break;
      case QB_P_ITEM_DELIMITER: case QB_P_COLUMN_DELIMITER: case QB_P_LINE_DELIMITER: {
        // Copied into a local because put_text clears ep, which holds the delimiter, before it
        // copies the character.
        const char delimiter = id == QB_P_ITEM_DELIMITER ? ep.itemDelimiter : id == QB_P_COLUMN_DELIMITER ? ep.columnDelimiter : ep.lineDelimiter;
        ok = put_text(ep, &delimiter, 1);
        break;
      }
      case QB_P_NUMBER_FORMAT: {
        // The three parts are taken out before ep is cleared for the result, since source and
        // target are the same exec point.
        const uint16_t width = ep.numberFormatWidth;
        const uint16_t decimals = ep.numberFormatDecimals;
        const uint16_t forced = ep.numberFormatForced;
        ep.clear();
        ok = util_format_number_format(ep, width, decimals, forced);
        break;
      }
      case QB_P_WHOLE_MATCHES: ok = put_bool(ep, ep.wholeMatches); break;
      case QB_P_USE_SYSTEM_DATE: ok = put_bool(ep, ep.useSystemDate); break;
      case QB_P_EDIT_BACKGROUND:
        // This property belongs to a stack, so without a default stack the read is refused. With
        // one, the stack's own status is returned as it is.
        if (QBdefaultstack == nullptr) {
          QBexecerrors.addExec(QB_EE_PROPERTY_GET_REFUSED, line, column);
          return QBEvalStatus::kError;
        }
        ep.clear();
        return QBdefaultstack->getProperty(0, static_cast<uint16_t>(id), ep, QBString(), false);
      case QB_P_DEFAULT_STACK: ok = put_object_name(ep, QBdefaultstack, QB_NAME); break;
      case QB_P_TRACE_STACK: ok = put_object_name(ep, QBtracestack, QB_NAME); break;
      // The lock is a count, and any depth of nesting reads as true.
      case QB_P_LOCK_SCREEN: ok = put_bool(ep, QBlockscreen != 0); break;
      case QB_P_BEEP_LOUDNESS: case QB_P_BEEP_PITCH: case QB_P_BEEP_DURATION:
        // Without a display the result is an empty value and the read still succeeds.
        ep.clear();
        if (QBscreen != nullptr) QBscreen->getProperty(static_cast<uint16_t>(id), ep);
        break;
      case QB_P_DEFAULT_FOLDER: {
        EngineText folder(os_get_current_folder(), engine_delete);
        // A folder the system cannot name is null here and reads as empty.
        ok = put_text(ep, folder.get());
        break;
      }
      // The interval is kept in milliseconds and a tick is a sixtieth of a second: 200 gives 200 *
      // 60 / 1000 = 12. The division drops any remainder.
      case QB_P_IDLE_TICKS: ok = put_number(ep, static_cast<double>(QBidleinterval * 60u / 1000u)); break;
      case QB_P_SCRIPT_TEXT_SIZE:
        // 0 stands for a size that is not set.
        ok = QBscripttextsize == 0 ? put_text(ep, "") : put_number(ep, QBscripttextsize);
        break;
      case QB_P_LOOK_AND_FEEL: ok = put_text(ep, look_name(QBlookandfeel)); break;
      case QB_P_SCREEN_MOUSE_LOC: {
        int16_t x = 0, y = 0;
        if (QBscreen != nullptr) QBscreen->queryMouse(x, y);
        ok = put_format(ep, "%d,%d", x, y, 0, 0);
        break;
      }
      case QB_P_UMASK: {
        // The mask can be learned only by setting another one, so it is set to 0 and put back by
        // the next call. The two calls belong together.
        const uint32_t mask = os_set_umask(0);
        os_set_umask(mask);
        ok = put_number(ep, mask);
        break;
      }
      case QB_P_BUFFER_MODE: {
        // Without a display the depth counts as 24, which reads as "millions", as does any depth
        // not listed, such as 32.
        const uint16_t depth = QBscreen != nullptr ? QBscreen->getDepth() : 24;
        const char* mode = depth == 1 ? "bw" : depth == 2 ? "4" : depth == 4 ? "16" : depth == 8 ? "256"
                           : depth == 16 ? "thousands" : "millions";
        ok = put_text(ep, mode);
        break;
      }
      // Only a display with a depth of 1 or less reads as false; having no display counts as
      // colour.
      case QB_P_COLOR_WORLD: ok = put_bool(ep, QBscreen == nullptr || QBscreen->getDepth() > 1); break;
      // All three names share one stored size, in which 0 stands for 1.
      case QB_P_PEN_WIDTH: case QB_P_PEN_HEIGHT: case QB_P_LINE_SIZE: ok = put_number(ep, QBlinesize == 0 ? 1 : QBlinesize); break;
      case QB_P_FTP_PROXY: ok = put_proxy(ep, QBftpproxy, QBftpproxyport); break;
      case QB_P_HTTP_PROXY: ok = put_proxy(ep, QBhttpproxy, QBhttpproxyport); break;
      // Kept in seconds and given in milliseconds, the reverse of the conversion in set_global.
      case QB_P_SOCKET_TIMEOUT_INTERVAL: ok = put_number(ep, QBsockettimeout * 1000.0); break;
      case QB_P_DEFAULT_MENUBAR: ok = put_object_name(ep, QBdefaultmenubar, QB_LONG_NAME); break;
      case QB_P_PAINT_COMPRESSION:
        // The codes must match those set_global stores; it uses 6 for "rle", which falls to the
        // last branch here.
        ok = put_text(ep, QBpaintcompression == 4 ? "gif" : QBpaintcompression == 5 ? "jpeg"
                          : QBpaintcompression == 7 ? "png" : "rle");
        break;
      case QB_P_SELECTION_MODE: ok = put_text(ep, QBselectionintersect ? "intersect" : "surround"); break;
      case QB_P_WINDOW_BOUNDING_RECT:
        // Kept as a position and a size but shown as left, top, right and bottom: 10,20 with a
        // size of 300 by 200 reads as "10,20,310,220".
        ok = put_format(ep, "%d,%d,%d,%d", QBwindowbounds.x, QBwindowbounds.y,
                        QBwindowbounds.x + QBwindowbounds.width, QBwindowbounds.y + QBwindowbounds.height);
        break;
      case QB_P_UNDERLINE_LINKS: ok = put_bool(ep, QBdefaultlinkcolors.underline != 0); break;
      case QB_P_RECORD_COMPRESSION: ok = put_text(ep, QBrecordcompression); break;
      case QB_P_RECORD_FORMAT:
        ok = put_text(ep, QBrecordformat == 13 ? "aiff" : QBrecordformat == 14 ? "wave"
                          : QBrecordformat == 15 ? "ulaw" : "movie");
        break;
      case QB_P_RECORD_INPUT: ok = put_text(ep, QBrecordinput); break;
      case QB_P_STACKS_IN_USE: ok = put_libraries(ep); break;
      case QB_P_COLOR_MAP:
        if (QBscreen == nullptr) {
          ok = put_text(ep, "");
          break;
        }
        ok = QBscreen->getColormap(ep);
        break;
      case QB_P_BACKDROP: ok = put_text(ep, QBbackdrop != nullptr ? QBbackdrop : "none"); break;
      case QB_P_ADDRESS: ok = put_address(ep); break;
      case QB_P_BRUSH_COLOR: case QB_P_PEN_COLOR: {
        const QBPaintInk& ink = id == QB_P_BRUSH_COLOR ? QBbrushink : QBpenink;
        ep.clear();
        ok = util_format_color(ep, ink.colorname, ink.color);
        break;
      }
      case QB_P_BRUSH_PATTERN: case QB_P_PEN_PATTERN: {
        const QBPaintInk& ink = id == QB_P_BRUSH_PATTERN ? QBbrushink : QBpenink;
        // An ink without a pattern reads as empty, not as 0.
        ok = ink.pattern == 0 ? put_text(ep, "") : put_number(ep, ink.pattern);
        break;
      }
      case QB_P_TOOL: {
        const char* tool = util_tool_name(QBtool);
        ok = put_text(ep, tool) && ep.appendWithSeparator(" tool"_qb, QB_SEPARATOR_NONE, false);
        break;
      }
      case QB_P_CURSOR: case QB_P_DEFAULT_CURSOR: {
        const QBChosenCursor& chosen = id == QB_P_CURSOR ? QBscriptcursor : QBdefaultcursor;
        // The flag is needed because 0 is a number a script can choose; without a choice the
        // result is empty.
        ok = chosen.chosen ? put_number(ep, chosen.number) : put_text(ep, "");
        break;
      }
      // Reads as "true" whatever was set, because the set checks the value without storing it.
      case QB_P_USER_MODIFY: ok = put_text(ep, "true"); break;
      case QB_P_RECENT_CARDS: ep.clear(); ok = QBrecentcards.getRecentCards(nullptr, ep); break;
      case QB_P_RECENT_NAMES: ep.clear(); ok = QBrecentcards.getRecentNames(nullptr, ep); break;
      case QB_P_MENUBAR: ok = put_object_name(ep, QBmenubar, QB_LONG_NAME); break;
      case QB_P_DASHES: ok = put_dashes(ep); break;
      default:
        // Reached by an id that none of the lookups nor a case above knows.
        QBexecerrors.addExec(QB_EE_PROPERTY_GET_REFUSED, line, column);
        return QBEvalStatus::kError;
    }
  }
  // A helper that failed returns just false, and no further error is added here.
  return ok ? QBEvalStatus::kOk : QBEvalStatus::kError;
}

namespace {

// Carries out a set for global_property_set. A value is read into a local and checked before the
// global changes, so a refused value mostly leaves the setting alone; false tells the caller that
// it was refused.
bool set_global(int32_t id, QBExecPoint& ep, QBMessageTarget* me, uint32_t line, uint32_t column) {
  if (is_print_property(id)) return print_property_set(id, ep, line, column);
  if (const BoolSetting* setting = find_bool(id)) {
    bool value;
    if (!ep.getBoolean(value, line, column, QB_EE_GLOBAL_NOT_A_BOOLEAN)) return false;
    *setting->value = value;
    // This and the menu rebuild come after the store because neither call is told the new value.
    // The menu bar is rebuilt both on locking and on unlocking.
    if (id == QB_P_LOCK_COLORMAP && QBscreen != nullptr) QBscreen->updateColormapLock();
    if (id == QB_P_LOCK_MENUS) QBStack::rebuildMenubar();
    // Unlocking alone needs this.
    if (id == QB_P_LOCK_CURSOR && !value) {
      // The handler's stack shows its cursor again.
      QBObject* object = object_of(me) != nullptr ? object_of(me) : QBdefaultstack;
      if (auto* stack = dynamic_cast<QBStack*>(object != nullptr ? object->getStack() : nullptr)) stack->resetCursor(false);
    }
    return true;
  }
  if (const NumberSetting* setting = find_number(id)) {
    uint16_t value;
    if (!read_u16(ep, value, line, column, setting->error)) return false;
    // Applies the floor of the row: 0 becomes 1 for a floor of 1, and 0 or 1 becomes 2 for a floor
    // of 2.
    if (setting->atLeast == 1 && value < 2) value = 1;
    if (setting->atLeast == 2 && value < 2) value = 2;
    *setting->value = value;
    return true;
  }
  // Kept apart from the other text settings because its length has to be stored too: the text can
  // contain NUL bytes, and a read by strlen would stop at the first.
  if (id == QB_P_DIALOG_DATA) {
    QBString text;
    if (!value_text(ep, text)) return false;
    char* copy = util_clone_text(text);
    if (copy == nullptr) return false;
    engine_delete(QBdialogdata);
    QBdialogdata = copy;
    QBdialogdatalength = text.length;
    return true;
  }
  if (char** slot = text_slot(id)) return store_text(*slot, ep);
  // Accepted without looking at the value, so that scripts setting these carry on.
  if (fixed_text(id) != nullptr) return true;
  QBColor* color = nullptr;
  char** name = nullptr;
  if (color_slot(id, color, name)) {
    return util_set_color(*color, *name, ep, line, column);
  }
  switch (id) {
    case QB_P_CASE_SENSITIVE: case QB_P_CONVERT_OCTALS: case QB_P_WHOLE_MATCHES: case QB_P_USE_SYSTEM_DATE: {
      bool value;
      if (!ep.getBoolean(value, line, column, QB_EE_GLOBAL_NOT_A_BOOLEAN)) return false;
      // These four are stored in ep, so they apply to whoever runs with this exec point and not to
      // the whole program. The reference picks the flag after the value has been checked.
      bool& flag = id == QB_P_CASE_SENSITIVE ? ep.caseSensitive : id == QB_P_CONVERT_OCTALS ? ep.convertOctals : id == QB_P_WHOLE_MATCHES ? ep.wholeMatches
                                                                                 : ep.useSystemDate;
      flag = value;
      // The formats are loaded when the setting is turned on, also when it was on before.
      if (id == QB_P_USE_SYSTEM_DATE && value) QBDate::loadSystemFormats();
      return true;
    }
    case QB_P_CENTURY_CUTOFF: {
      uint16_t value;
      if (!read_u16(ep, value, line, column, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER)) return false;
      ep.centuryCutoff = value;
      return true;
    }
    case QB_P_ITEM_DELIMITER: case QB_P_COLUMN_DELIMITER: case QB_P_LINE_DELIMITER: {
      QBString text;
      if (!value_text(ep, text)) return false;
      // A delimiter is one character; an empty one is refused (the set command
      // reports it with the value).
      if (text.length == 0) return false;
      char& delimiter = id == QB_P_ITEM_DELIMITER ? ep.itemDelimiter : id == QB_P_COLUMN_DELIMITER ? ep.columnDelimiter : ep.lineDelimiter;
      // Only the first character counts: "ab" sets "a".
      delimiter = text.sptr[0];
      return true;
    }
    case QB_P_NUMBER_FORMAT: {
      QBString text;
      if (!value_text(ep, text)) return false;
      // setNumberFormat takes the format from ep and gets no argument; the call of value_text
      // above is there to turn a number value into text inside ep first.
      return ep.setNumberFormat();
    }
    case QB_P_EDIT_BACKGROUND:
      if (QBdefaultstack == nullptr) {
        QBexecerrors.addExec(QB_EE_PROPERTY_NO_OBJECT, line, column);
        return false;
      }
      return QBdefaultstack->setProperty(0, static_cast<uint16_t>(id), ep, QBString(), QBString(), false) ==
             QBEvalStatus::kOk;
    case QB_P_DEFAULT_STACK: case QB_P_TRACE_STACK: {
      QBString text;
      if (!value_text(ep, text)) return false;
      // An empty name turns tracing off. For the default stack it is looked up like any other
      // name.
      if (id == QB_P_TRACE_STACK && text.length == 0) {
        QBtracestack = nullptr;
        return true;
      }
      QBStack* found = find_stack(text);
      if (found == nullptr) {
        QBexecerrors.add(id == QB_P_DEFAULT_STACK ? QB_EE_DEFAULTSTACK_NO_STACK : QB_EE_TRACESTACK_NO_STACK, line, column, text);
        return false;
      }
      if (id == QB_P_TRACE_STACK) {
        QBtracestack = found;
      } else {
        // Both globals are moved together to the stack that was found.
        QBdefaultstack = found;
        QBstaticdefaultstack = found;
      }
      return true;
    }
    case QB_P_DEFAULT_MENUBAR: {
      QBString text;
      if (!value_text(ep, text)) return false;
      // The group is sought in the default stack alone. Having no default stack ends in the same
      // error as an unknown name.
      auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
      QBGroup* group = stack != nullptr ? dynamic_cast<QBGroup*>(stack->getObjectByName(QB_TYPE_GROUP, text)) : nullptr;
      if (group == nullptr) {
        QBexecerrors.add(QB_EE_DEFAULTMENUBAR_NO_GROUP, line, column, text);
        return false;
      }
      QBdefaultmenubar = group;
      // Rebuilt after the store, since the call takes no group and must find the new one itself.
      QBStack::rebuildMenubar();
      return true;
    }
    case QB_P_LOCK_ERROR_DIALOGS: {
      bool value;
      if (!ep.getBoolean(value, line, column, QB_EE_GLOBAL_NOT_A_BOOLEAN)) return false;
      QBlockerrors = value;
      // Follows every set, whether it locks or unlocks: the object of the exec point, or the
      // handler's target when there is none.
      QBerrordialogtarget = object_of(ep.object != nullptr ? ep.object : me);
      return true;
    }
    case QB_P_LOCK_SCREEN: {
      bool value;
      if (!ep.getBoolean(value, line, column, QB_EE_GLOBAL_NOT_A_BOOLEAN)) return false;
      // Locks nest: after true, true and false one lock is left and nothing is drawn; the next
      // false takes the count to 0 and redraws. A false without a lock does nothing, and the limit
      // keeps the count from wrapping round to 0.
      if (value) {
        if (QBlockscreen < UINT16_MAX) ++QBlockscreen;
      } else if (QBlockscreen > 0 && --QBlockscreen == 0) {
        // What the lock held back is drawn now.
        if (auto* stack = dynamic_cast<QBStack*>(QBdefaultstack)) stack->showCards(0);
        QBstacks.redrawAll(false);
      }
      return true;
    }
    case QB_P_BEEP_LOUDNESS: case QB_P_BEEP_PITCH: case QB_P_BEEP_DURATION: {
      int32_t value;
      // The number only proves that the value is valid; the display is given ep and reads it from
      // there. Without a display a valid value is accepted and dropped.
      if (!ep.getInt32(value, line, column, QB_EE_BEEP_PROPERTY_NOT_A_NUMBER)) return false;
      if (QBscreen != nullptr) QBscreen->setProperty(static_cast<uint16_t>(id), ep);
      return true;
    }
    case QB_P_DEFAULT_FOLDER: {
      QBString text;
      if (!value_text(ep, text)) return false;
      EngineText path(util_clone_text(text), engine_delete);
      if (path == nullptr) return false;
      // A folder that cannot be entered is not an execution error: the set succeeds and the
      // message goes into the result, which is left alone on success.
      if (!os_set_current_folder(path.get()) && QBresult != nullptr) {
        QBresult->setString(QBString::fromCString("can't open directory"));
      }
      return true;
    }
    case QB_P_IDLE_RATE: case QB_P_IDLE_TICKS: {
      uint16_t value;
      if (!read_u16(ep, value, line, column, QB_EE_IDLERATE_NOT_A_NUMBER)) return false;
      // 6 ticks give 6 * 1000 / 60 = 100 milliseconds. The largest 16-bit value times 1000 still
      // fits 32 bits.
      uint32_t interval = id == QB_P_IDLE_TICKS ? value * 1000u / 60u : value;
      // The interval is at least 1, so 0 is stored as 1.
      QBidleinterval = interval < 2 ? 1 : interval;
      return true;
    }
    case QB_P_RECURSION_LIMIT: {
      uint32_t value;
      if (!ep.getUInt32(value, line, column, QB_EE_GLOBAL_NOT_A_NUMBER)) return false;
      // Never more than the machine stack holds, nor less than is in use already.
      const uint32_t used = stack_in_use();
      // The cap is applied before the lower bound, so when the two conflict the stack already in
      // use decides.
      if (value > QBrecursioncap) value = QBrecursioncap;
      QBrecursionlimit = value < used ? used : value;
      return true;
    }
    case QB_P_PROPORTIONAL_THUMBS: {
      bool value;
      if (!ep.getBoolean(value, line, column, QB_EE_GLOBAL_NOT_A_BOOLEAN)) return false;
      // With the Appearance Manager look a valid value is accepted but the setting keeps its
      // state.
      if (QBlookandfeel != QB_LOOK_APPEARANCE_MANAGER) QBproportionalthumbs = value;
      return true;
    }
    case QB_P_SCRIPT_TEXT_SIZE: {
      uint16_t value;
      if (!read_u16(ep, value, line, column, QB_EE_GLOBAL_NOT_A_NUMBER)) return false;
      // 0 takes the size away; a read then gives an empty text.
      QBscripttextsize = value;
      return true;
    }
    case QB_P_LOOK_AND_FEEL: {
      QBString text;
      if (!value_text(ep, text)) return false;
      // Any text that is none of the three names below, "Motif" among them, selects this look
      // without an error.
      uint16_t look = QB_LOOK_MOTIF;
      if (equal_nocase(text, "Windows 95")) {
        look = QB_LOOK_WINDOWS_95;
      } else if (equal_nocase(text, "Macintosh")) {
        look = QB_LOOK_MACINTOSH;
      } else if (equal_nocase(text, "Appearance Manager")) {
        look = QB_LOOK_APPEARANCE_MANAGER;
      }
      // The callback needs both looks, so the old one is saved first. It runs after the global has
      // changed, and only on a real change.
      const uint16_t before = QBlookandfeel;
      QBlookandfeel = look;
      if (before != look && QBlookchanged != nullptr) QBlookchanged(before, look);
      return true;
    }
    case QB_P_SCREEN_MOUSE_LOC: {
      QBString text;
      int16_t x, y;
      if (!value_text(ep, text)) return false;
      if (!util_parse_point(text, x, y)) {
        QBexecerrors.add(QB_EE_SCREENMOUSELOC_NOT_A_POINT, line, column, text);
        return false;
      }
      // Without a display a valid point is accepted and has no effect.
      if (QBscreen != nullptr) QBscreen->setMouse(x, y);
      return true;
    }
    case QB_P_SCREEN_GAMMA: {
      double value;
      if (!ep.getReal(value, line, column, QB_EE_GLOBAL_NOT_A_NUMBER)) return false;
      QBscreengamma = value;
      return true;
    }
    case QB_P_UMASK: {
      uint32_t value;
      if (!ep.getUInt32(value, line, column, QB_EE_UMASK_NOT_A_NUMBER)) return false;
      os_set_umask(value);
      return true;
    }
    // What these show comes from elsewhere, so a set succeeds without checking or storing the
    // value.
    case QB_P_BUFFER_MODE: case QB_P_COLOR_WORLD: case QB_P_RECENT_CARDS: case QB_P_RECENT_NAMES: case QB_P_MENUBAR:
      return true;
    // The value is not looked at, so even "false" disables access.
    case QB_P_SECURE_MODE:
      // Once disabled, file and process access stays disabled.
      QBnofiles = true;
      return true;
    case QB_P_PEN_WIDTH: case QB_P_PEN_HEIGHT: case QB_P_LINE_SIZE: {
      uint16_t value;
      if (!read_u16(ep, value, line, column, QB_EE_PENWIDTH_NOT_A_NUMBER)) return false;
      // 1 is stored as 0, the value global_paint_reset uses too; a read turns it back into 1.
      QBlinesize = value == 1 ? 0 : value;
      return true;
    }
    case QB_P_COLOR_MAP: {
      QBString text;
      if (!value_text(ep, text)) return false;
      // Having no display is reported with the same error as a colormap the display refuses.
      if (QBscreen == nullptr || !QBscreen->setColormap(text)) {
        QBexecerrors.addExec(QB_EE_COLORMAP_BAD, line, column);
        return false;
      }
      return true;
    }
    case QB_P_BACKDROP: return set_backdrop(ep, me);
    case QB_P_TOOL: return util_set_tool(ep, 0, line, column);
    case QB_P_CURSOR: return set_cursor(QBscriptcursor, ep, me, line, column);
    case QB_P_DEFAULT_CURSOR: return set_cursor(QBdefaultcursor, ep, me, line, column);
    case QB_P_BRUSH: return set_tool_shape(QB_TOOL_BRUSH, QBbrush, ep, me, line, column);
    case QB_P_ERASER: return set_tool_shape(QB_TOOL_ERASER, QBeraser, ep, me, line, column);
    case QB_P_SPRAY: return set_tool_shape(QB_TOOL_SPRAY, QBspray, ep, me, line, column);
    case QB_P_BRUSH_COLOR: return set_ink_color(QBbrushink, ep, line, column);
    case QB_P_PEN_COLOR: return set_ink_color(QBpenink, ep, line, column);
    // Brush and pen share the routine but pass error codes of their own.
    case QB_P_BRUSH_PATTERN: return set_ink_pattern(QBbrushink, ep, me, line, column, QB_EE_PATTERN_NOT_A_NUMBER, QB_EE_PATTERN_NO_IMAGE);
    case QB_P_PEN_PATTERN: return set_ink_pattern(QBpenink, ep, me, line, column, QB_EE_PATTERN_OUT_OF_RANGE, QB_EE_PATTERN_BAD_IMAGE);
    case QB_P_FTP_PROXY: return store_proxy(QBftpproxy, QBftpproxyport, ep, false);
    case QB_P_HTTP_PROXY: return store_proxy(QBhttpproxy, QBhttpproxyport, ep, true);
    case QB_P_SOCKET_TIMEOUT_INTERVAL: {
      double value;
      if (!ep.getReal(value, line, column, QB_EE_SOCKETTIMEOUT_NOT_A_NUMBER)) return false;
      // Given in milliseconds and kept in seconds: 2500 becomes 2.5. Anything below 1, negative
      // values included, becomes one millisecond, so the timeout is not 0.
      QBsockettimeout = value >= 1 ? value * 0.001 : 0.001;
      return true;
    }
    case QB_P_RANDOM_SEED: {
      int32_t value;
      if (!ep.getInt32(value, line, column, QB_EE_RANDOMSEED_NOT_A_NUMBER)) return false;
      QBrandomseed = value;
      // Called after the store because it takes no argument and has to find the seed in the
      // global.
      util_srand48();
      return true;
    }
    case QB_P_JPEG_QUALITY: {
      uint16_t value;
      if (!read_u16(ep, value, line, column, QB_EE_GLOBAL_NOT_A_NUMBER)) return false;
      // A quality above 100 is lowered to it without an error.
      QBjpegquality = value > 100 ? 100 : value;
      return true;
    }
    case QB_P_PAINT_COMPRESSION: {
      QBString text;
      if (!value_text(ep, text)) return false;
      // Any other text selects 6, which reads as "rle".
      QBpaintcompression = equal_nocase(text, "png") ? 7 : equal_nocase(text, "jpeg") ? 5
                           : equal_nocase(text, "gif") ? 4 : 6;
      return true;
    }
    case QB_P_SELECTION_MODE: {
      QBString text;
      if (!value_text(ep, text)) return false;
      // Any text but "intersect" selects "surround", without an error.
      QBselectionintersect = equal_nocase(text, "intersect");
      return true;
    }
    case QB_P_WINDOW_BOUNDING_RECT: {
      QBString text;
      int16_t left, top, right, bottom;
      if (!value_text(ep, text)) return false;
      if (!util_parse_rect(text, left, top, right, bottom)) {
        QBexecerrors.add(QB_EE_NOT_A_RECT, line, column, text);
        return false;
      }
      // Worked out in 32 bits because the sides are signed 16-bit numbers: from -32768 to 32767 is
      // 65535, which fits the unsigned field but not a signed one.
      const int32_t width = static_cast<int32_t>(right) - left;
      const int32_t height = static_cast<int32_t>(bottom) - top;
      QBwindowbounds.x = left;
      QBwindowbounds.y = top;
      // An empty or reversed rectangle gets a side of 1: "100,50,90,80" has a width of -10, stored
      // as 1, and a height of 30.
      QBwindowbounds.width = static_cast<uint16_t>(width < 1 ? 1 : width);
      QBwindowbounds.height = static_cast<uint16_t>(height < 1 ? 1 : height);
      return true;
    }
    case QB_P_UNDERLINE_LINKS: {
      bool value;
      if (!ep.getBoolean(value, line, column, QB_EE_GLOBAL_NOT_A_BOOLEAN)) return false;
      QBdefaultlinkcolors.underline = value;
      return true;
    }
    case QB_P_RECORD_RATE: {
      double value;
      if (!ep.getReal(value, line, column, QB_EE_GLOBAL_NOT_A_NUMBER)) return false;
      // The value is in kilohertz and moves to the nearest offered rate, so a read can differ from
      // what was set: 44 gives 44.1.
      QBrecordrate = snap_record_rate(value);
      return true;
    }
    case QB_P_RECORD_CHANNELS: case QB_P_RECORD_SAMPLE_SIZE: {
      uint16_t value;
      if (!read_u16(ep, value, line, column, QB_EE_GLOBAL_NOT_A_NUMBER)) return false;
      if (id == QB_P_RECORD_CHANNELS) {
        // 0 and 1 give one channel and anything higher gives two.
        QBrecordchannels = value > 1 ? 2 : 1;
      } else {
        // Sizes up to 8 give 8 and all others 16.
        QBrecordsamplesize = value < 9 ? 8 : 16;
      }
      return true;
    }
    case QB_P_RECORD_COMPRESSION: case QB_P_RECORD_INPUT: {
      QBString text;
      if (!value_text(ep, text)) return false;
      // These codes have exactly four characters; a shorter text would make the copy below read
      // past its end.
      if (text.length != 4) {
        QBexecerrors.add(id == QB_P_RECORD_COMPRESSION ? QB_EE_RECORDCOMPRESSION_BAD : QB_EE_RECORDINPUT_BAD, line, column, text);
        return false;
      }
      // Copies the four characters without a terminator. Reads go by strlen, so the byte after
      // them in the array must stay NUL.
      memcpy(id == QB_P_RECORD_COMPRESSION ? QBrecordcompression : QBrecordinput, text.sptr, 4);
      return true;
    }
    case QB_P_RECORD_FORMAT: {
      QBString text;
      if (!value_text(ep, text)) return false;
      // Any other text selects 16, which reads as "movie".
      QBrecordformat = equal_nocase(text, "aiff") ? 13 : equal_nocase(text, "wave") ? 14
                       : equal_nocase(text, "ulaw") ? 15 : 16;
      return true;
    }
    case QB_P_POLY_SIDES: {
      uint16_t value;
      if (!read_u16(ep, value, line, column, QB_EE_POLYSIDES_NOT_A_NUMBER)) return false;
      // The display limits the points of a shape; without one only the 16-bit range does.
      const uint16_t most = QBscreen != nullptr ? QBscreen->getMaxPoints() : UINT16_MAX;
      if (value > most) value = most;
      // The floor comes after the limit, so at least three sides are stored in any case.
      QBpolysides = value < 3 ? 3 : value;
      return true;
    }
    case QB_P_USER_MODIFY: {
      bool value;
      // Checks that the value is a boolean and then drops it.
      return ep.getBoolean(value, line, column, QB_EE_GLOBAL_NOT_A_BOOLEAN);
    }
    case QB_P_START_ANGLE: case QB_P_ARC_ANGLE: {
      uint16_t value;
      if (!read_u16(ep, value, line, column, id == QB_P_START_ANGLE ? QB_EE_STARTANGLE_NOT_A_NUMBER : QB_EE_ARCANGLE_NOT_A_NUMBER)) return false;
      if (id == QB_P_START_ANGLE) {
        // A start angle of 360 is the same direction as 0 and becomes 0. The arc angle is taken
        // modulo 361 so that 360, a full circle, is kept, while 361 becomes 0.
        QBstartangle = value % 360;
      } else {
        QBarcangle = value % 361;
      }
      return true;
    }
    case QB_P_DASHES: return set_dashes(ep, line, column);
    // Besides unknown ids this catches the settings that can only be read, such as the address and
    // the stacks in use.
    default:
      QBexecerrors.addExec(QB_EE_PROPERTY_NO_OBJECT, line, column);
      return false;
  }
}

}  // namespace

// The value must be in ep before the call, and settings of the handler are written back into the
// same ep. The target me is used to find images, patterns and the stack whose cursor is shown;
// line and column go into the errors.
QBEvalStatus global_property_set(int32_t id, QBExecPoint& ep, QBMessageTarget* me, uint32_t line, uint32_t column) {
  return set_global(id, ep, me, line, column) ? QBEvalStatus::kOk : QBEvalStatus::kError;
}
