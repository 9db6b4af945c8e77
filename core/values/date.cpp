/*
 * Turns script values into moments and moments back into text. Reading goes through value_moment:
 * a non-zero number is taken as the moment itself, while other text passes through the parsers
 * into a QBDateReading, which moment_of resolves by the zone rules or the zone named in the text.
 * Writing goes through format, which strips the "english" or "system" modifier from the code and
 * lets the base code choose the writer. The system pictures and QBsystemdatesloaded are shared
 * global state, filled on first need, so code that uses a picture calls ensure_system_formats
 * first.
 */
#include "core/values/date.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"
#include "platform/os.h"

const char* const QBDate::kAbbrevWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const QBDate::kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
const char* const QBDate::kAbbrevMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const QBDate::kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

namespace {

// Moments from 1 January of the year 1 to the end of 9999: what the forms can write.
constexpr int64_t kFirstMoment = -62135596800LL;
// Both limits are inclusive and count in UTC; this one is 9999-12-31 23:59:59.
constexpr int64_t kLastMoment = 253402300799LL;

// February stands at 28 here; month_length and computeYearDay add the leap day themselves.
constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool in_range(int64_t moment) { return moment >= kFirstMoment && moment <= kLastMoment; }

// The month counts from 0, so 1 is February. It indexes the table unchecked: a caller must have
// tested it for 0 to 11.
int32_t month_length(int32_t month, int32_t yearsSince1900) {
  return month == 1 && QBDate::isLeapYear(yearsSince1900) ? 29 : kMonthDays[month];
}

// Days from 1970-01-01 of a Gregorian date (month 1-12).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last, where it shifts no other month.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so a negative year is lowered by 399 first to round down: y =
  // -1 gives era -1 and yoe 399, keeping yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The month becomes 0 for March up to 11 for February, and (153 * month + 2) / 5 gives the days
  // before it: April is 1, and 155 / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 1970-01-01 itself: era 4, yoe 369, doy 306, doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Writes a signed 64-bit integer; returns its length.
uint32_t write_int64(char* out, int64_t value) {
  char digits[24];
  uint32_t n = 0;
  // The negation is done unsigned because the smallest 64-bit value has no positive signed
  // counterpart.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The digits come out lowest first and are reversed below. Testing at the end of the loop lets a
  // value of 0 still write one digit. With sign and NUL, out needs up to 21 bytes.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  uint32_t length = 0;
  if (value < 0) out[length++] = '-';
  while (n != 0) out[length++] = digits[--n];
  out[length] = '\0';
  return length;
}

// A name in the English table or, for the system forms, the locale's.
const char* name_of(int kind, int index, bool system, char* scratch, uint32_t size) {
  // The result may point into scratch, so it holds only until scratch is written again. When the
  // platform gives no name, the English one stands in.
  if (system && os_time_name(kind, index, scratch, size)) return scratch;
  switch (kind) {
    case 0: return QBDate::kAbbrevWeekdays[index];
    case 1: return QBDate::kWeekdays[index];
    case 2: return QBDate::kAbbrevMonths[index];
    default: return QBDate::kMonths[index];
  }
}

// Appends to out while it fits (one byte stays for the NUL).
void append(char* out, uint32_t size, uint32_t& used, const char* text) {
  // Text that does not fit is cut without notice. The size must be at least 1, as the NUL is
  // written in every case.
  for (; *text != '\0' && used + 1 < size; ++text) out[used++] = *text;
  out[used] = '\0';
}

// A local time written by a %-picture of the system forms.
void format_picture(const char* picture, const QBBrokenTime& t, char* out, uint32_t size) {
  uint32_t used = 0;
  out[0] = '\0';
  char scratch[64];
  char number[16];
  for (const char* p = picture; *p != '\0'; ++p) {
    if (*p != '%') {
      const char literal[2] = {*p, '\0'};
      append(out, size, used, literal);
      continue;
    }
    // A "#" after the percent sign drops the leading zero: day 5 is "05" by %d and "5" by %#d.
    const bool bare = p[1] == '#';
    if (bare) ++p;
    // A picture that ends right after "%" or "%#" stops here, before the directive would be read
    // from the NUL.
    if (p[1] == '\0') break;
    const char directive = *++p;
    const int32_t year = t.year + 1900;
    switch (directive) {
      case 'm': snprintf(number, sizeof number, bare ? "%d" : "%02d", t.month + 1); break;
      case 'd': case 'e': snprintf(number, sizeof number, bare ? "%d" : "%02d", t.day); break;
      // The second remainder keeps the result within 0 to 99 for a negative year too, where %
      // alone gives a negative number.
      case 'y': snprintf(number, sizeof number, bare ? "%d" : "%02d", ((year % 100) + 100) % 100); break;
      case 'Y': snprintf(number, sizeof number, "%d", year); break;
      // Names are appended directly, and the continue moves on to the next picture character,
      // skipping the append of number below.
      case 'a': append(out, size, used, name_of(0, t.weekday, true, scratch, sizeof scratch)); continue;
      case 'A': append(out, size, used, name_of(1, t.weekday, true, scratch, sizeof scratch)); continue;
      case 'b': append(out, size, used, name_of(2, t.month, true, scratch, sizeof scratch)); continue;
      case 'B': append(out, size, used, name_of(3, t.month, true, scratch, sizeof scratch)); continue;
      // Any other directive writes nothing.
      default: continue;
    }
    append(out, size, used, number);
  }
}

bool set_text(QBExecPoint& ep, const char* text) {
  return ep.copyString(text, static_cast<uint32_t>(strlen(text)));
}

void ensure_system_formats() {
  if (!QBsystemdatesloaded) QBDate::loadSystemFormats();
}

// The moment of a reading: the local time by the zone's rules, or the time read as
// UTC less the zone that the text named.
bool moment_of(const QBDateReading& reading, int64_t& moment) {
  if (reading.isMoment) {
    moment = reading.moment;
    return in_range(moment);
  }
  int64_t utc;
  if (!QBDate::toSeconds(reading.time, utc)) return false;
  if (reading.hasZone) {
    // zoneSeconds counts east of UTC, so it is subtracted: 12:00 with a zone of +7200 is 10:00
    // UTC.
    moment = utc - reading.zoneSeconds;
  } else if (!os_local_moment(reading.time, moment)) {
    return false;
  }
  // Tested only now, since the zone can carry a time near either end past the limits.
  return in_range(moment);
}

// The moment of a value: a number other than 0 is one (rounded to the second), any
// other value is read as a date or time text, first by the source formats.
bool value_moment(const QBExecPoint& ep, int32_t from1, int32_t from2, int64_t& moment) {
  double number = 0;
  bool is_number = false;
  if (ep.kind == QB_VALUE_NUMBER || ep.kind == QB_VALUE_BOTH) {
    number = ep.number;
    is_number = true;
  } else if (ep.kind == QB_VALUE_STRING) {
    // A text that is wholly a number counts as seconds, just like a number value; whether octal
    // forms count follows the exec point's setting.
    is_number = util_strtonum(ep.getString(), number, ep.convertOctals);
  } else {
    return false;
  }
  if (is_number && number != 0) {
    if (!std::isfinite(number)) return false;
    // Halves round upward: 1.5 gives 2 and -1.5 gives -1.
    const double rounded = std::floor(number + 0.5);
    // The range is tested while the value is still a double, because casting one that does not fit
    // into 64 bits is undefined.
    if (rounded < static_cast<double>(kFirstMoment) || rounded > static_cast<double>(kLastMoment)) return false;
    moment = static_cast<int64_t>(rounded);
    return true;
  }
  // A number 0 is read as the text "0".
  const QBString text = ep.kind == QB_VALUE_STRING ? ep.getString() : "0"_qb;
  if (text.length == 0) return false;
  // A text that gives only a time is taken on today's date.
  QBDateReading reading;
  os_sync_time();
  if (os_local_time(static_cast<int64_t>(std::floor(os_seconds())), reading.time)) {
    // Only the date of today is kept; the time of day starts at midnight until a parser sets it.
    reading.time.hour = 0;
    reading.time.minute = 0;
    reading.time.second = 0;
  }
  QBDateCursor cursor{text.sptr, text.length};
  // The second format is tried only where the first one matched, and continues at the cursor the
  // first left. A format that fails restores the cursor, so the general parser then starts from
  // the same place.
  if (from1 != 0 && QBDate::parseByFormat(ep, from1, cursor, reading) && from2 != 0) {
    QBDate::parseByFormat(ep, from2, cursor, reading);
  }
  // Runs even when the source formats matched, on whatever they left, and its result decides
  // whether the value is a date.
  if (!QBDate::parse(ep, cursor, reading)) return false;
  return moment_of(reading, moment);
}

}  // namespace

