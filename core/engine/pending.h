// QBPendingQueue: everything the engine does later goes through this one queue:
// script messages sent "in" a time, the engine's own timers of objects ("idle",
// "internal"), and messages posted for immediate delivery ("errorDialog", socket and
// player events). The main loop and every wait serve it through dispatchPending.
//
// Receivers are QBPendingTarget: the object layer's objects implement it, so that the
// queue names and reaches them without knowing what they are.
//
// Threads: entries are delivered on the engine thread, but another thread may append
// (a platform posting an event). Appending waits at most a second for the queue's
// lock; every other access (delivery, removal, listing, timers) holds the same lock.
// A receiver runs with the lock released, so that its handlers can queue and cancel.
#pragma once

#include <cstdint>
#include <condition_variable>
#include <mutex>

#include "core/base/memory.h"

class QBExecPoint;
class QBParameter;

// A receiver of queued messages.
class QBPendingTarget {
 public:
  // A queued message for the receiver fell due: the engine's own timers by their
  // static name text, script and posted messages through the message path. The
  // parameters stay the queue's. `source` is the whole message text a script sent
  // ("beep 2"), which runs as a statement when no handler takes the message; null
  // for the engine's own and posted messages.
  virtual void pendingDue(const char* name, QBParameter* params, const char* source) = 0;
  // Appends the receiver's long id (the pendingMessages list names it); false when
  // memory ran out.
  virtual bool appendLongId(QBExecPoint& ep) const = 0;

 protected:
  ~QBPendingTarget() = default;
};

// One queued message.
struct QBPendingMessage {
  QBPendingTarget* object;  // borrowed: receivers cancel their entries when they go
  const char* name;         // the static name of a timer (compared by identity), or owned
  double time;              // due, in seconds of the queue's clock
  QBParameter* params;      // owned list, or null
  uint32_t id;              // 0 for the engine's own timers
  char* owned;              // owned: the name text of a script or posted message, or null
  char* source;             // owned: the message text as the script sent it, or null
};

class QBPendingQueue : public QBAllocated {
 public:
  // The clock, in seconds; os_seconds unless a test gives a virtual one.
  using Clock = double (*)();
  // Work between messages (moves): advances what is due at now and lowers next to
  // when it next wants to run.
  using Stepper = void (*)(double& now, double& next);
  // Wakes the event loop after an append from any thread.
  using Waker = void (*)();
  // Delivers one due message to its receiver: the layer that keeps the interface
  // locks gives each delivery fresh locks and puts the interrupted event's back.
  // Null: the receiver's pendingDue is called directly.
  using Deliverer = void (*)(QBPendingTarget* object, const char* name, QBParameter* params, const char* source);

  QBPendingQueue() = default;
  QBPendingQueue(const QBPendingQueue&) = delete;
  QBPendingQueue& operator=(const QBPendingQueue&) = delete;
  ~QBPendingQueue();

  // An engine timer: when the object already has an entry of this very name text,
  // only its time becomes now + delay; otherwise a new entry (id 0) is appended.
  // False when memory ran out or the queue is full.
  bool addMessage(QBPendingTarget* object, const char* name, uint16_t delay_ms);
  // Appends a script message due at `time`; the entry takes `name` (engine-allocated),
  // the parameters and `source` (engine-allocated or null: the message text as sent)
  // in every case. The new entry's id, or 0 when it could not be queued (the lock
  // stayed busy for a second, memory ran out, the queue is full).
  uint32_t queueMessage(QBPendingTarget* object, char* name, double time, QBParameter* params,
                        char* source = nullptr);
  // Appends a message due now that takes `name` and copies the texts into text
  // parameters (the second only with the first). The id, or 0 when it could not be
  // queued.
  uint32_t postMessage(QBPendingTarget* object, char* name, const char* first, const char* second);
  // Removes the first entry of that id; false when none.
  bool cancelMessageId(uint32_t id);
  // Removes every entry of the object, or only those whose name is the given text
  // (the same pointer).
  void cancelMessage(const QBPendingTarget* object, const char* name);
  // The pendingMessages text: per script or posted entry, in queue order, "id,time,
  // name,long id"; lines joined by line feeds. False when memory ran out.
  bool listMessages(QBExecPoint& ep);

  // Delivers what is due at now: every entry with `dispatch`, only the engine's
  // timers without it (an "idle" then waits another idle interval instead). Equal
  // times go in queue order. next is lowered to the earliest entry not yet due;
  // now is read again after each delivery. The stepper runs once at the end. True
  // when something was delivered.
  bool dispatchPending(double& now, double& next, bool dispatch);
  // Serves the queue for `seconds` (negative counts as 0), sleeping until the next
  // entry falls due or an append wakes it. With returnOnEvent the wait ends after a
  // pass that delivered something or left the socket table empty. True only when QBquit ended it. QBwaitdepth
  // counts it while it runs.
  bool wait(double seconds, bool dispatch, bool returnOnEvent);
  // Sends a "signal" message for each user signal received since the last time; true
  // when one was sent.
  static bool deliverSignals();

  // Entries now queued, and a copy of entry i taken under the lock (for tests and the
  // debugger).
  uint32_t count();
  QBPendingMessage entry(uint32_t index);
  // Removes every entry, freeing them.
  void clear();

  double now() const;
  void setClock(Clock clock) { clock_ = clock; }
  void setStepper(Stepper stepper) { stepper_ = stepper; }
  void setWaker(Waker waker) { waker_ = waker; }
  void setDeliverer(Deliverer deliverer) { deliverer_ = deliverer; }

 private:
  // Appends under the lock already held; takes name and params on failure too.
  uint32_t appendLocked(QBPendingTarget* object, const char* name, char* owned, double time,
                        QBParameter* params, bool numbered, char* source);
  // Takes entry i out of the array (shifting the later ones down) and returns it.
  QBPendingMessage takeLocked(uint32_t index);
  static void freeEntry(QBPendingMessage& message);
  bool growLocked();

  std::timed_mutex lock_;
  std::mutex wake_lock_;            // guards woken_ for the sleeping wait
  std::condition_variable wake_;
  QBPendingMessage* entries_ = nullptr;  // owned array of capacity_ entries, count_ in use
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  uint32_t last_id_ = 0;  // only increases; 0 is never given out
  bool woken_ = false;
  Clock clock_ = nullptr;  // null: os_seconds
  Stepper stepper_ = nullptr;
  Waker waker_ = nullptr;
  Deliverer deliverer_ = nullptr;
};
