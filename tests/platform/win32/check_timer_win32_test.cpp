// The check timer: with a screen open it sets the check flag once a period, on the
// system's timer thread, until it is stopped; without one it never runs.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/check_timer.h"
#include "platform/win32/display/win32_display.h"

namespace {

constexpr double kPeriod = 0.05;
constexpr DWORD kSeveralPeriods = 300;

TEST(CheckTimerWin32, SetsTheFlagEachPeriodUntilStopped) {
  QBWin32Display screen;
  ASSERT_TRUE(screen.open());
  os_take_check_flag();
  os_set_check_timer(kPeriod);
  // A second start keeps the running timer.
  os_set_check_timer(10);
  Sleep(kSeveralPeriods);
  EXPECT_TRUE(os_take_check_flag());
  EXPECT_FALSE(os_take_check_flag()) << "a take clears the flag";
  Sleep(kSeveralPeriods);
  EXPECT_TRUE(os_take_check_flag()) << "the timer is periodic";
  os_set_check_timer(0);
  os_take_check_flag();
  Sleep(kSeveralPeriods);
  EXPECT_FALSE(os_take_check_flag()) << "a stopped timer sets nothing";
  screen.close(true);
}

TEST(CheckTimerWin32, DoesNotRunWithoutAScreen) {
  os_take_check_flag();
  os_set_check_timer(kPeriod);
  Sleep(kSeveralPeriods);
  EXPECT_FALSE(os_take_check_flag());
  os_set_check_timer(0);
}

}  // namespace
