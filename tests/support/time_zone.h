// A test's time zone: TZ is set (and the C library told) for the scope, then put back.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    set(zone);
  }
  ~ScopedTimeZone() {
    if (had_) {
      set(old_.c_str());
    } else {
#ifdef _WIN32
      _putenv_s("TZ", "");
      _tzset();
#else
      unsetenv("TZ");
      tzset();
#endif
    }
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  static void set(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone);
    _tzset();
#else
    setenv("TZ", zone, 1);
    tzset();
#endif
  }

  bool had_ = false;
  std::string old_;
};

// The zone tables use the time-zone database's names, which only the POSIX C library
// reads; Windows takes TZ in its own short form.
#ifdef _WIN32
#define QB_SKIP_WITHOUT_ZONE_NAMES() GTEST_SKIP() << "TZ names need the time-zone database"
#else
#define QB_SKIP_WITHOUT_ZONE_NAMES() (void)0
#endif
