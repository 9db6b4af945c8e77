// The state and constants of the value layer. reset_value_globals puts the state back
// to its start-up values.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

// Text constants.
inline constexpr QBString QBtruestring{"true", 4};
inline constexpr QBString QBfalsestring{"false", 5};
inline constexpr QBString QBemptystring{"", 0};
// The number of a value that has only a text form: the largest finite double.
inline constexpr double QBnonumber = 1.7976931348623157e308;

// The system date pictures (%-pictures of the user's locale), read on first use.
inline constexpr uint32_t QB_DATE_PICTURE_SIZE = 128;
extern char QBshortdateformat[QB_DATE_PICTURE_SIZE];
extern char QBabbrevdateformat[QB_DATE_PICTURE_SIZE];
extern char QBlongdateformat[QB_DATE_PICTURE_SIZE];
extern bool QBsystemdatesloaded;  // the three pictures have been read
extern bool QBtwelvetime;         // twelveHourTime: times with AM and PM

void reset_value_globals();
