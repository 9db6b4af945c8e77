// The date seam on Windows: the C library's 64-bit local time (TZ rules) and the
// user's locale names and date pictures.
#include <clocale>
#include <cstring>
#include <ctime>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/date_picture.h"
#include "platform/dates.h"
#include "platform/dates_tm.h"

namespace {

// The C library converts only 1970 to 3000; the Gregorian calendar and the zone rules
// repeat every 400 years, so other moments are converted 400 years nearer.
constexpr int64_t kFourCenturies = 12622780800LL;
constexpr int64_t kFirstSafe = 31536000LL;       // 1971-01-01 UTC
constexpr int64_t kLastSafe = 32503593600LL;     // 2999-12-31 UTC

}  // namespace

bool os_local_time(int64_t moment, QBBrokenTime& local) {
  int64_t shifts = 0;
  if (moment < kFirstSafe) {
    shifts = (kFirstSafe - moment + kFourCenturies - 1) / kFourCenturies;
  } else if (moment > kLastSafe) {
    shifts = -((moment - kLastSafe + kFourCenturies - 1) / kFourCenturies);
  }
  if (shifts > 100000 || shifts < -100000) return false;
  const __time64_t t = moment + shifts * kFourCenturies;
  tm out{};
  if (_localtime64_s(&out, &t) != 0) return false;
  dates_to_broken(out, local);
  local.year -= static_cast<int32_t>(shifts * 400);
  return true;
}

bool os_local_moment(const QBBrokenTime& local, int64_t& moment) {
  int64_t shifts = 0;
  int64_t year = local.year;
  while (year < 71) { year += 400; ++shifts; if (shifts > 100000) return false; }
  while (year > 1099) { year -= 400; --shifts; if (shifts < -100000) return false; }
  tm in{};
  in.tm_sec = local.second;
  in.tm_min = local.minute;
  in.tm_hour = local.hour;
  in.tm_mday = local.day;
  in.tm_mon = local.month;
  in.tm_year = static_cast<int>(year);
  in.tm_isdst = -1;  // the zone's rules decide
  const __time64_t t = _mktime64(&in);
  if (t == -1) return false;
  moment = static_cast<int64_t>(t) - shifts * kFourCenturies;
  return true;
}

void os_load_time_locale() { setlocale(LC_TIME, ""); }

bool os_date_format(int type, char* buffer, uint32_t size) {
  if (size == 0) return false;
  char picture[96];
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type == 1 ? LOCALE_SSHORTDATE : LOCALE_SLONGDATE, picture,
                     sizeof picture) == 0) {
    return false;
  }
  dates_convert_system_picture(picture, buffer, size);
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
  return strftime(buffer, size, kDirectives[kind], &when) != 0;
}
