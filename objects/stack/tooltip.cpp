/*
 * Shows a control's tip text in a small window after a delay and takes it down after a display
 * time. arm records the pointer's place and the owner, setText the words; either may queue the
 * show timer, and timer then calls show or hide. show needs both a text and an owner; it sizes,
 * opens and draws the window and queues the hide timer. The shown bit ties these together: show
 * sets it, a changed text clears it, and while it is set arm queues no new showing.
 */
#include "objects/stack/tooltip.h"

#include <cstring>

#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/values/textutil.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"

namespace {

// The timers of the tip, matched by the address of these texts.
constexpr char kShowTimer[] = "internal";
constexpr char kHideTimer[] = "internal2";

constexpr char kBackColor[] = "255,255,231";
constexpr char kFontName[] = "MS Sans Serif";
constexpr uint16_t kFontSize = 12;
constexpr uint16_t kFontStyle = 85;  // plain
// The line height of the tip's font size stands in for the font's ascent and descent.
constexpr uint16_t kLineHeight = kFontSize * 4 / 3;
constexpr uint16_t kAnchorSize = 16;

}  // namespace

QBTooltip::QBTooltip() {
  setName("Tool Tip");
  allowMessages(false);
  QBCard* card = new QBCard;
  if (card != nullptr) {
    card->setId(newObjectId());
    card->allowMessages(false);
    appendCard(card);
  }
}

QBTooltip::~QBTooltip() {
  // The queue was given this object's pointer, so its timers go before the object does.
  QBpending.cancelMessage(this, nullptr);
}

void QBTooltip::arm(int16_t x, int16_t y, QBObject* owner) {
  QBpending.cancelMessage(this, nullptr);
  x_ = x;
  y_ = y;
  tip_owner_ = owner;
  if (text_ == nullptr) return;
  // An open tip only gets its display time afresh; a closed one waits for the delay, and a delay
  // of 0 queues no showing.
  if (isOpen()) {
    QBpending.addMessage(this, kHideTimer, kDisplayTime);
  } else if (!isShown() && QBtooltipdelay != 0) {
    QBpending.addMessage(this, kShowTimer, QBtooltipdelay);
  }
}

void QBTooltip::setText(const char* text) {
  if (text != nullptr && text[0] == '\0') text = nullptr;
  if (text == nullptr ? text_ == nullptr : text_ != nullptr && strcmp(text, text_.get()) == 0) return;
  char* copy = nullptr;
  if (text != nullptr) {
    copy = util_clone_cstring(text);
    // Without memory for the copy the old text and state stay.
    if (copy == nullptr) return;
  }
  text_.reset(copy);
  // Cleared before show below, because the bit would keep openWindow from opening the window
  // again.
  setState(false, kShownBit);
  // A tip already closing is not closed twice; a new text then waits for the delay as in a closed
  // tip.
  if (isOpen() && (getState() & QB_STACK_CLOSING) == 0) {
    close();
    if (text_ != nullptr) {
      show();
    } else {
      QBpending.cancelMessage(this, nullptr);
    }
  } else if (text_ == nullptr) {
    QBpending.cancelMessage(this, nullptr);
  } else if (QBtooltipdelay != 0) {
    QBpending.addMessage(this, kShowTimer, QBtooltipdelay);
  }
}

void QBTooltip::forgetOwner(const QBObject* object) {
  // With no owner show returns at once, so a show timer still queued does not reach the control
  // that went away.
  if (tip_owner_ == object) tip_owner_ = nullptr;
}

void QBTooltip::show() {
  if (text_ == nullptr || tip_owner_ == nullptr || QBscreen == nullptr) return;
  // The tip hangs from the top of the tree its control is in (the dispatcher).
  QBObject* top = tip_owner_;
  while (top->getOwner() != nullptr) top = top->getOwner();
  setOwner(top);
  setSizeLimits(1, 1, getMaxWidth(), getMaxHeight());
  setColor(QB_SLOT_BACK, QBString::fromCString(kBackColor));
  const char* text = text_.get();
  // Leaves four pixels on each side of the text; draw starts it at x 4.
  const uint32_t width = QBscreen->textWidth(nullptr, text, static_cast<uint32_t>(strlen(text))) + 8;
  QBRectangle rect = getRect();
  rect.width = static_cast<uint16_t>(width > UINT16_MAX ? UINT16_MAX : width);
  rect.height = kLineHeight + 3;
  rect_ = rect;
  // The anchor is the pointer's place in screen coordinates.
  QBRectangle anchor{x_, y_, kAnchorSize, kAnchorSize};
  if (QBObject* stack = tip_owner_->getStack()) {
    // The place came in the coordinates of the owner's stack: x 30 in a stack at x 100 gives 130.
    anchor.x = static_cast<int16_t>(anchor.x + stack->getRect().x);
    anchor.y = static_cast<int16_t>(anchor.y + stack->getRect().y);
  }
  openWindow(anchor, QB_MODE_TOOLTIP);
  draw();
  QBpending.addMessage(this, kHideTimer, kDisplayTime);
  setState(true, kShownBit);
}

void QBTooltip::hide() {
  QBpending.cancelMessage(this, nullptr);
  close();
}

void QBTooltip::draw() {
  QBDrawable* window = getWindow();
  if (text_ == nullptr || window == nullptr || QBscreen == nullptr) return;
  QBDisplay& dc = *QBscreen;
  dc.setDrawable(window, false);
  const QBRectangle area{0, 0, rect_.width, rect_.height};
  setDrawColor(dc, QB_SLOT_BACK, false, false);
  dc.fillRect(area);
  dc.setForeground(dc.getBlack());
  dc.setFont(kFontName, kFontSize, kFontStyle, nullptr);
  const char* text = text_.get();
  dc.drawString(4, static_cast<int16_t>(kLineHeight), text, static_cast<uint32_t>(strlen(text)), nullptr, false);
  drawBorder(dc, area, 1);
  dc.endDraw();
}

void QBTooltip::timer(const char* name, QBParameter*) {
  if (name == kShowTimer) {
    show();
  } else {
    hide();
  }
}
