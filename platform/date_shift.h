// Moments and years moved by whole 400-year cycles into the range a C library
// converts (Windows': 1970 to 3000). The Gregorian calendar and the zone rules repeat
// every 400 years, so a moment outside it is converted that many cycles nearer and
// the year of the result moved back.
#pragma once

#include <cstdint>

// Seconds in 400 Gregorian years.
constexpr int64_t kDatesFourCenturies = 12622780800LL;

// The cycles to add to `moment` (seconds since 1970 UTC) to bring it between
// 1971-01-01 and 2999-12-31 UTC; false when more than 100000 would be needed.
bool dates_moment_cycles(int64_t moment, int64_t& cycles);
// The cycles to add to `year` (years since 1900) to bring it between 71 and 1099
// (1971 to 2999); `shifted` is the year moved. False past 100000 cycles.
bool dates_year_cycles(int64_t year, int64_t& shifted, int64_t& cycles);
