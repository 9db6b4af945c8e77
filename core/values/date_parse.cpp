// The readers of date and time texts: every form the engine writes, in any order and
// combination, the one-form readers of convert's source formats, and the reading by
// the system pictures.
#include <cstring>

#include "core/base/chartable.h"
#include "core/base/qbstring.h"
#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"

namespace {

// The zone names an internet date may end with instead of an offset.
const char* const kUtcNames[] = {"GMT", "UTC", "UT", "Z"};

bool is_space(char c) { return qb_isspace(static_cast<unsigned char>(c)); }
bool is_digit(char c) { return qb_isdigit(static_cast<unsigned char>(c)); }
bool is_letter(char c) { return qb_isalpha(static_cast<unsigned char>(c)); }

void skip_space(QBDateCursor& c) {
  while (c.remaining != 0 && is_space(*c.text)) {
    ++c.text;
    --c.remaining;
  }
}

// One integer field ended by the delimiter (or white space, or the end); the cursor
// moves on in any case. delimited tells whether the delimiter itself was taken.
bool read_field(QBDateCursor& c, char delimiter, int32_t& value, bool* delimited = nullptr) {
  const char* start = c.text;
  bool ok;
  value = util_strtol(c.text, c.remaining, delimiter, ok, false, false);
  if (delimited != nullptr) {
    const char* last = c.text;
    while (last > start && is_space(last[-1])) --last;
    *delimited = ok && delimiter != 0 && last > start && last[-1] == delimiter;
  }
  return ok;
}

// An optional field: the cursor moves only when it reads.
bool read_optional(QBDateCursor& c, char delimiter, int32_t& value) {
  QBDateCursor trial = c;
  if (!read_field(trial, delimiter, value)) return false;
  c = trial;
  return true;
}

// The digits of the last number between two points of the text: a year written
// with three or more ("0025") is a full year, however small.
int digits_between(const char* from, const char* to) {
  // The last number read: a delimiter or spaces after it do not count.
  while (to > from && !(to[-1] >= '0' && to[-1] <= '9')) --to;
  int digits = 0;
  for (; to > from && to[-1] >= '0' && to[-1] <= '9'; --to) ++digits;
  return digits;
}

// Two-digit years fall in the century the cutoff gives; full years lose 1900.
bool apply_year(int32_t year, int digits, uint16_t cutoff, QBBrokenTime& time) {
  if (year < 0) return false;
  if (year > 99 || digits > 2) {
    time.year = year - 1900;
  } else {
    time.year = year < cutoff ? 100 + year : year;
  }
  return true;
}

// A date without a time of its own is taken at 02:00, clear of daylight-saving
// changes at midnight.
void date_read(QBDateReading& reading) {
  if (!reading.timeRead) reading.time.hour = 2;
  QBDate::computeYearDay(reading.time);
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

// The Gregorian date of a day count from 1970-01-01.
void civil_from_days(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool prefix_matches(const QBDateCursor& c, const char* name, uint32_t length) {
  return length != 0 && length <= c.remaining && util_compare_nocase(c.text, name, length) == 0;
}

void skip_space_and_commas(QBDateCursor& c) {
  while (c.remaining != 0 && (is_space(*c.text) || *c.text == ',')) {
    ++c.text;
    --c.remaining;
  }
}

}  // namespace

bool QBDate::matchName(QBDateCursor& cursor, const char* const* names, int count, int& index) {
  QBDateCursor c = cursor;
  skip_space_and_commas(c);
  for (int i = 0; i < count; ++i) {
    const uint32_t length = static_cast<uint32_t>(strlen(names[i]));
    if (prefix_matches(c, names[i], length)) {
      cursor.text = c.text + length;
      cursor.remaining = c.remaining - length;
      index = i;
      return true;
    }
  }
  return false;
}

bool QBDate::matchLocaleName(QBDateCursor& cursor, int kind, int& index) {
  QBDateCursor c = cursor;
  skip_space_and_commas(c);
  const int count = kind < 2 ? 7 : 12;
  char name[64];
  for (int i = 0; i < count; ++i) {
    if (!os_time_name(kind, i, name, sizeof name)) continue;
    const uint32_t length = static_cast<uint32_t>(strlen(name));
    if (prefix_matches(c, name, length)) {
      cursor.text = c.text + length;
      cursor.remaining = c.remaining - length;
      index = i;
      return true;
    }
  }
  return false;
}

bool QBDate::parseTime(QBDateCursor& cursor, QBDateReading& reading) {
  QBDateCursor c = cursor;
  int32_t hours, minutes, seconds = 0;
  bool colon = false;
  if (!read_field(c, ':', hours) || !read_field(c, ':', minutes, &colon)) return false;
  // Seconds only after a second colon: a number after the minutes belongs to what follows.
  if (colon && !read_optional(c, ' ', seconds)) seconds = 0;
  if (c.remaining >= 2) {
    const char mark = static_cast<char>(qb_fold(static_cast<unsigned char>(c.text[0])));
    if (mark == 'a' || mark == 'p') {
      if (qb_fold(static_cast<unsigned char>(c.text[1])) != 'm') return false;
      if (mark == 'p' && hours != 12) hours += 12;
      if (mark == 'a' && hours == 12) hours = 0;
      c.text += 2;
      c.remaining -= 2;
    }
  }
  reading.time.hour = hours;
  reading.time.minute = minutes;
  reading.time.second = seconds;
  reading.timeRead = true;
  cursor = c;
  return true;
}

bool QBDate::parseShortDate(QBDateCursor& cursor, QBDateReading& reading, uint16_t cutoff, bool system) {
  if (system) return parseByPicture(cursor, reading, cutoff, QBshortdateformat);
  QBDateCursor c = cursor;
  int32_t month, day, year;
  if (!read_field(c, '/', month) || !read_field(c, '/', day)) return false;
  const char* year_start = c.text;
  if (read_optional(c, 0, year) && !apply_year(year, digits_between(year_start, c.text), cutoff, reading.time)) {
    return false;
  }
  reading.time.month = month - 1;
  reading.time.day = day;
  date_read(reading);
  cursor = c;
  return true;
}

bool QBDate::parseNamedDate(QBDateCursor& cursor, QBDateReading& reading, uint16_t cutoff, bool system) {
  if (system) return parseByPicture(cursor, reading, cutoff, QBlongdateformat);
  QBDateCursor c = cursor;
  int index;
  if (!matchName(c, kWeekdays, 7, index)) matchName(c, kAbbrevWeekdays, 7, index);
  skip_space_and_commas(c);
  int32_t day, year;
  bool internet = false;
  if (matchName(c, kMonths, 12, index) || matchName(c, kAbbrevMonths, 12, index)) {
    // Month name, day, comma, year.
    if (!read_field(c, ',', day)) return false;
  } else {
    // The internet form: day, abbreviated month name, year, time, zone.
    if (!read_field(c, ',', day) || !matchName(c, kAbbrevMonths, 12, index)) return false;
    internet = true;
  }
  reading.time.month = index;
  reading.time.day = day;
  const char* year_start = c.text;
  if (read_optional(c, 0, year) && !apply_year(year, digits_between(year_start, c.text), cutoff, reading.time)) {
    return false;
  }
  if (internet) {
    if (!parseTime(c, reading)) return false;
    int32_t zone;
    int utc;
    if (read_optional(c, 0, zone)) {
      const int32_t magnitude = zone < 0 ? -zone : zone;
      if (magnitude % 100 > 59 || magnitude / 100 > 23) return false;
      reading.hasZone = true;
      reading.zoneSeconds = (zone < 0 ? -1 : 1) * (magnitude / 100 * 3600 + magnitude % 100 * 60);
    } else if (matchName(c, kUtcNames, 4, utc)) {
      reading.hasZone = true;
      reading.zoneSeconds = 0;
    }
    computeYearDay(reading.time);
  } else {
    date_read(reading);
  }
  cursor = c;
  return true;
}

bool QBDate::parseDateItems(QBDateCursor& cursor, QBDateReading& reading) {
  QBDateCursor c = cursor;
  int32_t items[7];
  for (int i = 0; i < 7; ++i) {
    if (!read_field(c, i < 6 ? ',' : ' ', items[i])) return false;
  }
  // Values out of range carry into the next larger unit, months with their lengths.
  int64_t second = items[5], minute = items[4], hour = items[3], day = items[2];
  int64_t month = static_cast<int64_t>(items[1]) - 1, year = items[0];
  minute += floor_div(second, 60);
  second -= floor_div(second, 60) * 60;
  hour += floor_div(minute, 60);
  minute -= floor_div(minute, 60) * 60;
  day += floor_div(hour, 24);
  hour -= floor_div(hour, 24) * 24;
  year += floor_div(month, 12);
  month -= floor_div(month, 12) * 12;
  int64_t y, m, d;
  civil_from_days(days_from_civil(year, month + 1, 1) + day - 1, y, m, d);
  if (y - 1900 < INT32_MIN / 2 || y - 1900 > INT32_MAX / 2) return false;
  reading.time.year = static_cast<int32_t>(y - 1900);
  reading.time.month = static_cast<int32_t>(m - 1);
  reading.time.day = static_cast<int32_t>(d);
  reading.time.hour = static_cast<int32_t>(hour);
  reading.time.minute = static_cast<int32_t>(minute);
  reading.time.second = static_cast<int32_t>(second);
  reading.timeRead = true;
  computeYearDay(reading.time);
  cursor = c;
  return true;
}

bool QBDate::parseByPicture(QBDateCursor& cursor, QBDateReading& reading, uint16_t cutoff,
                            const char* picture) {
  QBDateCursor c = cursor;
  const char* p = picture;
  while (*p != '\0' && c.remaining != 0) {
    skip_space(c);
    while (is_space(*p)) ++p;
    if (*p == '\0' || c.remaining == 0) break;
    if (*p != '%') {
      // Any other picture character stands for one character of the text.
      ++p;
      ++c.text;
      --c.remaining;
      continue;
    }
    ++p;
    if (*p == '#') ++p;
    const char directive = *p;
    if (directive == '\0') break;
    ++p;
    const char delimiter = *p;
    int index;
    int32_t value;
    bool delimited = false;
    switch (directive) {
      case 'A': case 'a': {
        const int first = directive == 'A' ? 1 : 0;
        if (!matchLocaleName(c, first, index) && !matchLocaleName(c, 1 - first, index)) return false;
        break;
      }
      case 'B': case 'b': {
        const int first = directive == 'B' ? 3 : 2;
        if (!matchLocaleName(c, first, index) && !matchLocaleName(c, 5 - first, index)) return false;
        reading.time.month = index;
        break;
      }
      case 'd': case 'e': case 'm':
        // A second reading with "/" from where the first stopped.
        if (!read_field(c, delimiter, value, &delimited) && !read_field(c, '/', value)) return false;
        if (directive == 'm') {
          reading.time.month = value - 1;
        } else {
          reading.time.day = value;
        }
        break;
      case 'Y': case 'y':
        if (!read_field(c, delimiter, value, &delimited) || !apply_year(value, 0, cutoff, reading.time)) return false;
        break;
      case 'C': case 'H': case 'I': case 'J': case 'M': case 'S': case 'k': case 'l':
        read_field(c, delimiter, value, &delimited);
        break;
      case 'p': {
        const uint32_t skip = c.remaining < 2 ? c.remaining : 2;
        c.text += skip;
        c.remaining -= skip;
        break;
      }
      default:
        break;
    }
    // The number took the picture's delimiter with it.
    if (delimited) ++p;
  }
  date_read(reading);
  cursor = c;
  return true;
}

bool QBDate::parseByFormat(const QBExecPoint& settings, int32_t code, QBDateCursor& cursor,
                           QBDateReading& reading) {
  bool system = settings.useSystemDate;
  const int32_t base = stripModifier(code, system);
  QBDateCursor c = cursor;
  QBDateReading trial = reading;
  bool read;
  switch (base) {
    case QB_DATE_ITEMS: read = parseDateItems(c, trial); break;
    case QB_DATE_SHORT_TIME: case QB_DATE_ABBREVIATED_TIME: case QB_DATE_LONG_TIME:
      read = parseTime(c, trial);
      break;
    case QB_DATE_SHORT_DATE: read = parseShortDate(c, trial, settings.centuryCutoff, system); break;
    case QB_DATE_ABBREVIATED_DATE: case QB_DATE_LONG_DATE: case QB_DATE_INTERNET_DATE:
      read = parseNamedDate(c, trial, settings.centuryCutoff, system);
      break;
    default: read = false; break;
  }
  if (!read) return false;
  cursor = c;
  reading = trial;
  return true;
}

bool QBDate::parse(const QBExecPoint& settings, QBDateCursor& cursor, QBDateReading& reading) {
  if (cursor.remaining == 0) return true;
  const uint16_t cutoff = settings.centuryCutoff;
  bool readSomething = false;
  for (;;) {
    skip_space(cursor);
    if (cursor.remaining == 0) return readSomething;
    QBDateCursor c = cursor;
    QBDateReading trial = reading;
    bool read = false;
    bool last = false;
    if (settings.useSystemDate) {
      read = parseShortDate(c, trial, cutoff, true) && c.text != cursor.text;
      if (!read) {
        c = cursor;
        trial = reading;
        read = parseNamedDate(c, trial, cutoff, true) && c.text != cursor.text;
      }
    }
    if (!read) {
      c = cursor;
      trial = reading;
      const char first = *c.text;
      QBDateCursor probe = c;
      bool delimited = false;
      int32_t value;
      const bool number = read_field(probe, '/', value, &delimited);
      const char stop = probe.remaining != 0 ? *probe.text : '\0';
      if (!is_digit(first) && first != '+' && first != '-' && first != '.') {
        read = parseNamedDate(c, trial, cutoff, false);
      } else if (delimited || (!number && stop == '-')) {
        read = parseShortDate(c, trial, cutoff, false);
      } else if (!number && stop == ':') {
        read = parseTime(c, trial);
      } else if (!number && stop == ',') {
        read = parseDateItems(c, trial);
        last = true;
      } else if (number && probe.remaining == 0 && !readSomething) {
        // Plain seconds.
        trial.isMoment = true;
        trial.moment = value;
        read = true;
        c = probe;
      } else if (number && is_letter(stop)) {
        // A day before a month name: the internet form without its weekday.
        read = parseNamedDate(c, trial, cutoff, false);
      }
    }
    // What was read before stands when the rest is not a date or time.
    if (!read || c.text == cursor.text) return readSomething;
    cursor = c;
    reading = trial;
    readSomething = true;
    if (last || reading.isMoment) return true;
  }
}