bool QBDate::isLeapYear(int32_t yearsSince1900) {
  // Widened before adding 1900, so that a year near the 32-bit limit cannot overflow.
  const int64_t year = static_cast<int64_t>(yearsSince1900) + 1900;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The result counts from 0. For 1 March 2024: 0 + 31 + 28 = 59, and the leap day makes it 60. The
// leap day counts only from March on, hence month > 1.
void QBDate::computeYearDay(QBBrokenTime& time) {
  int32_t day = time.day - 1;
  for (int32_t m = 0; m < time.month && m < 12; ++m) day += kMonthDays[m];
  if (time.month > 1 && isLeapYear(time.year)) ++day;
  time.yearday = day;
}

bool QBDate::toSeconds(const QBBrokenTime& time, int64_t& seconds) {
  // The month must be tested first: month_length uses it as an index, and the short circuit keeps
  // a bad one away from the table.
  if (time.month < 0 || time.month > 11 || time.day < 1 || time.day > month_length(time.month, time.year) ||
      time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59) {
    return false;
  }
  const int64_t days = days_from_civil(static_cast<int64_t>(time.year) + 1900, time.month + 1, time.day);
  // The seconds are added unchecked, so a second of 60 lands on the start of the next minute.
  seconds = days * 86400 + time.hour * 3600 + time.minute * 60 + static_cast<int64_t>(time.second);
  return true;
}

int32_t QBDate::stripModifier(int32_t code, bool& system) {
  // The system test has to come first, since a system code is also above QB_DATE_ENGLISH: 2003
  // gives 3 with the flag set, 1003 gives 3 with it cleared.
  if (code > QB_DATE_SYSTEM) {
    system = true;
    ensure_system_formats();
    return code - QB_DATE_SYSTEM;
  }
  if (code > QB_DATE_ENGLISH) {
    system = false;
    return code - QB_DATE_ENGLISH;
  }
  return code;
}

void QBDate::loadSystemFormats() {
  os_load_time_locale();
  os_date_format(1, QBshortdateformat, QB_DATE_PICTURE_SIZE);
  os_date_format(3, QBlongdateformat, QB_DATE_PICTURE_SIZE);
  // The abbreviated picture is the long one with short names.
  strcpy(QBabbrevdateformat, QBlongdateformat);
  // Each change swaps one letter for another, as %A to %a or %#B to %#b, so the picture keeps its
  // length and can be edited in place.
  for (char* p = QBabbrevdateformat; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] == '#') ++p;
    if (p[1] == 'A') p[1] = 'a';
    if (p[1] == 'B') p[1] = 'b';
  }
  QBsystemdatesloaded = true;
}

