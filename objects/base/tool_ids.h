// The tools by number, shared by the card, the controls and painting.
#pragma once

#include <cstdint>

// The tools by number, as scripts and stack files know them; 0 is "undefined".
enum QBTool : uint16_t {
  QB_TOOL_UNDEFINED = 0,
  QB_TOOL_BROWSE = 1,
  QB_TOOL_BRUSH = 2,
  QB_TOOL_BUCKET = 3,
  QB_TOOL_BUTTON = 4,
  QB_TOOL_CURVE = 5,
  QB_TOOL_DROPPER = 6,
  QB_TOOL_ERASER = 7,
  QB_TOOL_FIELD = 8,
  QB_TOOL_GRAPHIC = 9,
  QB_TOOL_HELP = 10,
  QB_TOOL_IMAGE = 11,
  QB_TOOL_LASSO = 12,
  QB_TOOL_LINE = 13,
  QB_TOOL_OVAL = 14,
  QB_TOOL_PENCIL = 15,
  QB_TOOL_POINTER = 16,
  QB_TOOL_POLYGON = 17,
  QB_TOOL_RECTANGLE = 18,
  QB_TOOL_REGULAR_POLYGON = 19,
  QB_TOOL_ROUND_RECT = 20,
  QB_TOOL_SCROLLBAR = 21,
  QB_TOOL_PLAYER = 22,
  QB_TOOL_SELECT = 23,
  QB_TOOL_SPRAY = 24,
  QB_TOOL_TEXT = 25,
};
inline constexpr uint16_t QB_TOOL_COUNT = 26;
