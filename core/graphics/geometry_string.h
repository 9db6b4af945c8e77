// Window geometry strings of the -geometry option:
// [=][width][x height][+ or - x offset [+ or - y offset]].
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"
#include "core/base/qbstring.h"

// Reads the whole text into the rectangle. A "-" offset n places the edge n pixels
// from the right (bottom) edge of a screen of the given size. Parts that are absent
// leave their fields as they were. False, with the rectangle unchanged, when
// anything is left over, a sign or "x" is not followed by a number, or a value does
// not fit its field (negative sizes included).
bool geometry_string_parse(const QBString& text, QBRectangle& rect, uint16_t screen_width,
                           uint16_t screen_height);
