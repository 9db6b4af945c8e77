#include "core/engine/pending.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/base/qbstring.h"
#include "core/engine/engine_services.h"
#include "core/engine/event_wait.h"
#include "core/engine/globals.h"
#include "core/engine/openfiles.h"
#include "core/engine/socket.h"
#include "core/engine/sockettable.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "platform/os.h"

namespace {

// The queue's count is a 16-bit field where it is reported: it never holds more.
constexpr uint32_t kMaxEntries = 65535;
// How long an append from any thread waits for the queue's lock.
constexpr std::chrono::milliseconds kAppendWait{1000};
// The longest a wait sits in the sockets' poll, which an append from another thread
// does not end.
constexpr double kSocketPollSlice = 1.0;
// The longest a wait sleeps while child processes run, so that one that ends is
// reaped soon.
constexpr double kProcessLookSlice = 0.5;
// The longest a socket poll lasts while windows wait for their events.
constexpr double kEventLookSlice = 0.02;
// How long a sleep lasts at most before it looks for a signal.
constexpr double kSignalLookSlice = 0.25;

// A text parameter owning a copy of `text`; null when memory ran out.
QBParameter* owned_text_parameter(const char* text) {
  QBParameter* param = new QBParameter;
  if (param == nullptr) return nullptr;
  const size_t n = strlen(text);
  if (n >= UINT32_MAX) {
    delete param;
    return nullptr;
  }
  char* copy = static_cast<char*>(engine_malloc(n + 1));
  if (copy == nullptr) {
    delete param;
    return nullptr;
  }
  memcpy(copy, text, n + 1);
  param->buffer = copy;
  param->bufferSize = static_cast<uint32_t>(n + 1);
  param->setText(QBString(copy, static_cast<uint32_t>(n)));
  return param;
}

bool is_idle(const char* name) {
  return util_equal_nocase(QBString::fromCString(name), "idle"_qb);
}

bool append(QBExecPoint& ep, const QBString& text) {
  return ep.appendWithSeparator(text, QB_SEPARATOR_NONE, false);
}

}  // namespace

QBPendingQueue::~QBPendingQueue() { clear(); }

double QBPendingQueue::now() const { return clock_ != nullptr ? clock_() : os_seconds(); }

void QBPendingQueue::freeEntry(QBPendingMessage& message) {
  QBParameter::deleteList(message.params);
  engine_delete(message.owned);
  engine_delete(message.source);
  message.params = nullptr;
  message.owned = nullptr;
  message.source = nullptr;
}

bool QBPendingQueue::growLocked() {
  if (count_ < capacity_) return true;
  if (capacity_ >= kMaxEntries) return false;
  uint32_t grown = capacity_ == 0 ? 8 : capacity_ * 2;
  if (grown > kMaxEntries) grown = kMaxEntries;
  void* block = engine_realloc(entries_, static_cast<size_t>(grown) * sizeof(QBPendingMessage));
  if (block == nullptr) return false;
  entries_ = static_cast<QBPendingMessage*>(block);
  capacity_ = grown;
  return true;
}

uint32_t QBPendingQueue::appendLocked(QBPendingTarget* object, const char* name, char* owned, double time,
                                      QBParameter* params, bool numbered, char* source) {
  if (!growLocked()) {
    QBParameter::deleteList(params);
    engine_delete(owned);
    engine_delete(source);
    return 0;
  }
  uint32_t id = 0;
  if (numbered) {
    if (++last_id_ == 0) ++last_id_;
    id = last_id_;
  }
  entries_[count_++] = QBPendingMessage{object, name, time, params, id, owned, source};
  return id;
}

QBPendingMessage QBPendingQueue::takeLocked(uint32_t index) {
  QBPendingMessage taken = entries_[index];
  memmove(entries_ + index, entries_ + index + 1, (count_ - index - 1) * sizeof(QBPendingMessage));
  --count_;
  return taken;
}

bool QBPendingQueue::addMessage(QBPendingTarget* object, const char* name, uint16_t delay_ms) {
  const double due = now() + delay_ms / 1000.0;
  std::lock_guard<std::timed_mutex> hold(lock_);
  for (uint32_t i = 0; i < count_; ++i) {
    if (entries_[i].object == object && entries_[i].name == name) {
      entries_[i].time = due;
      return true;
    }
  }
  // An engine timer appends on the engine thread, where its id would mean nothing.
  if (!growLocked()) return false;
  entries_[count_++] = QBPendingMessage{object, name, due, nullptr, 0, nullptr, nullptr};
  return true;
}

