// A stack's window: drawing the current card through the off-screen pixmap, the one
// dirty rectangle kept while the screen is locked, the title bar, and the window
// events the platform reports (moved, resized, iconified, restored).
#include <cstdio>
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/graphics/geometry.h"
#include "core/values/textutil.h"
#include "objects/base/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "objects/stack/tooltip.h"
#include "objects/stack/window_shape.h"

namespace {

// Execution error: memory ran out.

bool same_rect(const QBRectangle& a, const QBRectangle& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

// Until createPixmap succeeds, pixmap_ holds the window itself, so getDrawable returns the window
// and drawing goes straight to it.
void QBStack::createWindow() {
  if (QBscreen == nullptr) return;
  // When the flag is off, zero is passed in place of decorations_, and the last argument lets the
  // display tell that zero from decorations set to zero on purpose.
  const bool decorations_set = (flags_ & QB_STACK_DECORATIONS) != 0;
  window_ = QBscreen->createWindow(rect_, static_cast<uint16_t>(mode_), getStyle(), decorations_set ? decorations_ : 0,
                                   decorations_set);
  pixmap_ = window_;
  stack_update_window_shape(*this, window_);
  loadExternals();
}

// The externals are unloaded while window_ is still set. Only the alias in pixmap_ is dropped
// here; a separate pixmap is freePixmap's business.
void QBStack::destroyWindow() {
  if (window_ == nullptr) return;
  unloadExternals();
  if (pixmap_ == window_) pixmap_ = nullptr;
  if (QBscreen != nullptr) QBscreen->destroyWindow(window_);
  window_ = nullptr;
  cursor_ = QBCursor::none;
  // updateTitle skips a title equal to the one kept here, so without the reset a new window with
  // the same title would never be given it.
  window_title_.reset();
}

bool QBStack::hasDisplay() const { return window_ != nullptr && QBscreen != nullptr; }

// Null for a closed or iconified stack even while window_ is set; restack and findByWindow in the
// stack list pass over such stacks that way.
QBDrawable* QBStack::getWindow() const { return isOpen() && !isIconic() ? window_ : nullptr; }

QBDrawable* QBStack::getDrawable() const {
  if (pixmap_ != nullptr) return pixmap_;
  if (window_ != nullptr) return window_;
  return QBscreen != nullptr ? QBscreen->getRootWindow() : nullptr;
}

// Starts at 0, 0 because drawing is relative to the window, while x and y of rect_ place the
// window on the screen.
QBRectangle QBStack::cardRect() const { return QBRectangle{0, 0, rect_.width, rect_.height}; }

// While the dirty bit is clear dirty_rect_ holds an old value, so the first rectangle replaces it
// and later ones widen it. Two 10 by 10 areas at 0, 0 and 90, 90 become one area of 100 by 100.
void QBStack::addDirtyRect(const QBRectangle& rect) {
  dirty_rect_ = (state_ & QB_STACK_DIRTY) != 0 ? util_union_rects(dirty_rect_, rect) : rect;
  setState(true, QB_STACK_DIRTY);
}

// A postponed title is retried here even when there is nothing to draw. A stack waiting for its
// window geometry reports the whole card whatever dirty_rect_ says.
bool QBStack::getDirtyRect(QBRectangle& rect) {
  if ((state_ & QB_STACK_TITLE_PENDING) != 0) updateTitle();
  if (!isOpen() || isIconic()) return false;
  if ((state_ & QB_STACK_WINDOW_UPDATE) != 0) {
    rect = cardRect();
    return true;
  }
  rect = dirty_rect_;
  return (state_ & QB_STACK_DIRTY) != 0;
}

// Draws but leaves the dirty rectangle alone; updateRect clears it. With a pixmap an invisible
// stack is drawn too, without one it is skipped.
void QBStack::drawRect(const QBRectangle& rect) {
  if (!isOpen() || window_ == nullptr || isIconic() || QBscreen == nullptr || current_card_ == nullptr) return;
  QBRectangle area = rect;
  if (!hasPixmap()) {
    if (!isVisible()) return;
    QBscreen->setDrawable(window_, false);
  } else if (!QBscreen->setDrawable(pixmap_, false)) {
    area = cardRect();
  }
  // A control that lays itself out while it draws asks for a redraw: the area
  // being drawn holds it already, and a drawing never starts inside another.
  const bool held = (state_ & QB_STACK_NO_REDRAW) != 0;
  setState(true, QB_STACK_NO_REDRAW);
  current_card_->draw(*QBscreen, area);
  if (menuScrolls()) drawScrollArrows(*QBscreen);
  // Puts back the earlier value instead of clearing the bit, so a caller that had already held
  // redraws still holds them.
  setState(held, QB_STACK_NO_REDRAW);
  QBscreen->endDraw();
}

void QBStack::updateRect(const QBRectangle& rect) {
  if (!isOpen() || window_ == nullptr || isIconic()) return;
  if (QBlockscreen != 0 || (state_ & QB_STACK_NO_REDRAW) != 0) {
    addDirtyRect(rect);
    return;
  }
  // Joining rect to the dirty rectangle first means that areas left over from a locked screen are
  // drawn along with it.
  addDirtyRect(rect);
  if ((state_ & QB_STACK_TITLE_PENDING) != 0) updateTitle();
  // Copied because requests made during the drawing can still widen dirty_rect_, and the copy to
  // the window must cover the area that was drawn.
  const QBRectangle due = dirty_rect_;
  drawRect(due);
  clearDirtyRect();
  if (hasPixmap()) copyToWindow(due);
}

void QBStack::copyToWindow(const QBRectangle& rect) {
  if (!isOpen() || !isVisible() || window_ == nullptr || isIconic() || QBscreen == nullptr) return;
  if (QBlockscreen != 0 || (state_ & QB_STACK_NO_REDRAW) != 0) {
    addDirtyRect(rect);
    return;
  }
  // A stale pixmap is not copied. updateRect draws it, clears the dirty rectangle and calls back
  // here, and that second call reaches copyArea.
  if (!hasPixmap() || (state_ & QB_STACK_DIRTY) != 0) {
    updateRect(rect);
    return;
  }
  QBscreen->copyArea(pixmap_, window_, rect.x, rect.y, rect.width, rect.height, rect.x, rect.y, QB_INK_SRC_COPY);
}

// False does not have to mean failure: it is also the answer when pixmaps are turned off or one
// exists already. When memory runs out the stack goes on drawing directly to the window.
bool QBStack::createPixmap(bool draw) {
  if (QBnopixmaps || hasPixmap() || QBscreen == nullptr) return false;
  QBDrawable* pixmap = QBscreen->createPixmap(rect_.width, rect_.height, 0, true);
  if (pixmap == nullptr) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, 0, 0);
    QBlowmemory = true;
    pixmap_ = window_;
    return false;
  }
  pixmap_ = pixmap;
  if (draw) drawRect(cardRect());
  return true;
}

