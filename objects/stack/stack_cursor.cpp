/*
 * Picks and shows the cursor for a stack's window from state shared by all stacks. The free
 * functions change that state, such as the busy flag or the script's cursor, and then have the
 * stack under the pointer show its cursor again. getToolCursor works out the cursor from the tool
 * and the text state, while setCursor has the last word and may replace the one it is given. The
 * busy flag stays set until util_end_busy_cursor clears it.
 */
#include "objects/stack/stack_cursor.h"

#include "core/base/globals.h"
#include "core/display/cursors.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/modifiers.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

namespace {

QBCursor tool_cursor(uint16_t tool) {
  switch (tool) {
    case QB_TOOL_POINTER: return cursor_of(QB_CURSOR_ARROW);
    case QB_TOOL_HELP: return cursor_of(QB_CURSOR_HELP);
    case QB_TOOL_BRUSH: return cursor_of(QB_CURSOR_BRUSH);
    case QB_TOOL_ERASER: return cursor_of(QB_CURSOR_ERASER);
    case QB_TOOL_SPRAY: return cursor_of(QB_CURSOR_SPRAY);
    case QB_TOOL_BUCKET: return cursor_of(QB_CURSOR_BUCKET);
    case QB_TOOL_PENCIL: return cursor_of(QB_CURSOR_PENCIL);
    case QB_TOOL_DROPPER: return cursor_of(QB_CURSOR_DROPPER);
    // Tools without a case of their own share the plus cursor.
    default: break;
  }
  return cursor_of(QB_CURSOR_PLUS);
}

// The key that makes a text drag copy: alt in the Macintosh looks, else control.
bool copy_key_held() {
  const bool mac = QBlookandfeel == QB_LOOK_APPEARANCE_MANAGER || QBlookandfeel == QB_LOOK_MACINTOSH;
  return (QBmodifierstate & (mac ? QB_MOD_ALT : QB_MOD_CONTROL)) != 0;
}

QBStack* pointer_stack() {
  if (QBmousestack != nullptr) return QBmousestack;
  return dynamic_cast<QBStack*>(QBdefaultstack);
}

}  // namespace

QBCursor QBStack::getToolCursor() const {
  // With a magnifier as the first control the global tool counts, not the one getTool reports.
  const bool magnifier = controls_ != nullptr && controls_->getType() == QB_TYPE_MAGNIFIER;
  const uint16_t tool = magnifier ? QBtool : getTool();
  // The browse tool and values out of range fall through to the cursors for hand and text.
  if (tool > QB_TOOL_BROWSE && tool < QB_TOOL_COUNT) return tool_cursor(tool);
  if (QBtextcursorcount == 0) {
    return QBdefaultcursor.chosen ? QBdefaultcursor.cursor : cursor_of(QB_CURSOR_HAND);
  }
  if (QBactivefield != nullptr && QBtextdrag) {
    return cursor_of(copy_key_held() ? QB_CURSOR_DRAG_COPY : QB_CURSOR_DRAG_TEXT);
  }
  return cursor_of(QB_CURSOR_IBEAM);
}

void QBStack::setCursor(QBCursor cursor, bool force) {
  if (window_ == nullptr || QBscreen == nullptr) return;
  QBCursor shown = cursor;
  // The watch outranks the script's cursor, which outranks the one passed in.
  if (QBcursorset) {
    shown = cursor_of(QB_CURSOR_WATCH);
  } else if (QBscriptcursor.chosen) {
    shown = QBscriptcursor.cursor;
  }
  // cursor_ remembers what was last shown, which saves a platform call when nothing changed; force
  // sends it anyway.
  if (!force && shown == cursor_) return;
  cursor_ = shown;
  QBscreen->setCursor(window_, shown);
}

// Counts entries into text and must be paired with leaveText; the I-beam stays until the count is
// back to zero.
void QBStack::enterText() {
  if (!isOpen()) return;
  ++QBtextcursorcount;
  resetCursor(true);
}

void QBStack::leaveText() {
  if (!isOpen()) return;
  // The count is unsigned in use, so it is held at zero and not allowed to wrap.
  if (QBtextcursorcount != 0) --QBtextcursorcount;
  resetCursor(true);
}

void QBStack::setArrowCursor() {
  if (QBmousestack != this || window_ == nullptr || QBscreen == nullptr) return;
  // Goes past setCursor, so neither the watch nor a script's cursor replaces it. cursor_ is still
  // updated to keep later comparisons right.
  cursor_ = cursor_of(QB_CURSOR_HIDDEN);
  QBscreen->setCursor(window_, cursor_);
}

void util_set_cursor(QBStack* stack, bool force) {
  // A locked cursor also leaves the busy flag alone, so no watch turns up later from this call.
  if (QBlockcursor) return;
  QBcursorset = true;
  if (stack == nullptr) stack = pointer_stack();
  if (stack != nullptr) stack->resetCursor(force);
}

void util_end_busy_cursor() {
  if (!QBcursorset) return;
  QBcursorset = false;
  util_refresh_cursor(true);
}

void util_refresh_cursor(bool force) {
  if (QBStack* stack = pointer_stack()) stack->resetCursor(force);
}

void util_drop_cursor(QBChosenCursor& chosen) {
  // Only a cursor made from an image is freed; the others belong to the cursor table. Clearing the
  // record afterwards keeps a second call from freeing it again.
  if (chosen.made != QBCursor::none && QBscreen != nullptr) QBscreen->freeCursor(chosen.made);
  chosen = QBChosenCursor{};
}

void util_choose_cursor(QBChosenCursor& chosen, uint32_t number, QBCursor made) {
  // Releases the previous cursor before its record is overwritten, so made must not be the cursor
  // already held in chosen.
  util_drop_cursor(chosen);
  chosen.chosen = true;
  chosen.number = number;
  chosen.made = made;
  if (made != QBCursor::none) {
    chosen.cursor = made;
  } else if (number == QB_CURSOR_BUSY) {
    // Each set shows the next turn of the busy cursor.
    chosen.cursor = cursor_of(QB_CURSOR_BUSY_FIRST + QBbusystep);
    // Wraps to 0 after the last turn, keeping the number above within the busy cursors.
    QBbusystep = static_cast<uint16_t>((QBbusystep + 1) % QB_CURSOR_BUSY_COUNT);
  } else {
    chosen.cursor = cursor_of(number);
  }
}

void util_forget_cursors() {
  util_drop_cursor(QBscriptcursor);
  util_drop_cursor(QBdefaultcursor);
}
