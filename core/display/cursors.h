// The cursor table: the display's platform cursor for each of the engine's cursor
// ids. The display fills it when it resets its cursors; the stacks only choose ids.
#pragma once

#include <cstdint>

#include "core/display/display.h"

enum QBCursorId : uint16_t {
  QB_CURSOR_HIDDEN = 0,  // setting it hides the pointer
  QB_CURSOR_ARROW = 1,
  QB_CURSOR_BRUSH = 2,
  QB_CURSOR_SPRAY = 3,
  QB_CURSOR_ERASER = 4,
  QB_CURSOR_BUCKET = 5,
  QB_CURSOR_BUSY = 6,   // the script's name for the eight busy cursors below
  QB_CURSOR_CROSS = 7,
  QB_CURSOR_HAND = 8,
  QB_CURSOR_IBEAM = 9,
  QB_CURSOR_PENCIL = 11,
  QB_CURSOR_DROPPER = 12,
  QB_CURSOR_PLUS = 13,
  QB_CURSOR_WATCH = 14,  // the engine is busy
  QB_CURSOR_HELP = 15,
  QB_CURSOR_BUSY_FIRST = 16,  // 16 .. 23: the turns of the busy cursor
  QB_CURSOR_BUSY_COUNT = 8,
  QB_CURSOR_DRAG_TEXT = 24,   // selected text dragged to be moved
  QB_CURSOR_DRAG_COPY = 25,   // ... or copied
  QB_CURSOR_COUNT = 26,
};

// Borrowed from the display that last reset its cursors; none where it has none.
extern QBCursor QBcursors[QB_CURSOR_COUNT];

// The cursor of an id; none outside the table.
inline QBCursor cursor_of(uint32_t id) { return id < QB_CURSOR_COUNT ? QBcursors[id] : QBCursor::none; }
