// The constants of the value layer (it keeps no engine state of its own).
#pragma once

#include "core/base/qbstring.h"

// Text constants.
inline constexpr QBString QBtruestring{"true", 4};
inline constexpr QBString QBfalsestring{"false", 5};
inline constexpr QBString QBemptystring{"", 0};
// The number of a value that has only a text form: the largest finite double.
inline constexpr double QBnonumber = 1.7976931348623157e308;
