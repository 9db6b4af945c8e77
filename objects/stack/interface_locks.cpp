/*
 * Ends, copies and puts back the global locks and flags that hold while an event runs. For a
 * nested event the globals are first copied into a QBSavedLocks, then reset, and written back
 * afterwards, so the copy has to come before the reset.
 */
#include "objects/stack/interface_locks.h"

#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/script/globals.h"
#include "objects/base/globals.h"
#include "objects/control/globals.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_cursor.h"
#include "objects/stack/stacklist.h"
#include "platform/os.h"

void util_reset_locks(bool carryOut) {
  if (carryOut) {
    // The busy state and a script's cursor end with the event, the latter not
    // under lockCursor.
    if (QBcursorset || QBscriptcursor.chosen) {
      if (!QBlockcursor) util_drop_cursor(QBscriptcursor);
      QBcursorset = false;
      util_refresh_cursor(true);
    }
    if (QBlockscreen != 0) {
      // The count drops straight to 0 however many locks were nested, and it does so before
      // showCards and redrawAll, which then find the screen unlocked.
      QBlockscreen = 0;
      if (auto* stack = dynamic_cast<QBStack*>(QBdefaultstack)) stack->showCards(0);
      QBstacks.redrawAll(true);
    }
    // The lock on the menu bar ends with the event, which rebuilds it.
    if (QBlockmenus) {
      QBlockmenus = false;
      QBStack::rebuildMenubar();
    }
    QBscripteddrag = false;
  }
  // Without carryOut only the part from here on runs, so the screen lock, the busy cursor flag,
  // the menu lock and QBscripteddrag keep their values.
  QBerrorsuppress = 0;
  QBlockerrors = false;
  QBdragspeed = 0;
  QBlockrecent = false;
  QBlockmoves = false;
  QBlockmessages = false;
  QBerrordialogtarget = nullptr;
  QBdynamiccard = nullptr;
  QBabortall = false;
  os_set_interrupt(false);
  QBinterrupted = false;
}

void util_save_locks(QBSavedLocks& saved) {
  saved.lockscreen = QBlockscreen;
  saved.cursorset = QBcursorset;
  // With the flag down, a reset that follows does not take the outer event's busy cursor for one
  // it has to end.
  QBcursorset = false;
  saved.errorsuppress = QBerrorsuppress;
  saved.lockerrors = QBlockerrors;
  saved.dragspeed = QBdragspeed;
  saved.lockmessages = QBlockmessages;
  saved.lockmoves = QBlockmoves;
  saved.lockrecent = QBlockrecent;
  saved.interrupted = os_peek_interrupt();
  saved.abort_key = QBinterrupted;
  saved.dynamiccard = QBdynamiccard;
  saved.errorobject.reset(QBerrorobject);
  saved.errordialogtarget.reset(QBerrordialogtarget);
  saved.abortall = QBabortall;
}

void util_restore_locks(const QBSavedLocks& saved) {
  const bool was_locked = QBlockscreen != 0;
  QBlockscreen = saved.lockscreen;
  QBcursorset = saved.cursorset;
  QBerrorsuppress = saved.errorsuppress;
  QBlockerrors = saved.lockerrors;
  QBdragspeed = saved.dragspeed;
  QBlockmessages = saved.lockmessages;
  QBlockmoves = saved.lockmoves;
  QBlockrecent = saved.lockrecent;
  QBdynamiccard = saved.dynamiccard;
  // The handles give null for an object deleted meanwhile, so neither global is left pointing at
  // it.
  QBerrorobject = saved.errorobject.get();
  QBerrordialogtarget = saved.errordialogtarget.get();
  QBabortall = saved.abortall;
  // These two flags are only raised here, never lowered: one that went up during the nested event
  // stays up even if the saved value is false.
  if (saved.interrupted) os_set_interrupt(true);
  if (saved.abort_key) QBinterrupted = true;
  // A nested event that left the count at 2 over a saved 0 causes a redraw; with a saved 1 the
  // screen stays locked and nothing is drawn.
  if (was_locked && QBlockscreen == 0) QBstacks.redrawAll(false);
}