void QBStack::freePixmap() {
  if (hasPixmap() && QBscreen != nullptr) QBscreen->freePixmap(pixmap_);
  pixmap_ = window_;
}

// Without a title of its own, a top-level stack named Demo on card 3 of 5 shows "Demo (3) *", with
// a single card "Demo *", and in locked mode "Demo (3)". An edited background takes precedence
// over all of these.
void QBStack::updateTitle() {
  if (!isOpen() || name_ == nullptr || window_ == nullptr || QBscreen == nullptr) return;
  if (QBlockscreen != 0 || (state_ & QB_STACK_NO_REDRAW) != 0) {
    setState(true, QB_STACK_TITLE_PENDING);
    // Forgetting the kept title makes the postponed call see a change, so it does set the window's
    // title.
    window_title_.reset();
    return;
  }
  setState(false, QB_STACK_TITLE_PENDING);
  const char* text = title_ != nullptr ? title_.get() : name_.get();
  const size_t length = strlen(text);
  if (length > QB_MAX_ALLOCATION - 32) return;
  // Formatted on the machine stack when it fits, so that going from card to card
  // allocates nothing for the title.
  const size_t size = length + 32;
  char local[256];
  char* title = size <= sizeof local ? local : static_cast<char*>(engine_malloc(size));
  if (title == nullptr) return;
  uint16_t cards = 0;
  count(QB_TYPE_CARD, 0, nullptr, cards);
  uint16_t number = 0;
  count(QB_TYPE_CARD, 0, current_card_, number);
  if (edited_background_ != nullptr) {
    const char* group = edited_background_->getName() != nullptr ? edited_background_->getName() : "";
    const size_t group_length = strlen(group);
    // Nothing has been written yet, so the old buffer is dropped without copying. A title already
    // on the heap always comes through here, its size being over 256.
    if (size + group_length > sizeof local) {
      if (title != local) engine_delete(title);
      title = static_cast<char*>(engine_malloc(size + group_length));
      if (title == nullptr) return;
    }
    snprintf(title, size + group_length, "%s (background \"%s\")", text, group);
  } else if (title_ != nullptr) {
    memcpy(title, text, length + 1);
  } else if (mode_ == QB_MODE_TOPLEVEL && cards <= 1) {
    snprintf(title, size, "%s *", text);
  } else if (mode_ == QB_MODE_TOPLEVEL) {
    snprintf(title, size, "%s (%u) *", text, static_cast<unsigned>(number));
  } else if (mode_ == QB_MODE_LOCKED && cards > 1) {
    snprintf(title, size, "%s (%u)", text, static_cast<unsigned>(number));
  } else {
    memcpy(title, text, length + 1);
  }
  const bool changed = window_title_ == nullptr || strcmp(window_title_.get(), title) != 0;
  const size_t made = strlen(title);
  // The kept string is overwritten when it is at least as long, so going from "Demo (10)" to "Demo
  // (9)" allocates nothing.
  if (changed && window_title_ != nullptr && strlen(window_title_.get()) >= made) {
    memcpy(window_title_.get(), title, made + 1);
  } else if (changed) {
    char* kept = title == local ? util_clone_cstring(local) : title;
    // The heap buffer now belongs to window_title_; clearing title keeps the engine_delete below
    // from releasing it.
    if (kept == title) title = nullptr;
    if (kept != nullptr) window_title_.reset(kept);
  }
  if (title != local) engine_delete(title);
  if (changed && window_title_ != nullptr) QBscreen->setTitle(window_, window_title_.get());
}

