// Opening and closing a stack's window, and going from card to card, with the
// messages scripts see in their fixed order.
#include <algorithm>
#include <memory>
#include <optional>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/growarray.h"
#include "core/base/random.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/handlercall.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/stack/card.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/effectrequest.h"
#include "objects/stack/globals.h"
#include "objects/stack/interface_locks.h"
#include "objects/stack/stack.h"

#include <memory>
#include "objects/stack/stacklist.h"

namespace {

// The mode numbers are ordered: a mode above this one opens with its own event locks in
// openWindow().
constexpr uint16_t kLastDocumentMode = QB_MODE_LOCKED;
// Up to this mode, palettes excepted, raising an open stack also gives it the focus;
// openMessages() settles the shown window only up to here.
constexpr uint16_t kLastEditableMode = QB_MODE_MODAL;
// A modal window waits for its events this long at a time.
constexpr double kModalWaitSeconds = 10;
// Execution error: the user stopped the showing of cards.

bool failed(QBMessageStatus status) { return status == QBMessageStatus::kError; }

// The status matters only to callers that let a failing handler stop the sequence; closing and
// giving up a window ignore it.
QBMessageStatus send(QBCard* card, const char* message) {
  return card->sendMessage(QBString::fromCString(message), nullptr, true, false);
}

bool is_document_mode(uint16_t mode) { return mode == QB_MODE_TOPLEVEL || mode == QB_MODE_LOCKED; }

}  // namespace

void QBStack::open() { openWindow(rect_, QB_MODE_AS_STYLE); }

// After success current_card_ is set, falling back to the first card. It fails only when the new
// card cannot be made, and then the stack is unchanged.
bool QBStack::ensureCard() {
  if (cards_ == nullptr) {
    // A stack is never without a card: one made from the template card, or a plain one
    // before the templates exist, with the stack's next id.
    bool ok = true;
    // The unique_ptr frees a copy that reported failure through ok; release() below hands a good
    // one to the stack.
    std::unique_ptr<QBCard> card(QBtemplatecard != nullptr ? new QBCard(*QBtemplatecard, ok) : new QBCard);
    if (card == nullptr || !ok) return false;
    card->setId(newObjectId());
    appendCard(card.release());
  }
  if (current_card_ == nullptr) current_card_ = cards_;
  return true;
}

