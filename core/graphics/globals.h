// The engine state of the graphics layer. reset_graphics_globals puts it back to its
// start-up values.
#pragma once

#include <cstdint>

extern int16_t QBsinetable[10][2];  // quarter circle in steps of pi/20: [i][0] sine, [i][1] cosine part;
                                    // zero until util_fill_sine_table
extern bool QBgrid;                 // the grid property
extern uint16_t QBgridsize;         // the gridSize property

void reset_graphics_globals();
