// The time locale's names, from the C library's names of the current LC_TIME locale.
#include <ctime>

#include "platform/dates.h"

bool os_time_name(int kind, int index, char* buffer, uint32_t size) {
  if (size == 0 || kind < 0 || kind > 3 || index < 0 || index > (kind < 2 ? 6 : 11)) return false;
  tm when{};
  when.tm_mday = 1;
  when.tm_year = 70;
  if (kind < 2) {
    when.tm_wday = index;
  } else {
    when.tm_mon = index;
  }
  static const char* const kDirectives[] = {"%a", "%A", "%b", "%B"};
  return strftime(buffer, size, kDirectives[kind], &when) != 0;
}