// Settles the mode, deals with a stack already open in it, then prepares window, position and card
// before openMessages() runs the scripts and shows the window. True also covers the calls that had
// nothing to do; false means no card could be made or an opening handler failed.
bool QBStack::openWindow(const QBRectangle& reference, uint16_t wanted) {
  // A handler run by openMessages() or close() may ask to open this same stack; that request ends
  // here instead of starting a second opening inside the first.
  if ((state_ & (QB_STACK_BEING_DESTROYED | QB_STACK_CLOSING | QB_STACK_OPENING)) != 0) return true;
  uint16_t mode = wanted;
  if (mode == QB_MODE_AS_STYLE) {
    if (isOpen()) {
      mode = static_cast<uint16_t>(mode_);
    } else {
      // Style 0 stands for the top-level mode, and other styles lie two below their mode: style 1
      // opens in mode 3.
      mode = getStyle() == 0 ? uint16_t{QB_MODE_TOPLEVEL} : static_cast<uint16_t>(getStyle() + 2);
    }
  }
  // Done before the comparison below, so that a stack already open as locked counts as open in the
  // wanted mode and is not closed and reopened.
  if (mode == QB_MODE_TOPLEVEL && isCantModify()) mode = QB_MODE_LOCKED;

  // Already open in this mode: the window is restored or raised and the stack moves to the top of
  // the list, but no opening messages are sent.
  if (isOpen() && mode == mode_) {
    if (isIconic()) {
      if (hasDisplay()) QBscreen->uniconifyWindow(window_);
      setState(false, QB_STACK_ICONIC);
    } else if ((state_ & QB_STACK_NO_REDRAW) != 0 || QBlockscreen != 0) {
      // With drawing held back, the window is only marked for a later update, neither raised nor
      // focused now.
      setState(true, QB_STACK_WINDOW_UPDATE);
    } else if (hasDisplay()) {
      QBscreen->raiseWindow(window_);
      if (mode <= kLastEditableMode && mode != QB_MODE_PALETTE) takeFocus();
    }
    QBstacks.top(this);
    if ((flags_ & QB_STACK_DYNAMIC_PATHS) != 0) QBdynamiccard = current_card_;
    return true;
  }

  // A stack opens on a card: one is made for a stack without any before anything
  // changes, so that a stack that cannot have one stays as it was.
  if (!ensureCard()) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, 0, 0);
    return false;
  }

  // A change of mode closes the stack first, without telling its scripts.
  std::optional<QBSavedGlobal<bool>> quiet;
  // The saved value returns when openWindow() ends, not right after close(), because the optional
  // lives as long as the function.
  if (isOpen()) {
    quiet.emplace(QBlockmessages, true);
    close();
  }

  // close() may merely hide a window, so reopening in the same mode uses it again. One left from a
  // different mode is destroyed and made anew; a foreign window is kept whatever its mode was.
  if ((state_ & QB_STACK_FOREIGN_WINDOW) == 0 && mode != mode_ && window_ != nullptr) destroyWindow();
  mode_ = mode;
  if (window_ == nullptr) createWindow();
  if ((flags_ & QB_STACK_ALWAYS_BUFFER) != 0) createPixmap(false);
  QBObject::open();

  switch (mode) {
    case QB_MODE_TOPLEVEL:
    case QB_MODE_LOCKED:
      QBstaticdefaultstack = this;
      break;
    case QB_MODE_MODAL:
    case QB_MODE_SPLASH:
      positionRect(reference, 3, 8);
      break;
    case QB_MODE_PULLDOWN:
    case QB_MODE_COMBOBOX:
    case QB_MODE_TOOLTIP: {
      // The menu goes to the other side when its bottom would pass 8 pixels above the screen's
      // end. On a screen 768 high, an item at 700 that is 20 high with a menu of 100 gives 820,
      // more than 760, so 6 is chosen. An item within 8 pixels of the top keeps 10, having no room
      // above it.
      const int32_t below = int32_t{reference.y} + reference.height + rect_.height;
      const int32_t screen_height = QBscreen != nullptr ? QBscreen->getHeight() : INT16_MAX;
      const bool above = below > screen_height - 8 && reference.y > 8;
      positionRect(reference, 2, above ? 6 : 10);
      break;
    }
    case QB_MODE_POPUP: {
      // The mouse globals are relative to the window under the pointer, so that window's origin is
      // added to get a screen position. With no such window the display is asked instead.
      int16_t x = QBmousex;
      int16_t y = QBmousey;
      if (QBmousestack == nullptr) {
        if (QBscreen != nullptr) QBscreen->queryMouse(x, y);
      } else {
        x = static_cast<int16_t>(x + QBmousestack->getRect().x);
        y = static_cast<int16_t>(y + QBmousestack->getRect().y);
      }
      positionRect(QBRectangle{x, y, 1, 1}, 2, 7);
      break;
    }
    case QB_MODE_CASCADE:
      positionRect(QBRectangle{static_cast<int16_t>(reference.x - 4), static_cast<int16_t>(reference.y - 4),
                               reference.width, reference.height},
                   5, 7);
      break;
    default:
      break;
  }

  if (!QBstacks.contains(this)) QBstacks.add(this);
  // Drawing stays held until openMessages() has run the preOpen handlers, so their changes do not
  // show one by one.
  setState(true, QB_STACK_NO_REDRAW);
  // Kept apart from current_card_, since handlers may go to another card; openMessages() compares
  // the two to notice it.
  QBCard* opened = current_card_;
  opened->open();
  opened->setRect(rect_.width, rect_.height);
  clearDirtyRect();

  // The scripts of a window other than a document window start with fresh locks, and
  // the opener's come back afterwards.
  std::optional<QBEventLocks> locks;
  if (mode > kLastDocumentMode) locks.emplace(true);
  // A window taken over from another stack is already placed, and moving it into the screen's
  // bounds would make it jump.
  if (hasDisplay() && (flags_ & QB_STACK_FORMAT_FOR_PRINTING) == 0 && (state_ & QB_STACK_PLACED) == 0) {
    const bool titled = (flags_ & QB_STACK_DECORATIONS) == 0 || (decorations_ & 0x1) != 0;
    const int16_t placed_x = rect_.x;
    QBscreen->boundRect(rect_, titled, mode);
    // A submenu with no room beside its item opens on the item's other side.
    if (mode == QB_MODE_CASCADE && rect_.x != placed_x) {
      // positionRect() sets the whole position again, so the top that boundRect() settled on is
      // kept and put back.
      const int16_t top = rect_.y;
      positionRect(QBRectangle{static_cast<int16_t>(reference.x + 4), static_cast<int16_t>(reference.y - 4),
                               reference.width, reference.height},
                   1, 7);
      rect_.y = top;
    }
  }
  const bool answer = openMessages(opened, isVisible());

  // A modal window holds its opener here until it closes; where no window event can
  // ever come (no user interface) nothing could close it, so the opener goes on.
  if (answer && isVisible()) {
    // The conditions are tested again after each wait, so the opener goes on once the stack
    // closes, changes its mode or the program quits.
    while (isOpen() && getMode() == QB_MODE_MODAL && !QBquit && hasDisplay() && QBscreen->hasUserInterface()) {
      util_reset_locks(true);
      QBpending.wait(kModalWaitSeconds, true, true);
    }
    if (QBquit) QBlowmemory = false;
  }
  return answer;
}

