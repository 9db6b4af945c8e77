// The platform seam of the date unit: local time by the C library's time-zone rules
// (TZ) for the moment converted, and the user's locale names and date pictures.
#pragma once

#include <cstdint>

// A broken-down time in the C library's terms.
struct QBBrokenTime {
  int32_t second = 0;
  int32_t minute = 0;
  int32_t hour = 0;     // 0-23
  int32_t day = 1;      // 1-31
  int32_t month = 0;    // 0-11
  int32_t year = 70;    // years since 1900
  int32_t weekday = 4;  // 0 Sunday
  int32_t yearday = 0;  // 0-365
  bool dst = false;
};

// The local time of a moment (seconds since 1970-01-01 00:00 UTC); false when the
// platform cannot convert it.
bool os_local_time(int64_t moment, QBBrokenTime& local);
// The moment of a local wall-clock time (day, month, year, hour, minute, second),
// daylight saving as the zone's rules have it on that date; false when it cannot.
bool os_local_moment(const QBBrokenTime& local, int64_t& moment);

// Sets the C library's time-name locale to the user's default.
void os_load_time_locale();
// The user's date picture as a %-picture made of %#m %m %b %B %#d %d %a %A %#y %y %Y
// and literal characters: type 1 the short picture, any other the long one. False
// (buffer untouched) when the locale gives none.
bool os_date_format(int type, char* buffer, uint32_t size);
// A name of the time locale: kind 0 abbreviated weekday, 1 weekday (index 0 Sunday),
// 2 abbreviated month, 3 month (index 0 January). False when there is none.
bool os_time_name(int kind, int index, char* buffer, uint32_t size);
