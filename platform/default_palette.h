// The 256 colours a palette screen starts with (0x00RRGGBB): the twenty system colours
// at the ends, the 6 x 6 x 6 colour cube and a grey ramp between them.
#pragma once

#include <cstdint>

uint32_t w32_default_palette_entry(uint8_t index);

// Whether the entry is one of the twenty colours the system keeps at the ends of the
// palette; the others are the engine's own, realised as they are.
bool w32_default_palette_is_system(uint8_t index);

// The distance the nearest-colour search compares: per channel (16-bit channels) the
// difference shifted down to 8 bits and squared, summed.
uint32_t w32_colour_distance(uint16_t r1, uint16_t g1, uint16_t b1, uint16_t r2, uint16_t g2, uint16_t b2);
