// The date seam on Linux: the C library's local time (TZ rules) and the LC_TIME names.
#include <cerrno>
#include <clocale>
#include <ctime>
#include <langinfo.h>

#include "platform/date_picture.h"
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
  tm in = dates_from_broken(local);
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
  dates_convert_library_picture(picture, buffer, size);
  return true;
}
