// The property ids that every object answers (the codes of their property words in
// the main keyword table) and the execution errors of getting and setting them.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"

class QBExecPoint;

enum QBBaseProperty : uint16_t {
  QB_P_PEN_WIDTH = 116,
  QB_P_PEN_HEIGHT = 117,
  QB_P_ALT_ID = 160,
  QB_P_NUMBER = 161,
  QB_P_SHOW_BORDER = 162,
  QB_P_BOTTOM = 163,
  QB_P_BOTTOM_LEFT = 164,
  QB_P_BOTTOM_RIGHT = 165,
  QB_P_FORE_PIXEL = 166,   // to 173, one per colour slot
  QB_P_FOCUS_PIXEL = 173,
  QB_P_FORE_COLOR = 174,   // to 181, one per colour slot
  QB_P_BACK_COLOR = 175,
  QB_P_HILITE_COLOR = 176,
  QB_P_FOCUS_COLOR = 181,
  QB_P_COLORS = 182,
  QB_P_FORE_PATTERN = 183, // to 190, one per pattern slot
  QB_P_BACK_PATTERN = 184,
  QB_P_FOCUS_PATTERN = 190,
  QB_P_PATTERNS = 191,
  QB_P_HEIGHT = 192,
  QB_P_LEFT = 193,
  QB_P_LOC = 194,
  QB_P_LOCK_LOC = 195,
  QB_P_DISABLED = 196,
  QB_P_ENABLED = 197,
  QB_P_OPAQUE = 198,
  QB_P_RECT = 199,
  QB_P_RIGHT = 200,
  QB_P_SHADOW = 201,
  QB_P_SHADOW_OFFSET = 202,
  QB_P_THREE_D = 203,
  QB_P_TOP = 204,
  QB_P_TOP_LEFT = 205,
  QB_P_TOP_RIGHT = 206,
  QB_P_INVISIBLE = 207,
  QB_P_VISIBLE = 208,
  QB_P_WIDTH = 209,
  QB_P_BORDER_WIDTH = 210,
  QB_P_SELECTED = 211,
  QB_P_BRUSH_COLOR = 213,
  QB_P_BRUSH_PATTERN = 214,
  QB_P_FILL_BACK = 215,
  QB_P_FILLED = 218,
  QB_P_LINE_SIZE = 221,
  QB_P_PEN_COLOR = 224,
  QB_P_PEN_PATTERN = 225,
  QB_P_PEN_BACK = 226,
  QB_P_INK = 227,
  QB_P_TEXT_ALIGN = 232,
  QB_P_TEXT_FONT = 233,
  QB_P_TEXT_HEIGHT = 234,
  QB_P_TEXT_SIZE = 235,
  QB_P_TEXT_STYLE = 236,
  QB_P_CANT_SELECT = 244,
  QB_P_SCRIPT = 247,
  QB_P_OWNER = 285,        // 286 to 288: its short, abbreviated and long forms
  QB_P_SHORT_OWNER = 286,
  QB_P_ABBREVIATED_OWNER = 287,
  QB_P_LONG_OWNER = 288,
  QB_P_CUSTOM_KEYS = 291,
  QB_P_CUSTOM_PROPERTIES = 292,
  QB_P_CUSTOM_PROPERTY_SET = 293,
  QB_P_CUSTOM_PROPERTY_SETS = 294,
  QB_P_PROPERTIES = 295,
  QB_P_LAYER = 359,
  QB_P_TRAVERSAL_ON = 361,
  QB_P_SHOW_FOCUS_BORDER = 362,
  QB_P_LABEL = 395,        // also "title"
};

// The value of a property made of four numbers: "a,b,c,d". False when memory ran out.
bool util_set_numbers_text(QBExecPoint& ep, int a, int b, int c, int d);
// A rectangle property's value: left, top, right and bottom.
bool util_set_rect_text(QBExecPoint& ep, const QBRectangle& r);