// Sends the preOpen messages with drawing held, fixes the geometry, shows the window, then sends
// the open messages. A handler that goes to another card ends the messages for the card it left,
// and an error counts only while the card it came from is still current.
bool QBStack::openMessages(QBCard* opened, bool visible) {
  setState(true, QB_STACK_OPENING);
  if ((flags_ & QB_STACK_DYNAMIC_PATHS) != 0) QBdynamiccard = current_card_;
  // Taken before any handler runs and before fitMenuToScreen() shortens the rectangle; scrolling
  // later measures against this full height.
  const uint16_t natural_height = rect_.height;
  bool ok = true;
  if (current_card_ == opened) ok = !failed(send(opened, "preOpenStack"));
  if (ok && current_card_ == opened) ok = opened->sendToBackgrounds("preOpenBackground"_qb, nullptr);
  if (ok && current_card_ == opened) ok = !failed(send(opened, "preOpenCard"));
  // After a failed preOpen handler the window is still shown, with its drawing released, but the
  // open messages are not sent.
  if (!ok && current_card_ == opened) {
    setWindowGeometry();
    setState(false, QB_STACK_OPENING | QB_STACK_NO_REDRAW | QB_STACK_FOCUSED);
    if (hasPixmap()) drawRect(cardRect());
    if (hasDisplay()) QBscreen->showWindow(window_, false);
    return false;
  }

  const bool menu = mode_ == QB_MODE_PULLDOWN || mode_ == QB_MODE_POPUP || mode_ == QB_MODE_CASCADE ||
                    (mode_ == QB_MODE_OPTION && QBlookandfeel != QB_LOOK_WINDOWS_95);
  // Fitting comes before setWindowGeometry(), so that the window gets the shortened height and the
  // moved top.
  if (menu) {
    if (visible_height_ == 0) visible_height_ = natural_height;
    fitMenuToScreen();
  }
  setWindowGeometry();
  setState(false, QB_STACK_NO_REDRAW);
  if (current_card_ == opened) {
    if (is_document_mode(static_cast<uint16_t>(mode_))) QBrecentcards.add(opened);
    updateTitle();
    if (QBlockscreen == 0 && hasPixmap()) drawRect(cardRect());
  }
  if (visible && hasDisplay()) {
    addDirtyRect(cardRect());
    QBscreen->showWindow(window_, false);
    if ((state_ & QB_STACK_PLACED) != 0) setWindowGeometry();
    if (mode_ <= kLastEditableMode) {
      QBscreen->settleWindow(window_);
      QBscreen->finishShow(window_);
      windowMoved();
    }
    QBscreen->expose();
    // What the headless display cannot expose is drawn here.
    QBRectangle due;
    if (getDirtyRect(due)) updateRect(due);
  }

  // The preOpen handlers may have moved on, so the open messages go to whichever card is current
  // now.
  QBCard* card = current_card_;
  ok = true;
  if (card != nullptr) ok = !failed(send(card, "openStack"));
  if (ok && card != nullptr && current_card_ == card) {
    ok = card->sendToBackgrounds("openBackground"_qb, nullptr);
  }
  if (ok && card != nullptr && current_card_ == card) ok = !failed(send(card, "openCard"));
  setState(false, QB_STACK_OPENING);
  if (isVisible()) resetCursor(true);
  if (!ok && current_card_ == card) return false;
  return true;
}

