// The editing actions of a field's key tables and the field's editing state bits.
#pragma once

#include <cstdint>

// Actions named where the key handling treats them apart; the others go by number
// (1-4 the deletes, 5 help, 6 undo, 7 cut, 8 kill, 9 copy, 10 paste, 12-15 focus
// moves, 16 return, 17-34 caret moves, 35 centre).
inline constexpr uint8_t QB_FIELD_ACTION_INSERT = 0;
inline constexpr uint8_t QB_FIELD_ACTION_TAB = 11;
inline constexpr uint8_t QB_FIELD_ACTION_WHEEL_UP = 36;
inline constexpr uint8_t QB_FIELD_ACTION_WHEEL_DOWN = 37;

enum QBFieldEditState : uint32_t {
  QB_FIELD_TEXT_CHANGED = 0x1,   // typed into since the field got the focus
  QB_FIELD_LAST_KILL = 0x2,      // the last action was a kill: the next one adds to it
  QB_FIELD_KILL_IN_LINE = 0x4,   // that kill stopped inside a line
  QB_FIELD_SELECTING = 0x8,      // a selection is being made or extended
  QB_FIELD_DRAGGING = 0x10,      // selected text is being dragged
  QB_FIELD_PRESSED = 0x20,       // a mouse button went down in the field
  QB_FIELD_FROM_PRESS = 0x40,    // the focus comes from a press
  QB_FIELD_TEXT_CURSOR = 0x80,   // the pointer is over its editable text: counted by the stack
};