bool QBDate::formatInternetDate(char* buffer, uint32_t size, int64_t moment) {
  QBBrokenTime t;
  int64_t local;
  // Reading the local time back as if it were UTC gives a count whose distance from the moment is
  // the zone offset, with daylight saving as it applies at that moment.
  if (!in_range(moment) || !os_local_time(moment, t) || !toSeconds(t, local)) return false;
  // The offset of this moment, its sign kept when it is under an hour.
  const int64_t offset = local - moment;
  // Sign and size are written apart, because the hours alone would lose the sign: -1800 has 0
  // hours and must give "-0030". For -19800 the result is "-0530".
  const int64_t magnitude = offset < 0 ? -offset : offset;
  snprintf(buffer, size, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", kAbbrevWeekdays[t.weekday], t.day,
           kAbbrevMonths[t.month], t.year + 1900, t.hour, t.minute, t.second, offset < 0 ? '-' : '+',
           static_cast<int>(magnitude / 3600), static_cast<int>(magnitude / 60 % 60));
  return true;
}

bool QBDate::formatDate(int64_t moment, int32_t type, QBExecPoint& ep, bool system) {
  char out[256];
  QBBrokenTime t;
  // The internet form ignores the system flag and uses the English names.
  if (type == QB_DATE_INTERNET) {
    if (!formatInternetDate(out, sizeof out, moment)) return false;
    return set_text(ep, out);
  }
  if (!in_range(moment) || !os_local_time(moment, t)) return false;
  if (system) {
    ensure_system_formats();
    const char* picture = type == QB_DATE_SHORT         ? QBshortdateformat
                          : type == QB_DATE_ABBREVIATED ? QBabbrevdateformat
                                                        : QBlongdateformat;
    format_picture(picture, t, out, sizeof out);
  } else if (type == QB_DATE_SHORT) {
    snprintf(out, sizeof out, "%d/%d/%02d", t.month + 1, t.day, (t.year + 1900) % 100);
  } else if (type == QB_DATE_ABBREVIATED) {
    snprintf(out, sizeof out, "%s, %s %d, %d", kAbbrevWeekdays[t.weekday], kAbbrevMonths[t.month], t.day,
             t.year + 1900);
  } else {
    snprintf(out, sizeof out, "%s, %s %d, %d", kWeekdays[t.weekday], kMonths[t.month], t.day, t.year + 1900);
  }
  return set_text(ep, out);
}