// Moves an open stack's window to this closed one, together with its mode and rectangle. The giver
// hears its closing messages but is not closed here; it merely loses its window. False means
// nothing was moved.
bool QBStack::takeWindow(QBStack* other) {
  const uint32_t busy = QB_STACK_FOREIGN_WINDOW | QB_STACK_CLOSING | QB_STACK_OPENING | QB_STACK_BEING_DESTROYED;
  const auto can_give = [&]() {
    return other->isOpen() && other->window_ != nullptr && (other->state_ & busy) == 0;
  };
  // can_give() dereferences other, so it must come last, after the null test. It is asked again
  // below because the handlers may have changed the answer.
  if (other == nullptr || other == this || isOpen() || (state_ & busy) != 0 || QBscreen == nullptr || !can_give()) {
    return false;
  }
  {
    // The other stack's scripts hear it close, and may close or delete it meanwhile.
    QBObjectHandle watched(other);
    QBCard* card = other->current_card_;
    if (card != nullptr) send(card, "closeCard");
    if (watched.get() != nullptr && other->current_card_ == card && card != nullptr) {
      card->sendToBackgrounds("closeBackground"_qb, nullptr);
    }
    if (watched.get() != nullptr && other->current_card_ == card && card != nullptr) send(card, "closeStack");
    if (watched.get() == nullptr || isOpen() || !can_give()) return false;
  }
  // Both pixmaps and this stack's own window go first, while their handles are still at hand; the
  // assignments below overwrite them.
  other->freePixmap();
  freePixmap();
  destroyWindow();
  // The libraries go with the stack that loaded them, and this stack loads its own.
  other->unloadExternals();
  window_ = other->window_;
  pixmap_ = window_;
  // Cleared so that the window has one owner: a later close() of the giver finds no window to hide
  // or destroy.
  other->window_ = nullptr;
  other->pixmap_ = nullptr;
  // With the mode taken over too, openWindow() in that mode keeps the window instead of destroying
  // it for a change of mode.
  mode_ = other->mode_;
  rect_ = other->rect_;
  setState(true, QB_STACK_PLACED);
  loadExternals();
  return true;
}

