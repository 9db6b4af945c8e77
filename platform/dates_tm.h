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

// The C library's time of a local wall-clock time, daylight saving as the zone's
// rules have it on that date.
inline tm dates_from_broken(const QBBrokenTime& local) {
  tm in{};
  in.tm_sec = local.second;
  in.tm_min = local.minute;
  in.tm_hour = local.hour;
  in.tm_mday = local.day;
  in.tm_mon = local.month;
  in.tm_year = local.year;
  in.tm_isdst = -1;
  return in;
}

// Appends text to the picture while it fits (the last byte stays for the NUL).
inline void dates_put(char* buffer, uint32_t size, uint32_t& used, const char* text) {
  for (; *text != '\0' && used + 1 < size; ++text) buffer[used++] = *text;
}