bool QBDate::formatTime(int64_t moment, int32_t type, QBExecPoint& ep) {
  QBBrokenTime t;
  if (!in_range(moment) || !os_local_time(moment, t)) return false;
  char out[64];
  int hour = t.hour;
  const char* half = "";
  // Hour 0 becomes 12 AM, 12 stays 12 PM, and 13 becomes 1 PM. The half must be chosen before the
  // hour is changed.
  if (QBtwelvetime) {
    half = hour < 12 ? "AM" : "PM";
    if (hour == 0) hour = 12;
    if (hour > 12) hour -= 12;
  }
  // Only the long form shows seconds; an abbreviated time is written like a short one. The 24-hour
  // pictures leave the last argument unused, which printf allows.
  if (type == QB_DATE_LONG) {
    snprintf(out, sizeof out, QBtwelvetime ? "%d:%02d:%02d %s" : "%d:%02d:%02d", hour, t.minute, t.second, half);
  } else {
    snprintf(out, sizeof out, QBtwelvetime ? "%d:%02d %s" : "%d:%02d", hour, t.minute, half);
  }
  return set_text(ep, out);
}

bool QBDate::format(QBExecPoint& ep, int32_t code, int64_t moment) {
  bool system = ep.useSystemDate;
  const int32_t base = stripModifier(code, system);
  switch (base) {
    case QB_DATE_SECONDS: {
      if (!in_range(moment)) return false;
      char out[24];
      if (!ep.copyString(out, write_int64(out, moment))) return false;
      // The number is stored beside the text, so the seconds form yields a value that is both.
      ep.number = static_cast<double>(moment);
      ep.kind = QB_VALUE_BOTH;
      return true;
    }
    case QB_DATE_ITEMS: {
      QBBrokenTime t;
      if (!in_range(moment) || !os_local_time(moment, t)) return false;
      char out[96];
      // Month and weekday are written from 1, so Sunday is 1.
      snprintf(out, sizeof out, "%d,%d,%d,%d,%d,%d,%d", t.year + 1900, t.month + 1, t.day, t.hour, t.minute,
               t.second, t.weekday + 1);
      return set_text(ep, out);
    }
    case QB_DATE_SHORT_TIME: case QB_DATE_ABBREVIATED_TIME: case QB_DATE_LONG_TIME:
      // Subtracting the word's code leaves the plain type: QB_DATE_LONG_TIME is 10, and 10 - 7 =
      // 3, QB_DATE_LONG. Dates work the same way with 11.
      return formatTime(moment, base - QB_DATE_TIME_WORD, ep);
    case QB_DATE_SHORT_DATE: case QB_DATE_ABBREVIATED_DATE: case QB_DATE_LONG_DATE: case QB_DATE_INTERNET_DATE:
      return formatDate(moment, base - QB_DATE_DATE_WORD, ep, system);
    // A bare short, abbreviated, long or internet code ends here too: without the time or date
    // word it names no form.
    default:
      return false;
  }
}

bool QBDate::toMoment(const QBExecPoint& settings, const QBString& text, int64_t& moment) {
  QBExecPoint value;
  // The text is placed in a value of its own that only takes over the settings, so the caller's
  // exec point keeps its value.
  value.settingsFrom(settings);
  value.text = text.sptr;
  value.length = text.length;
  value.kind = QB_VALUE_STRING;
  return value_moment(value, 0, 0, moment);
}

