// The date seam on Linux: the C library's local time (TZ rules) and the LC_TIME names.
#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>
#include <langinfo.h>

#include "platform/dates.h"
#include "platform/dates_tm.h"

bool os_local_time(int64_t moment, QBBrokenTime& local) {
  const time_t t = static_cast<time_t>(moment);
  if (static_cast<int64_t>(t) != moment) return false;
  tm out{};
  if (localtime_r(&t, &out) == nullptr) return false;
  dates_to_broken(out, local);
  return true;
}

bool os_local_moment(const QBBrokenTime& local, int64_t& moment) {
  tm in{};
  in.tm_sec = local.second;
  in.tm_min = local.minute;
  in.tm_hour = local.hour;
  in.tm_mday = local.day;
  in.tm_mon = local.month;
  in.tm_year = local.year;
  in.tm_isdst = -1;  // the zone's rules decide
  errno = 0;
  const time_t t = mktime(&in);
  if (t == static_cast<time_t>(-1) && errno != 0) return false;
  moment = static_cast<int64_t>(t);
  return true;
}

void os_load_time_locale() { setlocale(LC_TIME, ""); }

bool os_date_format(int type, char* buffer, uint32_t size) {
  if (size == 0) return false;
  // The C library has no long date picture; the long one is the usual written form,
  // with the locale's names.
  const char* picture = type == 1 ? nl_langinfo(D_FMT) : "%A, %B %#d, %Y";
  if (picture == nullptr || *picture == '\0') return false;
  uint32_t used = 0;
  for (const char* p = picture; *p != '\0'; ++p) {
    if (*p != '%') {
      const char literal[2] = {*p, '\0'};
      dates_put(buffer, size, used, literal);
      continue;
    }
    ++p;
    if (*p == '#' || *p == '-' || *p == '_' || *p == '0' || *p == 'E' || *p == 'O') ++p;
    switch (*p) {
      case 'm': dates_put(buffer, size, used, p[-1] == '-' || p[-1] == '#' ? "%#m" : "%m"); break;
      case 'd': dates_put(buffer, size, used, p[-1] == '-' || p[-1] == '#' ? "%#d" : "%d"); break;
      case 'e': dates_put(buffer, size, used, "%#d"); break;
      case 'y': dates_put(buffer, size, used, "%y"); break;
      case 'Y': dates_put(buffer, size, used, "%Y"); break;
      case 'b': case 'h': dates_put(buffer, size, used, "%b"); break;
      case 'B': dates_put(buffer, size, used, "%B"); break;
      case 'a': dates_put(buffer, size, used, "%a"); break;
      case 'A': dates_put(buffer, size, used, "%A"); break;
      case 'D': dates_put(buffer, size, used, "%m/%d/%y"); break;
      case 'F': dates_put(buffer, size, used, "%Y-%m-%d"); break;
      case '\0': --p; break;
      default: break;  // time and zone directives have no place in a date
    }
  }
  buffer[used] = '\0';
  return true;
}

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
  const size_t written = strftime(buffer, size, kDirectives[kind], &when);
  return written != 0;
}
