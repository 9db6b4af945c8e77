// The check timer on Windows: a periodic multimedia timer whose callback, on the
// system's timer thread, only sets the flag the screen's abort key takes.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cmath>

#include "core/engine/event_wait.h"
#include "platform/check_timer.h"

namespace {

constexpr UINT kResolutionMilliseconds = 100;
constexpr double kLongestPeriodMilliseconds = 1000000.0;

std::atomic<bool> check_flag{false};
UINT timer_id = 0;  // the running timer, 0 when none runs

void CALLBACK os_check_timer_callback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { check_flag.store(true); }

}  // namespace

void os_set_check_timer(double seconds) {
  if (seconds <= 0) {
    if (timer_id != 0) timeKillEvent(timer_id);
    timer_id = 0;
    return;
  }
  // Without a user interface no abort key reads the flag. A running timer keeps its
  // period.
  if (QBeventwait == nullptr || timer_id != 0) return;
  const double milliseconds = std::ceil(seconds * 1000.0);
  const UINT period = static_cast<UINT>(milliseconds > kLongestPeriodMilliseconds ? kLongestPeriodMilliseconds
                                                                                  : milliseconds);
  // A timer that cannot start leaves the flag unset: the abort key then looks at no
  // input, as between two periods.
  timer_id = timeSetEvent(period, kResolutionMilliseconds, os_check_timer_callback, 0,
                          TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
}

bool os_take_check_flag() { return check_flag.exchange(false); }
