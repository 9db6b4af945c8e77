// The system's date pictures (M, d and y runs with quoted text, as Windows locales
// write them) as the engine's %-pictures.
#pragma once

#include <cstdint>

// Converts system into buffer of size bytes (always terminated when size is not 0):
// M 1-4 as %#m %m %b %B, d 1-4 as %#d %d %a %A, y 1, 2, 4 as %#y %y %Y; other run
// lengths write nothing; quoted text is copied without its quotes, and an unclosed
// quote ends the picture.
void dates_convert_system_picture(const char* system, char* buffer, uint32_t size);