void QBStack::close() {
  if (!isOpen()) return;
  // A closing handler that closes the stack again gets here: the inner call drops the flag and
  // returns, and the outer one finishes the work.
  if ((state_ & QB_STACK_CLOSING) != 0) {
    setState(false, QB_STACK_CLOSING);
    return;
  }
  leaveEditBackground();
  // Puts the full height and the items' positions back and stops the scroll timer, so the next
  // opening starts from an unscrolled menu.
  unscrollMenu();
  setState(true, QB_STACK_CLOSING);
  // The card is read anew before each message because a handler may have deleted it. Results are
  // ignored: a failing handler does not stop a close.
  if (current_card_ != nullptr) send(current_card_, "closeCard");
  if (current_card_ != nullptr) current_card_->sendToBackgrounds("closeBackground"_qb, nullptr);
  if (current_card_ != nullptr) send(current_card_, "closeStack");

  setState(false, QB_STACK_SUSPENDED | QB_STACK_ICONIC);
  if (current_card_ != nullptr) current_card_->close();
  // The globals that name this stack are cleared so that later events are not sent to a closed
  // window.
  if (QBmousestack == this) {
    QBmousestack = nullptr;
    QBtextcursorcount = 0;
  }
  if (QBfocusedstack == this) QBfocusedstack = nullptr;
  if (QBclickstack == this) QBclickstack = nullptr;
  QBstacks.remove(this);

  if (window_ == nullptr || (state_ & QB_STACK_FOREIGN_WINDOW) != 0) {
    if (hasPixmap()) {
      setState(false, QB_STACK_FOREIGN_WINDOW);
      freePixmap();
    }
  } else if (hasDisplay()) {
    QBscreen->hideWindow(window_);
    QBscreen->sync();
    freePixmap();
    // The home stack keeps its hidden window, even when flagged to destroy it, as long as its
    // owner does not have the home-loaded flag.
    const bool standalone_home = this == getHomeStack() && getOwner() != nullptr &&
                                 (getOwner()->getFlags() & QB_DISPATCH_HOME_LOADED) == 0;
    if ((flags_ & QB_STACK_DESTROY_WINDOW) != 0 && !standalone_home) destroyWindow();
  }
  QBObject::close();
  setState(false, QB_STACK_CLOSING | QB_STACK_FOCUSED);
}

// Leaves the old card, makes the new one current, redraws, then closes the old one and sends the
// open messages. False means a handler failed and its card is still current in an open stack; when
// a handler went elsewhere or closed the stack, the result is true.
bool QBStack::goCard(QBCard* card, bool addToRecent, bool dynamic) {
  if ((state_ & QB_STACK_CLOSING) != 0 || card == nullptr) return true;
  if (!isOpen()) {
    current_card_ = card;
    return true;
  }
  if (edited_background_ != nullptr && card != current_card_) leaveEditBackground();
  // Without a window there is nothing to draw, and the cards change without messages.
  if (window_ == nullptr) {
    if (current_card_ != nullptr) current_card_->close();
    current_card_ = card;
    card->open();
    return true;
  }

  QBCard* old = current_card_;
  const bool lock_messages = QBlockmessages;
  bool lost_focus = false;
  if (card != old && old != nullptr) {
    if (QBmousestack == this) old->mouseLeave();
    if ((state_ & QB_STACK_FOCUSED) != 0) {
      old->focusOut();
      lost_focus = true;
    }
    if (failed(send(old, "closeCard")) || !old->sendToBackgrounds("closeBackground"_qb, card)) {
      return current_card_ != old || !isOpen();
    }
    // A handler that already went to another card wins, and this move is given up.
    if (current_card_ != old || !isOpen()) return true;
  }
  if (card != old) {
    if (dynamic && (flags_ & QB_STACK_DYNAMIC_PATHS) != 0) QBdynamiccard = card;
    setState(true, QB_STACK_NO_REDRAW);
    if (old != nullptr) QBpending.cancelMessage(old, QB_MESSAGE_IDLE);
    // Set before the preOpen messages, so their handlers find the new card current while the
    // screen still shows the old one.
    current_card_ = card;
    card->open();
    card->setRect(rect_.width, rect_.height);

    bool ok = card->sendToBackgrounds("preOpenBackground"_qb, old);
    if (ok && current_card_ == card && isOpen()) ok = !failed(send(card, "preOpenCard"));
    setState(false, QB_STACK_NO_REDRAW);
    if (!ok) {
      // The move is not undone: the new card stays current and is drawn, but its open messages are
      // skipped.
      if (old != nullptr) old->close();
      if (current_card_ != card) return true;
      updateTitle();
      updateRect(cardRect());
      return false;
    }
    // Messages stay locked through the redraw. The value from the start of the method comes back
    // below, so no return may be put in between.
    QBlockmessages = true;
    if (is_document_mode(static_cast<uint16_t>(mode_))) {
      updateTitle();
      if (addToRecent) QBrecentcards.add(card);
    }
  }

  if (QBlockscreen != 0 || (state_ & QB_STACK_NO_REDRAW) != 0) {
    addDirtyRect(cardRect());
  } else {
    // The redraw takes the whole effect queue.
    effect_show_change(*this);
    if (hasPixmap() && hasDisplay()) QBscreen->flush();
  }
  QBlockmessages = lock_messages;
  if ((state_ & QB_STACK_TITLE_PENDING) != 0) updateTitle();
  if (old == nullptr || old == card) return true;

  // The old card stays open until the change has been shown or noted for a later redraw.
  old->close();
  if (current_card_ != card || !isOpen()) return true;
  bool ok = card->sendToBackgrounds("openBackground"_qb, old);
  if (ok && current_card_ == card && isOpen()) ok = !failed(send(card, "openCard"));
  if (!ok) return current_card_ != card || !isOpen();

  if (lost_focus && current_card_ == card) card->focusIn();
  if (QBmousestack == this && current_card_ == card && !card->mouseMove(QBmousex, QBmousey)) {
    send(card, "mouseEnter");
  }
  return true;
}

