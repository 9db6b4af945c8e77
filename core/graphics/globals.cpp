/*
 * Defines the grid settings and the sine table, which has to be filled again after a reset zeroes
 * it.
 */
#include "core/graphics/globals.h"

namespace {

// Start-up values.
constexpr bool kStartGrid = true;
constexpr uint16_t kStartGridSize = 4;

}  // namespace

int16_t QBsinetable[10][2] = {};
bool QBgrid = kStartGrid;
uint16_t QBgridsize = kStartGridSize;

void reset_graphics_globals() {
  for (auto& row : QBsinetable) row[0] = row[1] = 0;
  QBgrid = kStartGrid;
  QBgridsize = kStartGridSize;
}
