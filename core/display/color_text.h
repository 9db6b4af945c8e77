// Colour values as script texts, through the screen: a colour and the name it was
// given, read from a value and formatted back.
#pragma once

#include <cstdint>

#include "core/graphics/color.h"

class QBExecPoint;

// Reads the value as a colour (a name, "r,g,b" or a palette index). On success the
// old colour is freed on the screen and the new one allocated in its place, and
// `name` (owned, engine allocator) is replaced by the name the text gave (or none).
// Otherwise execution error 414 at line and column with the text, and the colour and
// name stay.
bool util_set_color(QBColor& color, char*& name, QBExecPoint& ep, uint32_t line, uint32_t column);

// The colour's name when it has one, else "r,g,b" of its 8-bit channels. False when
// memory ran out (the value is then empty).
bool util_format_color(QBExecPoint& ep, const char* name, const QBColor& color);

// The position of the mask's lowest set bit (32 for an empty mask) and the number of
// consecutive set bits from there.
void util_mask_shift_width(uint32_t mask, uint16_t& shift, uint16_t& width);
