// The BinHex 4.0 container (the decoding itself is QBHcstack::decodeBinHex).
#pragma once

#include <cstdint>

// Whether a character belongs to BinHex's alphabet of six-bit values.
bool hc_binhex_character(uint8_t c);
