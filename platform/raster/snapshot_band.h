// The rubber band of an interactive snapshot: the rectangle between the point where
// the button went down and the point where it came up.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"

// The rectangle between the two points, whichever corners they are. A band narrower
// and lower than 4 pixels is a click: size 0 x 0 at the top-left point, which takes
// the window under it.
QBRectangle snapshot_band_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