// Moves off the card before it leaves the ring, then drops it from the recent and pushed lists,
// which would otherwise keep a pointer to it.
void QBStack::deleteCard(QBCard* card) {
  if ((state_ & QB_STACK_CLOSING) == 0 && current_card_ == card) {
    QBCard* next = qb_next(card);
    if (next != card) goCard(next, true, false);
    if (current_card_ == card) {
      // The only card, or a handler kept it: a fresh one takes its place.
      QBCard* fresh = new QBCard;
      if (fresh != nullptr) {
        fresh->setId(newObjectId());
        appendCard(fresh);
        goCard(fresh, true, false);
      }
    }
  }
  // Reached with the card still current when the stack is closing or a handler refused the move;
  // the current card is then changed without messages.
  if (current_card_ == card) current_card_ = qb_next(card) != card ? qb_next(card) : nullptr;
  removeCard(card);
  QBrecentcards.removeCard(card);
  QBpushedcards.removeCard(card);
  if (cards_ == nullptr || current_card_ == nullptr) ensureCard();
  updateTitle();
}

// An array of the cards in ring order, rebuilt when card_changes_ differs from the count it was
// made at, so each change to the ring must alter that counter. Null sends callers back to walking
// the ring.
QBCard* const* QBStack::cardIndex() const {
  if (index_made_ && index_changes_ == card_changes_) return card_index_;
  // Dropped first, so that a failed growth does not leave an outdated index marked as good.
  index_made_ = false;
  const uint64_t count = qb_ring_length(cards_);
  if (count > index_capacity_) {
    if (count > UINT32_MAX || !util_grow_array(card_index_, index_capacity_, count)) return nullptr;
    index_capacity_ = static_cast<uint32_t>(count);
  }
  QBCard* card = cards_;
  for (uint64_t i = 0; i < count; ++i, card = qb_next(card)) card_index_[i] = card;
  index_count_ = static_cast<uint32_t>(count);
  index_changes_ = card_changes_;
  index_made_ = true;
  return card_index_;
}

// False when a filter is on or there is no index; the caller must then count by walking.
bool QBStack::countFromIndex(uint16_t& count) const {
  if (isMarkedOnly() || background_filter_ != 0 || cardIndex() == nullptr) return false;
  // As the walk counts: up to 65535.
  count = static_cast<uint16_t>(std::min<uint32_t>(index_count_, UINT16_MAX));
  return true;
}

// Numbers start at 1, and 0 finds nothing. Without filters the index answers directly; otherwise
// the ring is walked once.
QBCard* QBStack::nthPassing(uint32_t n) const {
  QBCard* card = cards_;
  if (card == nullptr || n == 0) return nullptr;
  if (!isMarkedOnly() && background_filter_ == 0) {
    if (QBCard* const* index = cardIndex()) return n <= index_count_ ? index[n - 1] : nullptr;
  }
  do {
    // Only a passing card lowers n: if the first card fails and the next two pass, n = 2 gives the
    // third card.
    if (passesFilters(card) && --n == 0) return card;
    card = qb_next(card);
  } while (card != cards_);
  return nullptr;
}