void QBStack::setWindowGeometry() {
  // Cleared before the early returns, so redrawAll does not find the same update due again.
  setState(false, QB_STACK_WINDOW_UPDATE);
  if (window_ == nullptr || QBscreen == nullptr) return;
  QBRectangle shown = rect_;
  if (QBscreen->getWindowGeometry(window_, shown) && same_rect(shown, rect_)) return;
  // windowMoved ignores events while this bit is set, so a change made here is not taken for a
  // move by the user.
  setState(true, QB_STACK_PLATFORM_MOVING);
  QBscreen->setWindowGeometry(window_, rect_);
  setState(false, QB_STACK_PLATFORM_MOVING);
}

// Expects rect_ to hold the new size already. Redraws are held while the resizeStack handlers run,
// so their changes end in one full redraw; if the caller was holding redraws, that is left to the
// caller.
void QBStack::windowResized(uint16_t old_width, uint16_t old_height) {
  if (hasPixmap()) {
    freePixmap();
    createPixmap(false);
  }
  const bool suppressed = (state_ & QB_STACK_NO_REDRAW) != 0;
  setState(true, QB_STACK_NO_REDRAW);
  if (current_card_ != nullptr) {
    current_card_->setRect(rect_.width, rect_.height);
    current_card_->sendMessageWithRect("resizeStack"_qb, rect_.width, rect_.height, old_width,
                                       old_height);
  }
  if (!suppressed) {
    setState(false, QB_STACK_NO_REDRAW);
    updateRect(cardRect());
  }
}

void QBStack::windowMoved() {
  if (QBlockscreen != 0 || (state_ & QB_STACK_PLATFORM_MOVING) != 0 || !isOpen() || QBscreen == nullptr) return;
  // A display without windows reports the rectangle asked of it, so nothing moves.
  QBRectangle shown = rect_;
  if (!QBscreen->getWindowGeometry(window_, shown)) return;
  if (shown.width != 0 && shown.height != 0 && (shown.width != rect_.width || shown.height != rect_.height)) {
    // Saved before rect_ changes, because the resizeStack message carries both the new and the old
    // size.
    const uint16_t old_width = rect_.width;
    const uint16_t old_height = rect_.height;
    rect_.width = shown.width;
    rect_.height = shown.height;
    windowResized(old_width, old_height);
  }
  if ((shown.x != -1 || shown.y != -1) && (shown.x != rect_.x || shown.y != rect_.y)) {
    rect_.x = shown.x;
    rect_.y = shown.y;
    setState(true, QB_STACK_PLACED);
    if (current_card_ != nullptr) current_card_->sendMessageWithTwoNumbers("moveStack"_qb, rect_.x, rect_.y);
  }
}

void QBStack::iconify() {
  if (isIconic()) return;
  if (QBtooltip != nullptr) QBtooltip->setText(nullptr);
  setState(true, QB_STACK_ICONIC);
  QBstacks.top(nullptr);
  freePixmap();
  if (current_card_ != nullptr) current_card_->sendMessage("iconifyStack"_qb, nullptr, true, false);
}

void QBStack::uniconify() {
  if (!isIconic()) return;
  // Has to come before updateRect, which returns at once for an iconified stack. The pixmap is
  // made without drawing since that full update fills it.
  setState(false, QB_STACK_ICONIC);
  QBstacks.top(this);
  if ((flags_ & QB_STACK_ALWAYS_BUFFER) != 0) createPixmap(false);
  if (current_card_ != nullptr) current_card_->sendMessage("uniconifyStack"_qb, nullptr, true, false);
  updateRect(cardRect());
  resetCursor(true);
  updateTitle();
}

void QBStack::takeFocus() {
  if (!isOpen() || QBscreen == nullptr) return;
  const uint32_t busy = QB_STACK_FOCUSED | QB_STACK_NO_REDRAW | QB_STACK_OPENING | QB_STACK_ICONIC | QB_STACK_CLOSING;
  if (isVisible() && (state_ & busy) == 0 && window_ != nullptr) {
    QBscreen->setInputFocus(window_);
    QBscreen->syncFocus();
  }
}

void QBStack::setFocus(QBObject* control) {
  if (!isOpen()) return;
  takeFocus();
  // A null control reaches the card only in a stack that cannot be modified; otherwise the call
  // just takes the focus for the window.
  if ((control != nullptr || isCantModify()) && current_card_ != nullptr) current_card_->setFocus(control);
}
