/*
 * Finds how many 400-year steps bring a moment or a year into the convertible range, by division
 * for moments and by stepping for years.
 */
#include "platform/date_shift.h"

namespace {

constexpr int64_t kFirstSafe = 31536000LL;    // 1971-01-01 UTC
constexpr int64_t kLastSafe = 32503593600LL;  // 2999-12-31 UTC
constexpr int64_t kMostCycles = 100000;

}  // namespace

bool dates_moment_cycles(int64_t moment, int64_t& cycles) {
  cycles = 0;
  if (moment < kFirstSafe) {
    // Rounds up: one second too early gives (1 + 12622780799) / 12622780800 = 1 cycle, not 0.
    cycles = (kFirstSafe - moment + kDatesFourCenturies - 1) / kDatesFourCenturies;
  } else if (moment > kLastSafe) {
    cycles = -((moment - kLastSafe + kDatesFourCenturies - 1) / kDatesFourCenturies);
  }
  return cycles <= kMostCycles && cycles >= -kMostCycles;
}

bool dates_year_cycles(int64_t year, int64_t& shifted, int64_t& cycles) {
  cycles = 0;
  // The target range is wider than 400 years, so a year raised here cannot overshoot into the
  // second loop.
  while (year < 71) {
    year += 400;
    ++cycles;
    if (cycles > kMostCycles) return false;
  }
  while (year > 1099) {
    year -= 400;
    --cycles;
    if (cycles < -kMostCycles) return false;
  }
  shifted = year;
  return true;
}