// The starting card is tested last, so it is returned when it alone passes; null means none
// passes. The start must not be null.
QBCard* QBStack::nextPassing(QBCard* from, bool forward) const {
  QBCard* card = from;
  do {
    card = forward ? qb_next(card) : qb_prev(card);
    if (passesFilters(card)) return card;
  } while (card != from);
  return nullptr;
}

QBCard* QBStack::cardByOrdinal(uint16_t ordinal, const QBString& text, uint16_t type) {
  if (type != QB_TYPE_CARD) return nullptr;
  if (!ensureCard()) return nullptr;
  if (ordinal == QB_ORDINAL_EXPRESSION && util_equal_nocase(text, "window"_qb)) return current_card_;
  switch (ordinal) {
    case QB_ORDINAL_THIS:
      return current_card_ != nullptr ? current_card_ : cards_;
    case QB_ORDINAL_LAST:
    case QB_ORDINAL_MIDDLE:
    case QB_ORDINAL_ANY: {
      uint16_t count = 0;
      this->count(QB_TYPE_CARD, 0, nullptr, count);
      if (count == 0) return nullptr;
      // Counted from 0, with 1 added for nthPassing(): of 5 cards the last is index 4, and the
      // middle is 5 / 2 = 2, the third card. Of 4 cards the middle is also the third.
      uint32_t index = count - 1;
      if (ordinal == QB_ORDINAL_MIDDLE) index = count / 2;
      if (ordinal == QB_ORDINAL_ANY) index = static_cast<uint32_t>(util_random(static_cast<int32_t>(count)));
      return nthPassing(index + 1);
    }
    case QB_ORDINAL_NEXT:
    case QB_ORDINAL_PREVIOUS:
      return nextPassing(current_card_, ordinal == QB_ORDINAL_NEXT);
    case QB_ORDINAL_ID: {
      uint32_t id = 0;
      return parseCardId(text, id) ? cardWithId(id) : nullptr;
    }
    case QB_ORDINAL_EXPRESSION: {
      uint16_t number = 0;
      // A number is tried before a name, so a card named "3" is not found by that name here; "3"
      // means the third passing card.
      if (util_parse_uint16(text, number)) return number == 0 ? nullptr : nthPassing(number);
      QBCard* card = cards_;
      do {
        if (card->matchName(QB_TYPE_CARD, text) != nullptr && passesFilters(card)) return card;
        card = qb_next(card);
      } while (card != cards_);
      return nullptr;
    }
    default:
      if (ordinal >= QB_ORDINAL_FIRST && ordinal <= QB_ORDINAL_TENTH) return nthPassing(ordinal - QB_ORDINAL_FIRST + 1u);
      return nullptr;
  }
}

bool QBStack::parseCardId(const QBString& text, uint32_t& id) {
  double number = 0;
  // The range is tested before the cast, which is undefined for a double that does not fit. The
  // cast back then refuses fractions: 12.5 becomes 12 and no longer matches.
  if (!util_strtonum(text, number, false) || number < 0 || number > UINT32_MAX ||
      number != static_cast<double>(static_cast<uint32_t>(number))) {
    return false;
  }
  id = static_cast<uint32_t>(number);
  return true;
}

QBCard* QBStack::cardWithId(uint32_t id) {
  if (!ensureCard()) return nullptr;
  // The current card is found by its id even when the filters would leave it out; any other card
  // must pass them.
  if (current_card_->matchId(QB_TYPE_CARD, id, true) != nullptr) return current_card_;
  QBCard* card = cards_;
  do {
    if (card->matchId(QB_TYPE_CARD, id, true) != nullptr) return passesFilters(card) ? card : nullptr;
    card = qb_next(card);
  } while (card != cards_);
  return nullptr;
}

