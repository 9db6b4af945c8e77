// What both date seams do with the C library's broken-down time and the pictures
// they build: shared by the platform implementations only.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/dates.h"

inline void dates_to_broken(const tm& from, QBBrokenTime& to) {
  to.second = from.tm_sec;
  to.minute = from.tm_min;
  to.hour = from.tm_hour;
  to.day = from.tm_mday;
  to.month = from.tm_mon;
  to.year = from.tm_year;
  to.weekday = from.tm_wday;
  to.yearday = from.tm_yday;
  to.dst = from.tm_isdst > 0;
}

// Appends text to the picture while it fits (the last byte stays for the NUL).
inline void dates_put(char* buffer, uint32_t size, uint32_t& used, const char* text) {
  for (; *text != '\0' && used + 1 < size; ++text) buffer[used++] = *text;
}
