/*
 * Arms one stream fault at each place in turn, runs the work under it and lifts it before the
 * check, whose own stream use is then undisturbed; zero places run nothing.
 */
#include "support/fault_sweep.h"

#include "platform/stream.h"

namespace {

void strike_at(QBFaultKind kind, uint64_t place) {
  switch (kind) {
    case QBFaultKind::kDiskFull: stream_fail_writes_after(place); break;
    case QBFaultKind::kWriteError: stream_fail_handoff_after(place); break;
  }
}

}  // namespace

void qb_fault_sweep(QBFaultKind kind, uint64_t places, const std::function<void(uint64_t place)>& attempt,
                    const std::function<void(uint64_t place)>& check) {
  for (uint64_t place = 0; place < places; ++place) {
    strike_at(kind, place);
    attempt(place);
    stream_end_failures();
    check(place);
  }
}