QBCard* QBStack::cardAt(uint16_t number) {
  if (!ensureCard()) return nullptr;
  return number == 0 ? nullptr : nthPassing(number);
}

// Zero only redraws. Otherwise it goes n cards forward from the current one, around the ring again
// when n exceeds the number of cards.
void QBStack::showCards(uint32_t n) {
  if (n == 0) {
    QBRectangle due;
    if (getDirtyRect(due)) {
      updateRect(due);
    } else {
      updateRect(cardRect());
    }
    return;
  }
  // Every card is shown, marked or not.
  const uint32_t marked_only = state_ & QB_STACK_MARKED_ONLY;
  setState(false, QB_STACK_MARKED_ONLY);
  for (uint32_t i = 0; i < n && current_card_ != nullptr; ++i) {
    if (QBscreen != nullptr && QBscreen->abortKey()) {
      QBexecerrors.addExec(QB_EE_LOOP_INTERRUPTED, 0, 0);
      break;
    }
    QBCard* next = nextPassing(current_card_, true);
    if (next == nullptr) break;
    goCard(next, true, false);
  }
  // The loop is left by break so that this line is reached; the flag goes back only if it was set
  // before.
  state_ |= marked_only;
}

void QBStack::raiseWindow() {
  if (window_ == nullptr || QBscreen == nullptr) return;
  QBscreen->raiseWindow(window_);
  QBscreen->settleWindow(window_);
}

// The null test keeps a stack without a window from matching when there is no debugger window
// either.
bool QBStack::heldByDebugger() const { return window_ != nullptr && window_ == QBdebugwindow; }

void QBStack::enterWindow() {
  if (heldByDebugger()) return;
  resetCursor(true);
  if (current_card_ != nullptr) send(current_card_, "mouseEnter");
}

// The stack list, the recent cards and a pending resumeStack are handled even if the stack already
// has the focus; the rest runs only when it gains it.
void QBStack::focusIn() {
  if (!isOpen() || heldByDebugger()) return;
  QBstacks.top(this);
  QBfocusedstack = this;
  if (is_document_mode(static_cast<uint16_t>(mode_)) && current_card_ != nullptr && edited_background_ == nullptr) {
    QBrecentcards.add(current_card_);
  }
  if ((state_ & QB_STACK_SUSPENDED) != 0) {
    setState(false, QB_STACK_SUSPENDED);
    if (current_card_ != nullptr) send(current_card_, "resumeStack");
  }
  if ((state_ & QB_STACK_FOCUSED) != 0 || current_card_ == nullptr) return;
  setState(true, QB_STACK_FOCUSED);
  // The card's focusIn() may delete this stack, so no member is touched until the handle has been
  // checked.
  QBObjectHandle self(this);
  if (getTool() == QB_TOOL_BROWSE) current_card_->focusIn();
  if (self.get() == nullptr || current_card_ == nullptr) return;
  updateMenubar();
  // The delay is 16 bits wide: an interval of 70000 is cut to 65535 instead of wrapping to 4464.
  const uint16_t delay = QBidleinterval > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(QBidleinterval);
  if ((script_flags_ & QB_SCRIPT_IDLE) != 0) QBpending.addMessage(this, QB_MESSAGE_IDLE, delay);
  if ((current_card_->getScriptFlags() & QB_SCRIPT_IDLE) != 0) QBpending.addMessage(current_card_, QB_MESSAGE_IDLE, delay);
}

void QBStack::focusOut() {
  if ((state_ & QB_STACK_FOCUSED) == 0) return;
  if (QBfocusedstack == this) QBfocusedstack = nullptr;
  // Cleared before suspendStack is sent, so a focusOut() called from its handler returns at once.
  setState(false, QB_STACK_FOCUSED);
  if (!isOpen() || current_card_ == nullptr) return;
  send(current_card_, "suspendStack");
  // Remembered so that the next focusIn() sends the matching resumeStack.
  setState(true, QB_STACK_SUSPENDED);
  current_card_->focusOut();
}
