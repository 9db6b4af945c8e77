// The platform's error code, the same on every platform: the recorded code of a
// failed system call, else a floating-point range error, else errno.
#include <cerrno>
#include <cfenv>

#include "platform/os.h"

namespace {

int last_error = 0;

// Underflow is tested in the flags because not every C library sets errno for it.
constexpr int kRangeFlags = FE_OVERFLOW | FE_UNDERFLOW | FE_DIVBYZERO | FE_INVALID;

}  // namespace

int os_set_error(int code) {
  last_error = code;
  errno = code;
  if (code == 0) feclearexcept(kRangeFlags);
  return code;
}

int os_get_error() {
  if (last_error != 0) return last_error;
  if (fetestexcept(kRangeFlags)) return ERANGE;
  return errno;
}
