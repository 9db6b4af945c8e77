// The cursor the stacks show: the tool's, a script's (the cursor property), or the
// watch while the engine is busy; and the defaultCursor of the browse tool.
#pragma once

#include <cstdint>

#include "objects/stack/globals.h"

class QBStack;

// Unless lockCursor is set: the engine is busy (the watch shows) and the stack, else
// the stack under the pointer, else the default stack, shows its cursor.
void util_set_cursor(QBStack* stack, bool force);
// The busy state ends and the stack under the pointer (else the default stack) shows
// its cursor again.
void util_end_busy_cursor();
// The stack under the pointer, else the default stack, shows its cursor.
void util_refresh_cursor(bool force);
// Makes `chosen` the cursor of that number, a platform cursor borrowed from the
// cursor table or, as `made`, one made from an image (then owned); the busy number
// steps through the turns of the busy cursor.
void util_choose_cursor(QBChosenCursor& chosen, uint32_t number, QBCursor made);
// Forgets a chosen cursor, freeing one made from an image.
void util_drop_cursor(QBChosenCursor& chosen);
// Forgets both chosen cursors (the cursor and defaultCursor properties).
void util_forget_cursors();