uint32_t QBPendingQueue::queueMessage(QBPendingTarget* object, char* name, double time, QBParameter* params,
                                     char* source) {
  std::unique_lock<std::timed_mutex> hold(lock_, kAppendWait);
  if (!hold.owns_lock() || name == nullptr) {
    QBParameter::deleteList(params);
    engine_delete(name);
    engine_delete(source);
    return 0;
  }
  const uint32_t id = appendLocked(object, name, name, time, params, true, source);
  hold.unlock();
  if (id != 0) {
    {
      std::lock_guard<std::mutex> wake(wake_lock_);
      woken_ = true;
    }
    wake_.notify_one();
    if (waker_ != nullptr) waker_();
  }
  return id;
}

uint32_t QBPendingQueue::postMessage(QBPendingTarget* object, char* name, const char* first, const char* second) {
  // The parameters are made before the lock is taken, so that another thread's
  // append holds it no longer than the engine's own accesses do.
  QBParameter* params = nullptr;
  if (first != nullptr) {
    params = owned_text_parameter(first);
    if (params == nullptr) {
      engine_delete(name);
      return 0;
    }
    if (second != nullptr) {
      params->next = owned_text_parameter(second);
      if (params->next == nullptr) {
        QBParameter::deleteList(params);
        engine_delete(name);
        return 0;
      }
    }
  }
  return queueMessage(object, name, now(), params);
}

bool QBPendingQueue::cancelMessageId(uint32_t id) {
  if (id == 0) return false;
  QBPendingMessage taken{};
  {
    std::lock_guard<std::timed_mutex> hold(lock_);
    uint32_t i = 0;
    while (i < count_ && entries_[i].id != id) ++i;
    if (i == count_) return false;
    taken = takeLocked(i);
  }
  freeEntry(taken);
  return true;
}

void QBPendingQueue::cancelMessage(const QBPendingTarget* object, const char* name) {
  std::lock_guard<std::timed_mutex> hold(lock_);
  uint32_t i = 0;
  while (i < count_) {
    if (entries_[i].object == object && (name == nullptr || entries_[i].name == name)) {
      QBPendingMessage taken = takeLocked(i);
      freeEntry(taken);
    } else {
      ++i;
    }
  }
}

bool QBPendingQueue::listMessages(QBExecPoint& ep) {
  ep.clear();
  char* number = nullptr;
  uint32_t size = 0;
  bool ok = true;
  bool first = true;
  {
    std::lock_guard<std::timed_mutex> hold(lock_);
    for (uint32_t i = 0; ok && i < count_; ++i) {
      const QBPendingMessage& m = entries_[i];
      if (m.id == 0) continue;
      char id[16];
      const int n = snprintf(id, sizeof id, "%u", m.id);
      const uint32_t time_length = util_format_real(number, size, m.time, 6, 6, 6);
      ok = time_length != 0 && (first || append(ep, "\n"_qb)) &&
           append(ep, QBString(id, static_cast<uint32_t>(n))) && append(ep, ","_qb) &&
           append(ep, QBString(number, time_length)) && append(ep, ","_qb) &&
           append(ep, QBString::fromCString(m.name)) && append(ep, ","_qb) &&
           m.object->appendLongId(ep);
      first = false;
    }
  }
  engine_delete(number);
  if (!ok) ep.clear();
  return ok;
}

bool QBPendingQueue::dispatchPending(double& now_time, double& next, bool dispatch) {
  bool delivered = false;
  for (;;) {
    QBPendingMessage taken{};
    {
      std::lock_guard<std::timed_mutex> hold(lock_);
      uint32_t best = count_;
      for (uint32_t i = 0; i < count_; ++i) {
        if (!dispatch && entries_[i].id != 0) continue;
        if (best == count_ || entries_[i].time < entries_[best].time) best = i;
      }
      if (best == count_) break;
      QBPendingMessage& due = entries_[best];
      if (now_time < due.time) {
        if (due.time < next) next = due.time;
        break;
      }
      if (!dispatch && is_idle(due.name)) {
        // Not now: "idle" waits another interval (at least a millisecond, so that the
        // search ends).
        const uint32_t interval = QBidleinterval != 0 ? QBidleinterval : 1;
        due.time = now_time + interval / 1000.0;
        continue;
      }
      taken = takeLocked(best);
    }
    if (deliverer_ != nullptr) {
      deliverer_(taken.object, taken.name, taken.params, taken.source);
    } else {
      taken.object->pendingDue(taken.name, taken.params, taken.source);
    }
    freeEntry(taken);
    delivered = true;
    now_time = now();
  }
  if (stepper_ != nullptr) stepper_(now_time, next);
  return delivered;
}

