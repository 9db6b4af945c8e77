// QBDate: the engine's dates and times. A moment (seconds since 1970-01-01 00:00 UTC,
// 64 bits) is written in the script language's forms (short, abbreviated, long and
// internet dates, short and long times, seconds, date items) and read back from any of
// them. Local time and daylight saving follow the platform's zone rules for the moment
// converted; the system forms follow the user's locale pictures and names.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"
#include "platform/dates.h"

class QBExecPoint;

// Format codes of the date and time words: a base plus a modifier, "english" adds
// 1000 and "system" 2000.
enum QBDateCode : int32_t {
  QB_DATE_SHORT = 1,
  QB_DATE_ABBREVIATED = 2,
  QB_DATE_LONG = 3,
  QB_DATE_INTERNET = 4,
  QB_DATE_SECONDS = 5,
  QB_DATE_ITEMS = 6,
  QB_DATE_TIME_WORD = 7,
  QB_DATE_SHORT_TIME = 8,
  QB_DATE_ABBREVIATED_TIME = 9,
  QB_DATE_LONG_TIME = 10,
  QB_DATE_DATE_WORD = 11,
  QB_DATE_SHORT_DATE = 12,
  QB_DATE_ABBREVIATED_DATE = 13,
  QB_DATE_LONG_DATE = 14,
  QB_DATE_INTERNET_DATE = 15,
  QB_DATE_ENGLISH = 1000,
  QB_DATE_SYSTEM = 2000,
};

// A cursor over the text being read: both advance as text is consumed.
struct QBDateCursor {
  const char* text;
  uint32_t remaining;
};

// What a parse read: a broken-down local time, or a moment given as plain seconds; an
// internet date also carries its zone offset.
struct QBDateReading {
  QBBrokenTime time;
  int64_t moment = 0;
  bool isMoment = false;  // plain seconds: time is unused
  bool timeRead = false;  // a time of day was read (a date alone is taken at 02:00)
  bool hasZone = false;
  int32_t zoneSeconds = 0;  // east of UTC
};

enum QBConvertStatus : uint8_t {
  QB_CONVERT_DONE = 0,
  QB_CONVERT_NO_DATE = 1,  // the value is no date or time, or no target form was given
  QB_CONVERT_FAILED = 2,   // the date could not be written (memory ran out)
};

class QBDate {
 public:
  // Converts the value in place: from the source formats (0 none), or any form the
  // parser reads, to the target formats (the second, when not 0, follows after a
  // space). On failure the value is untouched.
  static QBConvertStatus convert(QBExecPoint& ep, int32_t from1, int32_t from2, int32_t to1, int32_t to2);
  // The moment of a date or time text (or number of seconds), with the exec point's
  // settings (centuryCutoff, useSystemDate); false when it is none. The sort key of
  // dateTime sorting and the test of "is a date".
  static bool toMoment(const QBExecPoint& settings, const QBString& text, int64_t& moment);

  // Writes the moment in the target form as the exec point's value; false for a code
  // that is no form, or a moment the platform cannot convert.
  static bool format(QBExecPoint& ep, int32_t code, int64_t moment);
  // type 1 short, 2 abbreviated, 3 long, 4 internet.
  static bool formatDate(int64_t moment, int32_t type, QBExecPoint& ep, bool system);
  // type 1 short, 2 abbreviated, 3 long.
  static bool formatTime(int64_t moment, int32_t type, QBExecPoint& ep);
  // The internet date with the zone offset of that moment; false when the moment
  // cannot be converted. The buffer holds 64 bytes.
  static bool formatInternetDate(char* buffer, uint32_t size, int64_t moment);

  // The date and time functions and properties; code is the form with modifiers.
  static bool currentDate(int32_t code, QBExecPoint& ep);
  static bool currentTime(int32_t code, QBExecPoint& ep);
  static bool monthNames(int32_t code, QBExecPoint& ep);
  static bool weekdayNames(int32_t code, QBExecPoint& ep);
  static bool dateFormat(int32_t code, QBExecPoint& ep);
  // Sets the time locale to the user's and reads the three system pictures.
  static void loadSystemFormats();

  // The base code; a "system" code sets the flag (loading the pictures), an
  // "english" code clears it, a plain code keeps it.
  static int32_t stripModifier(int32_t code, bool& system);
  // The broken-down time read as UTC; false for a month, day, hour or minute out of
  // range (the seconds may hold any value).
  static bool toSeconds(const QBBrokenTime& time, int64_t& seconds);
  static bool isLeapYear(int32_t yearsSince1900);
  static void computeYearDay(QBBrokenTime& time);

  // The parsers. Each reads at the cursor into the reading and advances the cursor.
  static bool parse(const QBExecPoint& settings, QBDateCursor& cursor, QBDateReading& reading);
  // On failure the cursor is restored.
  static bool parseByFormat(const QBExecPoint& settings, int32_t code, QBDateCursor& cursor,
                            QBDateReading& reading);
  static bool parseShortDate(QBDateCursor& cursor, QBDateReading& reading, uint16_t cutoff, bool system);
  static bool parseNamedDate(QBDateCursor& cursor, QBDateReading& reading, uint16_t cutoff, bool system);
  static bool parseTime(QBDateCursor& cursor, QBDateReading& reading);
  static bool parseDateItems(QBDateCursor& cursor, QBDateReading& reading);
  static bool parseByPicture(QBDateCursor& cursor, QBDateReading& reading, uint16_t cutoff,
                             const char* picture);
  static bool matchName(QBDateCursor& cursor, const char* const* names, int count, int& index);
  // kind as os_time_name: 0 abbreviated weekdays, 1 weekdays, 2 abbreviated months, 3 months.
  static bool matchLocaleName(QBDateCursor& cursor, int kind, int& index);

  // English names, index 0 first (Sunday, January).
  static const char* const kAbbrevWeekdays[7];
  static const char* const kWeekdays[7];
  static const char* const kAbbrevMonths[12];
  static const char* const kMonths[12];
};
