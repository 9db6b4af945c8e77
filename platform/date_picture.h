// The systems' date pictures as the engine's %-pictures: the M, d and y runs with
// quoted text that Windows locales write, and the C library's %-directives.
#pragma once

#include <cstdint>

// Converts system into buffer of size bytes (always terminated when size is not 0):
// M 1-4 as %#m %m %b %B, d 1-4 as %#d %d %a %A, y 1, 2, 4 as %#y %y %Y; other run
// lengths write nothing; quoted text is copied without its quotes, and an unclosed
// quote ends the picture.
void dates_convert_system_picture(const char* system, char* buffer, uint32_t size);

// Converts a C library date picture (nl_langinfo's D_FMT) into buffer of size bytes
// (always terminated when size is not 0): %m %d (%#m %#d with the flags - or #), %e as
// %#d, %y %Y %b %h %B %a %A, %D as %m/%d/%y and %F as %Y-%m-%d; the flags _ 0 E O are
// passed over, time and zone directives write nothing, other characters are copied.
void dates_convert_library_picture(const char* picture, char* buffer, uint32_t size);