bool QBPendingQueue::wait(double seconds, bool dispatch, bool returnOnEvent) {
  // A message delivered in here may wait again: the depth counts this wait until it
  // returns, whichever way.
  struct Depth {
    const uint16_t outer = QBwaitdepth;
    Depth() { QBwaitdepth = outer == UINT16_MAX ? outer : static_cast<uint16_t>(outer + 1); }
    ~Depth() { QBwaitdepth = outer; }
  } depth;
  double now_time = now();
  const double end = now_time + (seconds > 0 ? seconds : 0);
  double next = end;
  for (;;) {
    bool delivered = dispatchPending(now_time, next, dispatch);
    if (deliverSignals()) delivered = true;
    // A request to end the program ends it as quit does.
    if (os_end_requested()) QBquit = true;
    if (QBquit) return true;
    if (QBnprocesses != 0) {
      io_note_ended_processes();
      if (next - now_time > kProcessLookSlice) next = now_time + kProcessLookSlice;
    }
    if (QBnsockets != 0) {
      const double deadline = io_check_socket_timeouts(now_time);
      if (deadline < next) next = deadline;
      // The last socket went: the caller may have nothing left to wait for.
      if (returnOnEvent && QBnsockets == 0) return false;
    }
    if (QBnsockets != 0) {
      fflush(stdout);
      // Windows are served between short polls of the sockets; when the sockets'
      // readiness comes as notices, the window system's wait takes them too.
      const double longest = QBeventwait != nullptr ? kEventLookSlice : kSocketPollSlice;
      double slice = next - now_time < longest ? next - now_time : longest;
      if (slice < 0) slice = 0;
      const bool noticed = QBeventwait != nullptr && socket_notices_on();
      bool handled = socket_poll(noticed ? 0 : slice, -1);
      if (QBeventwait != nullptr && QBeventwait(noticed ? slice : 0, dispatch)) handled = true;
      if (returnOnEvent && (delivered || handled)) return false;
      now_time = now();
    } else if (now_time < next) {
      if (returnOnEvent && delivered) return false;
      // What the script wrote goes out before the engine sleeps; a signal cannot wake
      // the sleep, so it looks for one now and then.
      fflush(stdout);
      const double sleep = next - now_time < kSignalLookSlice ? next - now_time : kSignalLookSlice;
      if (QBeventwait != nullptr) {
        // The window system's wait ends early for an append: the waker posts to it.
        const bool handled = QBeventwait(sleep, dispatch);
        if (returnOnEvent && handled) return false;
      } else {
        std::unique_lock<std::mutex> sleeping(wake_lock_);
        wake_.wait_for(sleeping, std::chrono::duration<double>(sleep), [this] { return woken_; });
        woken_ = false;
        sleeping.unlock();
      }
      now_time = now();
    }
    if (now_time >= end) return false;
    next = end;
  }
}

bool QBPendingQueue::deliverSignals() {
  if (QBengineservices == nullptr) return false;
  bool sent = false;
  static const char* const kWhich[2] = {"1", "2"};
  for (int which = 1; which <= 2; ++which) {
    for (uint32_t n = os_take_user_signals(which); n != 0; --n) {
      QBengineservices->sendSignal(kWhich[which - 1]);
      sent = true;
    }
  }
  return sent;
}

uint32_t QBPendingQueue::count() {
  std::lock_guard<std::timed_mutex> hold(lock_);
  return count_;
}

QBPendingMessage QBPendingQueue::entry(uint32_t index) {
  std::lock_guard<std::timed_mutex> hold(lock_);
  return index < count_ ? entries_[index] : QBPendingMessage{};
}

void QBPendingQueue::clear() {
  std::lock_guard<std::timed_mutex> hold(lock_);
  for (uint32_t i = 0; i < count_; ++i) freeEntry(entries_[i]);
  count_ = 0;
  engine_delete(entries_);
  entries_ = nullptr;
  capacity_ = 0;
  last_id_ = 0;
}
