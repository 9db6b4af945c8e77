// The interface locks and per-event flags that last one event: the main loop ends
// them after each pass (util_reset_locks), and a nested dispatch (the debugger, a
// pending message) saves them first and restores them afterwards.
#pragma once

#include <cstdint>

#include "objects/base/objecthandle.h"

class QBMessageTarget;
class QBObject;

// What util_save_locks keeps, in the engine's order.
struct QBSavedLocks {
  uint16_t lockscreen = 0;            // the lock-screen count
  uint16_t errorsuppress = 0;         // the error lock count
  bool cursorset = false;             // the busy cursor shows
  bool lockerrors = false;            // lockErrorDialogs
  bool lockmessages = false;
  bool lockmoves = false;
  bool lockrecent = false;
  bool interrupted = false;           // a press of the interrupt key waited
  bool abort_key = false;             // the abort key was typed while it could not abort
  uint16_t dragspeed = 0;
  QBMessageTarget* dynamiccard = nullptr;  // borrowed: the dynamic-path card
  // The object that failed and the one that locked the error dialogs: a handler of
  // the nested event may delete them.
  QBObjectHandle errorobject{nullptr};
  QBObjectHandle errordialogtarget{nullptr};
  bool abortall = false;
};

// The end of an event. With carryOut the updates the locks held back run first: the
// screen lock ends, the menu lock and the scripted drag; then every lock and flag of
// the event is cleared (lockCursor and lockMenus outlive an event without carryOut).
void util_reset_locks(bool carryOut);
// Copies the locks into `saved`.
void util_save_locks(QBSavedLocks& saved);
// Copies them back; a press of the interrupt key made meanwhile still waits.
void util_restore_locks(const QBSavedLocks& saved);

// The locks of a nested event (a window that is no document window opening, a
// pending message, the debugger): saved, reset with util_reset_locks(carryOut), and
// put back on every way out.
class QBEventLocks {
 public:
  explicit QBEventLocks(bool carryOut) {
    util_save_locks(saved_);
    util_reset_locks(carryOut);
  }
  ~QBEventLocks() { util_restore_locks(saved_); }
  QBEventLocks(const QBEventLocks&) = delete;
  QBEventLocks& operator=(const QBEventLocks&) = delete;

 private:
  QBSavedLocks saved_;
};
