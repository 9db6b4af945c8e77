// The date seam on Windows: the C library's 64-bit local time (TZ rules) and the
// user's locale names and date pictures.
#include <clocale>
#include <ctime>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/date_picture.h"
#include "platform/date_shift.h"
#include "platform/dates.h"
#include "platform/dates_tm.h"

bool os_local_time(int64_t moment, QBBrokenTime& local) {
  // The C library converts only 1970 to 3000.
  int64_t shifts = 0;
  if (!dates_moment_cycles(moment, shifts)) return false;
  // The Gregorian calendar repeats every 400 years, weekdays included, so whole cycles move the
  // moment into range and come off the year afterwards: with one shift, 1700 is computed as 2100.
  const __time64_t t = moment + shifts * kDatesFourCenturies;
  tm out{};
  if (_localtime64_s(&out, &t) != 0) return false;
  dates_to_broken(out, local);
  local.year -= static_cast<int32_t>(shifts * 400);
  return true;
}

bool os_local_moment(const QBBrokenTime& local, int64_t& moment) {
  int64_t shifts = 0;
  int64_t year = local.year;
  if (!dates_year_cycles(local.year, year, shifts)) return false;
  tm in = dates_from_broken(local);
  // Only the year is replaced by its shifted counterpart; the cycles are taken off the resulting
  // moment instead.
  in.tm_year = static_cast<int>(year);
  const __time64_t t = _mktime64(&in);
  if (t == -1) return false;
  moment = static_cast<int64_t>(t) - shifts * kDatesFourCenturies;
  return true;
}

// Only the time category changes, so number formatting keeps its locale.
void os_load_time_locale() { setlocale(LC_TIME, ""); }

bool os_date_format(int type, char* buffer, uint32_t size) {
  if (size == 0) return false;
  char picture[96];
  // Type 1 asks for the short date, any other for the long one. A picture that does not fit the 96
  // bytes makes the call return 0.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type == 1 ? LOCALE_SSHORTDATE : LOCALE_SLONGDATE, picture,
                     sizeof picture) == 0) {
    return false;
  }
  dates_convert_system_picture(picture, buffer, size);
  return true;
}
