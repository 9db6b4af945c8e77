/*
 * Defines the one shared cursor table, zero-initialised at program start.
 */
#include "core/display/cursors.h"

QBCursor QBcursors[QB_CURSOR_COUNT] = {};