QBConvertStatus QBDate::convert(QBExecPoint& ep, int32_t from1, int32_t from2, int32_t to1, int32_t to2) {
  int64_t moment;
  if (!value_moment(ep, from1, from2, moment)) return QB_CONVERT_NO_DATE;
  bool system = ep.useSystemDate;
  const int32_t base1 = stripModifier(to1, system);
  const int32_t base2 = stripModifier(to2, system);
  // Bare types (1 to 4) and the bare words time and date (7 and 11) are refused before anything is
  // written. The flag from stripModifier is not used further here, as format strips the full code
  // again.
  if (base1 < QB_DATE_SECONDS || base1 > QB_DATE_INTERNET_DATE || base1 == QB_DATE_TIME_WORD ||
      base1 == QB_DATE_DATE_WORD || (to2 != 0 && (base2 < QB_DATE_SECONDS || base2 > QB_DATE_INTERNET_DATE ||
                                                  base2 == QB_DATE_TIME_WORD || base2 == QB_DATE_DATE_WORD))) {
    return QB_CONVERT_NO_DATE;
  }
  // Written aside first, so that a failure leaves the value as it was.
  QBExecPoint first;
  first.settingsFrom(ep);
  if (!format(first, to1, moment)) return QB_CONVERT_FAILED;
  if (to2 == 0) {
    if (!ep.copyString(first.text, first.length)) return QB_CONVERT_FAILED;
    // Number and kind are carried over as well, or a conversion to seconds would lose its numeric
    // side.
    ep.number = first.number;
    ep.kind = first.kind;
    return QB_CONVERT_DONE;
  }
  QBExecPoint second;
  second.settingsFrom(ep);
  if (!format(second, to2, moment)) return QB_CONVERT_FAILED;
  if (!first.appendWithSeparator(second.getString(), QB_SEPARATOR_SPACE, false)) return QB_CONVERT_FAILED;
  return ep.copyString(first.text, first.length) ? QB_CONVERT_DONE : QB_CONVERT_FAILED;
}

bool QBDate::currentDate(int32_t code, QBExecPoint& ep) {
  bool system = ep.useSystemDate;
  const int32_t base = stripModifier(code, system);
  // Any base code that is not abbreviated, long or internet falls back to the short date.
  const int32_t type = base == QB_DATE_ABBREVIATED || base == QB_DATE_LONG || base == QB_DATE_INTERNET
                           ? base
                           : QB_DATE_SHORT;
  os_sync_time();
  return formatDate(static_cast<int64_t>(std::floor(os_seconds())), type, ep, system);
}

bool QBDate::currentTime(int32_t code, QBExecPoint& ep) {
  bool system = ep.useSystemDate;
  const int32_t base = stripModifier(code, system);
  os_sync_time();
  // Everything but long gives the short time.
  return formatTime(static_cast<int64_t>(std::floor(os_seconds())), base == QB_DATE_LONG ? QB_DATE_LONG : QB_DATE_SHORT,
                    ep);
}

namespace {

// Twelve months or seven weekdays, one a line: numbers for the short form, else names.
bool list_names(int32_t code, QBExecPoint& ep, int count, int abbreviatedKind) {
  bool system = ep.useSystemDate;
  const int32_t base = QBDate::stripModifier(code, system);
  // The flag can also come from useSystemDate with a plain code, in which case stripModifier has
  // loaded nothing, so the locale is made ready here.
  if (system) ensure_system_formats();
  ep.clear();
  char scratch[64];
  for (int i = 0; i < count; ++i) {
    const char* line;
    if (base == QB_DATE_SHORT) {
      snprintf(scratch, sizeof scratch, "%d", i + 1);
      line = scratch;
    } else {
      // Name kinds come in pairs with the full names right after the abbreviated ones: 0 and 1 for
      // weekdays, 2 and 3 for months.
      const int kind = base == QB_DATE_ABBREVIATED ? abbreviatedKind : abbreviatedKind + 1;
      line = name_of(kind, i, system, scratch, sizeof scratch);
    }
    const QBString piece(line, static_cast<uint32_t>(strlen(line)));
    // The piece may point into scratch, so it is appended before the next round overwrites it. A
    // failed append leaves the value partly built.
    if (!ep.appendWithSeparator(piece, QB_SEPARATOR_LF, i == 0)) return false;
  }
  return true;
}

}  // namespace

bool QBDate::monthNames(int32_t code, QBExecPoint& ep) { return list_names(code, ep, 12, 2); }

bool QBDate::weekdayNames(int32_t code, QBExecPoint& ep) { return list_names(code, ep, 7, 0); }

bool QBDate::dateFormat(int32_t code, QBExecPoint& ep) {
  // Loaded whatever the code, because the result is one of the system pictures even for an
  // "english" or plain code; only the base code chooses which.
  ensure_system_formats();
  bool system = ep.useSystemDate;
  const int32_t base = stripModifier(code, system);
  return set_text(ep, base == QB_DATE_SHORT         ? QBshortdateformat
                      : base == QB_DATE_ABBREVIATED ? QBabbrevdateformat
                                                    : QBlongdateformat);
}
