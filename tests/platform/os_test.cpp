// The time, error and process-id operations of the platform seam.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "platform/os.h"

namespace {

class OsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { os_startup(); }
  void TearDown() override { os_set_error(0); }
};

double system_clock_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

TEST_F(OsTest, RecordedErrorIsReportedUntilCleared) {
  EXPECT_EQ(os_set_error(5), 5);
  EXPECT_EQ(os_get_error(), 5);
  EXPECT_EQ(os_set_error(0), 0);
  EXPECT_EQ(os_get_error(), 0);
}

TEST_F(OsTest, FloatingPointRangeErrorsAreReportedUntilCleared) {
  static volatile double huge = 1e308;
  static volatile double zero = 0.0;
  static volatile double minus_one = -1.0;
  static volatile double ten = 10.0;
  struct Case {
    const char* what;
    double (*compute)();
  };
  const Case cases[] = {
      {"overflow", [] { return huge * huge; }},
      {"pole", [] { return std::log(zero); }},
      {"invalid", [] { return std::sqrt(minus_one); }},
      // Some C libraries set no errno for an underflow: the flags still tell.
      {"underflow", [] { return std::pow(ten, -400.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os_set_error(0);
    ASSERT_EQ(os_get_error(), 0);
    volatile double result = c.compute();
    (void)result;
    // A math library may report through errno (EDOM) instead of the exception flags;
    // arithmetic takes any non-zero code as a range error.
    EXPECT_NE(os_get_error(), 0);
    os_set_error(0);
    EXPECT_EQ(os_get_error(), 0);
  }
}

TEST_F(OsTest, SecondsFollowTheSystemClockInMilliseconds) {
  os_sync_time();
  for (int i = 0; i < 3; ++i) {
    double seconds = os_seconds();
    // Same epoch and unit as the C++ clock (a generous window: this is no timing test).
    EXPECT_NEAR(seconds, system_clock_seconds(), 60.0);
    double ms = seconds * 1000.0;
    EXPECT_NEAR(ms, std::round(ms), 0.01);
    os_sync_time();
  }
}

TEST_F(OsTest, SecondsNeverGoBackBetweenSyncs) {
  os_sync_time();
  double previous = os_seconds();
  for (int i = 0; i < 10000; ++i) {
    double now = os_seconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

TEST_F(OsTest, ProcessIdIsStableAndNonZero) {
  uint32_t id = os_process_id();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(os_process_id(), id);
}

}  // namespace
